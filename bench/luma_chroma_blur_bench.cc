// The luma/chroma blur of a 4K float frame against OpenCV's GaussianBlur of the same frame as
// a 3-channel float image, both on one thread. For equal work the luma and chroma widths are
// the same and OpenCV gets the same kernel size (2r + 1 with r = round(3.1 s)) and the
// matching sigma (s / sqrt 2, since our weights are exp(-(d/s)^2)), with replicated borders.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/filters/luma_chroma_blur.h"

namespace molt {
namespace {

constexpr int32_t kW = 3840, kH = 2160;

void FillFloats(float* p, int64_t n) {
  std::mt19937 rng(3);
  for (int64_t i = 0; i < n; ++i) p[i] = static_cast<float>(rng() % 1024) / 1023.0f;
}

void BM_LumaChromaBlur(benchmark::State& state) {
  const double s = state.range(0) / 10.0;
  std::unique_ptr<GenericFloat> image(new GenericFloat(kW, kH, 1.0f, nullptr));
  FillFloats(image->Pixels(), int64_t{image->Stride()} * kH);
  for (auto _ : state) {
    LumaChromaBlur(image.get(), s, s, 1.0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LumaChromaBlur)->ArgName("width_x10")->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_OpenCvGaussianBlur(benchmark::State& state) {
  cv::setNumThreads(1);
  const double s = state.range(0) / 10.0;
  const int r = static_cast<int>(std::nearbyint(3.1 * s));
  cv::Mat src(kH, kW, CV_32FC3), dst;
  FillFloats(src.ptr<float>(), int64_t{kW} * kH * 3);
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(2 * r + 1, 2 * r + 1), s / std::sqrt(2.0),
                     s / std::sqrt(2.0), cv::BORDER_REPLICATE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCvGaussianBlur)
    ->ArgName("width_x10")
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
