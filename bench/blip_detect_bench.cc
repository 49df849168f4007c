// One-frame detection on a 1080p frame: the blip finder's pass (filter, extrema, ring contrast,
// spot shape, density threshold) against OpenCV's goodFeaturesToTrack and FAST on the same
// frame. Each method also reports its repeatability: the share of its features on the frame
// that it finds again, within 1.5 pixels, on a copy of the frame moved by (2.3, 1.6) pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "tracking/blips/blip_detect.h"

namespace molt {
namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr double kShiftX = 2.3, kShiftY = 1.6;
constexpr double kDensity = 0.002;  // the shot default: about 4150 blips on 1080p

struct Dot {
  double x, y, h;
};

const std::vector<Dot>& Dots() {
  static const std::vector<Dot> dots = [] {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ux(10, kW - 10), uy(10, kH - 10), uh(-9000, 9000);
    std::vector<Dot> d;
    for (int i = 0; i < 3000; ++i) d.push_back({ux(rng), uy(rng), uh(rng)});
    return d;
  }();
  return dots;
}

// The scene moved by (sx, sy): a smooth texture and Gaussian dots of sigma 1.5.
Grey16Image Frame(double sx, double sy) {
  std::vector<double> v(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double X = x - sx, Y = y - sy;
      v[size_t(y) * kW + x] =
          30000 + 5000 * std::sin(X * 0.031 + 2 * std::cos(Y * 0.023)) * std::cos(Y * 0.041);
    }
  for (const Dot& d : Dots()) {
    const double cx = d.x + sx, cy = d.y + sy;
    for (int y = int(cy) - 6; y <= int(cy) + 6; ++y)
      for (int x = int(cx) - 6; x <= int(cx) + 6; ++x) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
        const double dx = x - cx, dy = y - cy;
        v[size_t(y) * kW + x] += d.h * std::exp(-(dx * dx + dy * dy) / (2 * 1.5 * 1.5));
      }
  }
  Grey16Image img;
  img.width = kW;
  img.height = kH;
  img.stride = kW;
  img.pixels.resize(size_t(kW) * kH + 8);
  for (size_t i = 0; i < v.size(); ++i) img.pixels[i] = uint16_t(std::clamp(v[i], 0.0, 65535.0));
  return img;
}

cv::Mat Eight(const Grey16Image& g) {
  cv::Mat m(kH, kW, CV_8UC1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) m.at<uint8_t>(y, x) = uint8_t(g.Row(y)[x] >> 8);
  return m;
}

struct Frames {
  Grey16Image a = Frame(0, 0), b = Frame(kShiftX, kShiftY);
  cv::Mat a8 = Eight(a), b8 = Eight(b);
};
const Frames& TheFrames() {
  static const Frames f;
  return f;
}

using Points = std::vector<cv::Point2f>;

double Repeatability(const Points& a, const Points& b) {
  if (a.empty()) return 0;
  int found = 0;
  for (const cv::Point2f& p : a) {
    const double x = p.x + kShiftX, y = p.y + kShiftY;
    for (const cv::Point2f& q : b)
      if (std::fabs(q.x - x) < 1.5 && std::fabs(q.y - y) < 1.5 && std::hypot(q.x - x, q.y - y) < 1.5) {
        ++found;
        break;
      }
  }
  return double(found) / a.size();
}

// The blip finder's one pass; returns the kept blips' pixel positions.
Points Blips(const Grey16Image& g, FilterCache* cache, RingKernel* ring, std::vector<Blip>* cand) {
  BlipPass pass;
  pass.size = 7;
  pass.density = kDensity;
  pass.aspect = double(kW) / kH;
  int32_t hist[kBlipHistBins] = {};
  cand->clear();
  FindSpotCandidates(g, pass, cache, ring, cand, hist);
  const int32_t t = DensityThreshold(hist, kW, kH, kDensity);
  Points out;
  for (const Blip& b : *cand)
    if (b.amplitude >= t) out.emplace_back(float(PixelFromNormal(b.u, kW)), float(PixelFromNormal(b.v, kH)));
  return out;
}

void BM_BlipPass(benchmark::State& state) {
  const Frames& f = TheFrames();
  auto cache = NewFilterCache(kW, kH);
  RingKernel ring;
  std::vector<Blip> cand;
  cand.reserve(100000);
  Points a;
  for (auto _ : state) a = Blips(f.a, cache.get(), &ring, &cand);
  const Points b = Blips(f.b, cache.get(), &ring, &cand);
  state.counters["features"] = double(a.size());
  state.counters["repeat"] = Repeatability(a, b);
}
BENCHMARK(BM_BlipPass)->Unit(benchmark::kMillisecond);

Points GoodFeatures(const cv::Mat& m) {
  Points out;
  cv::goodFeaturesToTrack(m, out, int(kW * kDensity * kH), 0.01, 3);
  return out;
}

void BM_CvGoodFeaturesToTrack(benchmark::State& state) {
  cv::setNumThreads(1);
  const Frames& f = TheFrames();
  Points a;
  for (auto _ : state) a = GoodFeatures(f.a8);
  state.counters["features"] = double(a.size());
  state.counters["repeat"] = Repeatability(a, GoodFeatures(f.b8));
}
BENCHMARK(BM_CvGoodFeaturesToTrack)->Unit(benchmark::kMillisecond);

Points Fast(const cv::Mat& m) {
  std::vector<cv::KeyPoint> kp;
  cv::FAST(m, kp, 10, true);
  Points out;
  for (const auto& k : kp) out.push_back(k.pt);
  return out;
}

void BM_CvFast(benchmark::State& state) {
  cv::setNumThreads(1);
  const Frames& f = TheFrames();
  Points a;
  for (auto _ : state) a = Fast(f.a8);
  state.counters["features"] = double(a.size());
  state.counters["repeat"] = Repeatability(a, Fast(f.b8));
}
BENCHMARK(BM_CvFast)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
