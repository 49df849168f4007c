/*
 * Builds and tidies the colour-curve editor's four histograms and writes a shot's curves as a cube
 * file. CountHistograms resets the histograms, then CountTask counts each chunk of rows into a
 * local array and merges it through Add under each histogram's lock, also merging the float
 * minimum and maximum seen. Smooth and ClipSpike then reshape the bins and keep maxCount equal to
 * the tallest bin. WriteKurvesCube samples the curves into a SafeSave, whose Commit decides
 * success.
 */
#include "imaging/filters/kurve_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/safe_save.h"
#include "foundation/thread_pool.h"
#include "imaging/filters/kurve_splines.h"

namespace molt {

void KurveHistogram::Reset(double low, double high, int32_t n) {
  lo = low, hi = high, binCount = n;
  // A count of 0 or below gives no bins and a width of 0.
  binWidth = n > 0 ? (high - low) / n : 0;
  bins.assign(n > 0 ? n : 0, 0);
  // Starting inverted means the first value seen replaces both bounds.
  minSeen = static_cast<float>(high), maxSeen = static_cast<float>(low);
  maxCount = 0;
}

void KurveHistogram::Add(uint32_t* counts, int32_t first, int32_t count) {
  std::lock_guard<std::mutex> hold(lock);
  // The loop stops at binCount even when first + count runs past it; maxCount rises as bins fill.
  for (int32_t i = first; i < first + count && i < binCount; ++i) {
    bins[i] += static_cast<int32_t>(counts[i]);
    counts[i] = 0;
    maxCount = std::max(maxCount, bins[i]);
  }
}

void KurveHistogram::Smooth(int32_t k) {
  const int32_t n = binCount;
  if (n < 3) return;
  // k is kept unless its odd round-up exceeds n - 1's, then forced odd. With n 10 and k 20, m is 9
  // and h is 4; with k 4, m becomes 5 and h 2.
  int32_t m = ((k | 1) <= ((n - 1) | 1)) ? k : n - 1;
  m |= 1;
  const int32_t h = m >> 1;
  std::vector<double> w(h + 1);
  w[0] = 1;
  // Weights fall from 1 by cosine without reaching 0: h 2 gives 0.866 and 0.5.
  for (int32_t i = 1; i <= h; ++i) w[i] = std::cos(i * (M_PI / 2) / (h + 1));
  // A copy, so each average reads unsmoothed neighbours, not bins already rewritten.
  const std::vector<int32_t> c = bins;
  maxCount = 0;
  for (int32_t j = 0; j < n; ++j) {
    // The window shrinks near the ends to stay symmetric and inside the bins: j = 1 uses only one
    // neighbour on each side.
    const int32_t reach = std::min({h, j, n - 1 - j});
    double sum = c[j], weight = 1;
    for (int32_t i = 1; i <= reach; ++i) {
      sum += w[i] * (static_cast<double>(c[j - i]) + c[j + i]);
      weight += 2 * w[i];
    }
    bins[j] = static_cast<int32_t>(std::nearbyint(sum / weight));
    maxCount = std::max(maxCount, bins[j]);
  }
}

void KurveHistogram::ClipSpike(int32_t d) {
  const int32_t n = binCount;
  int32_t first = -1;
  for (int32_t i = 0; i < n; ++i)
    if (bins[i] == maxCount) {
      first = i;
      break;
    }
  if (first < 0) return;
  int32_t last = first;
  while (last + 1 < n && bins[last + 1] == maxCount) ++last;
  // c is the middle of that run and a the half-width of the zone counted as the spike.
  const int32_t c = (first + last) >> 1, a = d + 6;
  // Threshold of 15% of the peak, rounded: a peak of 1000 gives 150.
  const int32_t t = static_cast<int32_t>(std::nearbyint(0.15 * maxCount));
  int32_t away = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Any bin beyond a of the centre reaching the threshold means the peak is not lone, and
    // nothing is cut.
    if (std::abs(i - c) > a && bins[i] >= t) return;
    // away is the tallest bin below c - a or at c + a and beyond.
    if (i < c - a || i >= c + a) away = std::max(away, bins[i]);
  }
  if (away == 0) return;  // nothing but the spike: cutting it would leave an empty histogram
  // Cap at 1.2 times that bin: 100 gives 120, applied to every bin.
  const int32_t cap = static_cast<int32_t>(std::nearbyint(1.2 * away));
  maxCount = cap;
  for (int32_t& b : bins) b = std::min(b, cap);
}

namespace {

// Counts rows into per-chunk 32-bit bins, merged into the histograms when the chunk ends.
class CountTask : public ParallelTask {
 public:
  CountTask(const ImgBuffer& image, double lo, double hi, int32_t n, KurveHistogram* hist)
      : image_(image), lo_(static_cast<float>(lo)), inv_step_(static_cast<float>(n / (hi - lo))),
        n_(n), hist_(hist), byte_path_(!image.Is16Bit() && image.FloatKind() == 0) {}

  void Run(int32_t start, int32_t count, int32_t) override {
    const int32_t w = image_.Wid();
    // Four blocks of n_ counts for Y, R, G and B, local to the chunk so counting takes no lock.
    std::vector<uint32_t> counts(size_t(4) * n_, 0);
    float seen_min[4], seen_max[4];
    for (int c = 0; c < 4; ++c) seen_min[c] = static_cast<float>(hist_[c].hi), seen_max[c] = static_cast<float>(hist_[c].lo);
    std::vector<uint8_t> bytes(size_t(w) * 3);
    std::vector<float> floats(size_t(w) * 3);
    for (int32_t y = start; y < start + count; ++y) {
      if (byte_path_) {
        image_.GetRowRGB24(0, y, w, bytes.data());
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t b = bytes[3 * x], g = bytes[3 * x + 1], r = bytes[3 * x + 2];
          // Byte luminance is (r + 2g + b) >> 2: white gives 1020 >> 2 = 255, the last of the 256
          // bins.
          ++counts[(r + 2 * g + b) >> 2];
          ++counts[n_ + r], ++counts[2 * n_ + g], ++counts[3 * n_ + b];
        }
      } else {
        image_.GetRowFloat(0, y, w, floats.data());
        for (int32_t x = 0; x < w; ++x) {
          const float r = floats[3 * x], g = floats[3 * x + 1], b = floats[3 * x + 2];
          const float v[4] = {0.2126f * r + 0.7152f * g + 0.0722f * b, r, g, b};
          for (int c = 0; c < 4; ++c) {
            seen_min[c] = std::min(seen_min[c], v[c]);
            seen_max[c] = std::max(seen_max[c], v[c]);
            // The bin is (v - lo) * n / (hi - lo), clamped to 0..n-1 and rounded, so values
            // outside the range pile into the end bins; lo 0, hi 1, n 100 and v 0.504 give bin 50.
            float at = std::min(float(n_ - 1), std::max(0.f, (v[c] - lo_) * inv_step_));
            ++counts[size_t(c) * n_ + static_cast<int32_t>(std::nearbyint(at))];
          }
        }
      }
    }
    for (int c = 0; c < 4; ++c) {
      hist_[c].Add(counts.data() + size_t(c) * n_, 0, n_);
      // Byte frames keep the minSeen 1 and maxSeen 0 set by CountHistograms.
      if (!byte_path_) {
        std::lock_guard<std::mutex> hold(hist_[c].lock);
        hist_[c].minSeen = std::min(hist_[c].minSeen, seen_min[c]);
        hist_[c].maxSeen = std::max(hist_[c].maxSeen, seen_max[c]);
      }
    }
  }

 private:
  const ImgBuffer& image_;
  float lo_, inv_step_;
  int32_t n_;
  KurveHistogram* hist_;
  bool byte_path_;
};

}  // namespace

void CountHistograms(const ImgBuffer& image, double lo, double hi, int32_t n, KurveHistogram hist[4]) {
  const bool bytes = !image.Is16Bit() && image.FloatKind() == 0;
  // 8-bit frames always get 256 bins over 0..1, whatever was asked.
  if (bytes) lo = 0, hi = 1, n = 256;
  // A bad bin count or range returns before any reset, leaving the histograms as they were.
  if (n < 1 || !(hi > lo)) return;
  for (int c = 0; c < 4; ++c) hist[c].Reset(lo, hi, n);
  if (bytes)
    for (int c = 0; c < 4; ++c) hist[c].minSeen = 1, hist[c].maxSeen = 0;
  CountTask task(image, lo, hi, n, hist);
  const int32_t workers = std::max(1, std::min(PoolWorkerCount(), 10));
  // Chunks of about height / (2 × workers) rows with workers capped at 10: 1080 rows and 4 workers
  // give 135.
  ParallelFor(task, 0, image.Hei(), std::max(1, image.Hei() / (2 * workers)));
}

bool WriteKurvesCube(SceneStore& store, int32_t shot, int32_t frame, int32_t size, const char* path) {
  // The size is checked before the file is opened.
  if (size < 2 || size > 256) return false;
  const KurveSplines k = KurveSplines::OfShot(store, shot, frame);
  const double* quad = k.quad();
  SafeSave save;
  if (!save.Begin(path)) return false;
  std::FILE* out = save.Stream();
  if (!out) return false;
  if (k.flags() & 0xE) {
    // Sixteen 1-D entries per cube step: size 33 gives 528 entries.
    const int32_t m = 16 * size;
    std::fprintf(out, "LUT_1D_SIZE %d\n", m);
    std::fprintf(out, "LUT_1D_INPUT_RANGE %lf %lg\n", quad[0], quad[2]);
    for (int32_t i = 0; i < m; ++i) {
      // Inputs run evenly from 0 to quad[2] inclusive; disabled channels write x unchanged.
      const double x = i * quad[2] / (m - 1);
      double v[3];
      for (int32_t c = kKurveR; c <= kKurveB; ++c) v[c - 1] = k.Enabled(c) ? k.At(c, x) : x;
      std::fprintf(out, "%.5lf %.5lf %.5lf\n", v[0], v[1], v[2]);
    }
  }
  if (k.flags() & 0x11) {
    double top = 0;
    for (int32_t c = kKurveR; c <= kKurveB; ++c)
      top = std::max(top, k.Enabled(c) && k.KnotCount(c) ? k.LastKnotY(c) : quad[2]);
    std::fprintf(out, "LUT_3D_SIZE %d\n", size);
    std::fprintf(out, "LUT_3D_INPUT_RANGE %lg %lg\n", 0.0, top);
    const double step = top / (size - 1);
    // r varies fastest and b slowest, the order of the cube's 3-D table.
    for (int32_t b = 0; b < size; ++b)
      for (int32_t g = 0; g < size; ++g)
        for (int32_t r = 0; r < size; ++r) {
          double v[3] = {r * step, g * step, b * step};
          k.MapLumaSat<double>(&v[0], &v[1], &v[2]);
          // Outputs are clamped into quad[1]..quad[3], as the float path of ApplyKurves does.
          for (double& x : v) x = std::min(quad[3], std::max(quad[1], x));
          std::fprintf(out, "%.5f %.5f %.5f\n", v[0], v[1], v[2]);
        }
  }
  // Only this commit counts as success; earlier returns leave the save uncommitted.
  return save.Commit();
}

}  // namespace molt
