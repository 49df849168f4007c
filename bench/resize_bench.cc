// Resizing a 4K frame of 16-bit RGBA (3840 x 2160, four samples a pixel) to 2880 x 1620 (0.75)
// and to 5120 x 2880 (4/3) with our table kernels against OpenCV's cv::resize of the same
// CV_16UC4 image, on one thread each (no pool; cv::setNumThreads(1)) and on 8 threads each
// (a pool of 8 workers; cv::setNumThreads(8)). Kernels: our Mitchell-Netravali and Lanczos-2
// (4 x 4 taps) against INTER_CUBIC (4 x 4 taps, Keys a = -0.75); our Lanczos-3 (6 x 6) against
// INTER_LANCZOS4 (8 x 8, OpenCV's only Lanczos): that pair is not equal work and is reported as
// such. Neither side widens its kernel when shrinking.
//   Run: bench/resize_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "foundation/thread_pool.h"
#include "imaging/kernels/resize_image.h"

namespace molt {
namespace {

constexpr int32_t kW = 3840, kH = 2160;

cv::Mat Source() {
  cv::Mat src(kH, kW, CV_16UC4);
  std::mt19937 rng(11);
  uint16_t* p = src.ptr<uint16_t>();
  for (int64_t i = 0; i < int64_t{kW} * kH * 4; ++i) p[i] = static_cast<uint16_t>(rng());
  return src;
}

const cv::Mat& SharedSource() {
  static const cv::Mat src = Source();
  return src;
}

// Arguments: kernel (0 Lanczos-2, 1 Lanczos-3, 2 Mitchell), output scale x 12 (9 or 16),
// threads (1 or 8).
void BM_Ours(benchmark::State& state) {
  const auto kernel = static_cast<ResampleKernel>(state.range(0));
  const int32_t dw = static_cast<int32_t>(kW * state.range(1) / 12);
  const int32_t dh = static_cast<int32_t>(kH * state.range(1) / 12);
  const int32_t threads = static_cast<int32_t>(state.range(2));
  std::unique_ptr<ThreadPool> pool;
  if (threads > 1) pool = std::make_unique<ThreadPool>(threads);
  ThreadPool* previous = SetThreadPool(pool.get());
  const cv::Mat& src = SharedSource();
  std::vector<uint16_t> out(4 * static_cast<size_t>(dw) * dh);
  const Rgba16Image in{const_cast<uint16_t*>(src.ptr<uint16_t>()), kW, kH, kW};
  const Rgba16Image to{out.data(), dw, dh, dw};
  ResizeRgba16(in, to, kernel);  // tables and pages
  for (auto _ : state) {
    ResizeRgba16(in, to, kernel);
    benchmark::ClobberMemory();
  }
  SetThreadPool(previous);
}

void BM_OpenCv(benchmark::State& state) {
  const int interpolation = state.range(0) == 1 ? cv::INTER_LANCZOS4 : cv::INTER_CUBIC;
  const int32_t dw = static_cast<int32_t>(kW * state.range(1) / 12);
  const int32_t dh = static_cast<int32_t>(kH * state.range(1) / 12);
  cv::setNumThreads(static_cast<int>(state.range(2)));
  const cv::Mat& src = SharedSource();
  cv::Mat dst;
  cv::resize(src, dst, cv::Size(dw, dh), 0, 0, interpolation);
  for (auto _ : state) {
    cv::resize(src, dst, cv::Size(dw, dh), 0, 0, interpolation);
    benchmark::ClobberMemory();
  }
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kernel", "scale_x12", "threads"});
  for (int64_t threads : {1, 8})
    for (int64_t scale : {9, 16})
      for (int64_t kernel : {0, 1, 2}) b->Args({kernel, scale, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Ours)->Apply(Cases);
BENCHMARK(BM_OpenCv)->Apply(Cases);

}  // namespace
}  // namespace molt
