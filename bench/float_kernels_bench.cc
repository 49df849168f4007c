// The single-precision kernels (AVX) against their scalar twins, which give the same bits: runs
// of floats of image-row lengths (aligned and one float off), one filter tap over an RGB row,
// a denoising step, weighted differences of a row of a planar tracker's images, the bounds of
// a mesh's vertices, and the shading of one face. The argument is the length of the run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "solver/float_kernels.h"

namespace molt {
namespace {

// A fixed seed gives the same values in every run, so the AVX and scalar rows see identical data.
std::vector<float> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

template <bool kScalar>
void BM_AxpyF32(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  // 37 floats fill four 8-float AVX registers and leave 5 over, so that case includes the leftover
  // path.
  const int32_t shift = static_cast<int32_t>(state.range(1));  // 1: one float off alignment
  // Eight spare floats keep the shifted run of n inside each vector.
  std::vector<float> dst = Random(n + 8, 1), src = Random(n + 8, 2);
  for (auto _ : state) {
    if (kScalar) {
      scalar::AxpyF32(dst.data() + shift, 0.999f, src.data() + shift, n);
    } else {
      AxpyF32(dst.data() + shift, 0.999f, src.data() + shift, n);
    }
    benchmark::ClobberMemory();
  }
  // Items are floats, so the rate reads as floats per second for every length.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AxpyF32<false>)
    ->Name("BM_AxpyF32_Avx")
    ->Args({37, 1})
    ->Args({1920, 0})
    ->Args({1920, 1})
    ->Args({65536, 1});
BENCHMARK(BM_AxpyF32<true>)
    ->Name("BM_AxpyF32_Scalar")
    ->Args({37, 1})
    ->Args({1920, 0})
    ->Args({1920, 1})
    ->Args({65536, 1});

template <bool kScalar>
void BM_ScaleOffsetF32(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  // One extra float lets the run start at v.data() + 1, one float off the vector's start.
  std::vector<float> v = Random(n + 1, 3);
  for (auto _ : state) {
    if (kScalar) {
      scalar::ScaleOffsetF32(v.data() + 1, 0.999f, 0.0001f, n);
    } else {
      ScaleOffsetF32(v.data() + 1, 0.999f, 0.0001f, n);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScaleOffsetF32<false>)->Name("BM_ScaleOffsetF32_Avx")->Arg(1920);
BENCHMARK(BM_ScaleOffsetF32<true>)->Name("BM_ScaleOffsetF32_Scalar")->Arg(1920);

template <bool kScalar>
void BM_AccumulateTapF32x3(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  // The row is interleaved RGB: n pixels of three floats each, so 1920 pixels take 5760 floats.
  std::vector<float> dst = Random(3 * n, 4), src = Random(3 * n, 5);
  for (auto _ : state) {
    if (kScalar) {
      scalar::AccumulateTapF32x3(dst.data(), 0.25f, src.data(), n, 2);
    } else {
      AccumulateTapF32x3(dst.data(), 0.25f, src.data(), n, 2);
    }
    benchmark::ClobberMemory();
  }
  // Counted per pixel, not per float.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AccumulateTapF32x3<false>)->Name("BM_AccumulateTapF32x3_Avx")->Arg(1920);
BENCHMARK(BM_AccumulateTapF32x3<true>)->Name("BM_AccumulateTapF32x3_Scalar")->Arg(1920);

template <bool kScalar>
void BM_DenoiseRowStep(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  // Pointers start 3 floats in and each buffer carries 16 spare floats, so every row has room on
  // both sides of its n floats.
  const size_t padded = n + 16;
  std::vector<float> up = Random(padded, 6), row = Random(padded, 7), down = Random(padded, 8),
                     data = Random(padded, 9), out(padded);
  for (auto _ : state) {
    // The step returns a double that is kept alive so the call cannot be dropped.
    double r = kScalar ? scalar::DenoiseRowStep(up.data() + 3, row.data() + 3, down.data() + 3, n,
                                                data.data() + 3, 0.2, 0.5, out.data() + 3)
                       : DenoiseRowStep(up.data() + 3, row.data() + 3, down.data() + 3, n,
                                        data.data() + 3, 0.2, 0.5, out.data() + 3);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DenoiseRowStep<false>)->Name("BM_DenoiseRowStep_Avx")->Arg(5760);
BENCHMARK(BM_DenoiseRowStep<true>)->Name("BM_DenoiseRowStep_Scalar")->Arg(5760);

template <bool kScalar>
void BM_WeightedAbsDiff3(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  // Four planes of n + 8 floats lie back to back, and plane is passed as the stride between them.
  const int64_t plane = n + 8;
  std::vector<float> a = Random(4 * plane, 10), b = Random(4 * plane, 11);
  for (auto _ : state) {
    // The four-entry outputs are zeroed fresh for every call.
    double diff[4] = {0, 0, 0, 0}, weight[4] = {0, 0, 0, 0};
    if (kScalar) {
      scalar::WeightedAbsDiff3(0, a.data(), b.data(), -1, plane, 0, 0, n, diff, weight);
    } else {
      WeightedAbsDiff3(0, a.data(), b.data(), -1, plane, 0, 0, n, diff, weight);
    }
    benchmark::DoNotOptimize(diff);
    benchmark::DoNotOptimize(weight);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WeightedAbsDiff3<false>)->Name("BM_WeightedAbsDiff3_Avx")->Arg(256);
BENCHMARK(BM_WeightedAbsDiff3<true>)->Name("BM_WeightedAbsDiff3_Scalar")->Arg(256);

template <bool kScalar>
void BM_BoundsF32x3(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  // n points of three floats each, with six doubles out for their bounds.
  std::vector<float> points = Random(3 * static_cast<size_t>(n), 12);
  for (auto _ : state) {
    double out[6];
    if (kScalar) {
      scalar::BoundsF32x3(points.data(), n, out);
    } else {
      BoundsF32x3(points.data(), n, out);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BoundsF32x3<false>)->Name("BM_BoundsF32x3_Avx")->Arg(100000);
BENCHMARK(BM_BoundsF32x3<true>)->Name("BM_BoundsF32x3_Scalar")->Arg(100000);

template <bool kScalar>
void BM_ShadeFace(benchmark::State& state) {
  const int32_t faces = static_cast<int32_t>(state.range(0));
  // One position and one normal of three floats per face, four output floats per face and one
  // packed word per face.
  std::vector<float> pos = Random(3 * static_cast<size_t>(faces), 13),
                     nrm = Random(3 * static_cast<size_t>(faces), 14), out(4 * faces);
  std::vector<uint32_t> packed(faces);
  // Two lights of three floats each, the second flagged in directional.
  const float colour[4] = {0.8f, 0.6f, 0.4f, 1.0f}, lights[6] = {10, 10, 10, 0, 1, 0};
  const uint8_t directional[2] = {0, 1};
  for (auto _ : state) {
    // The kernel shades one face per call, so the loop makes the timing include per-call cost over
    // 1000 faces.
    for (int32_t f = 0; f < faces; ++f) {
      Float4 r = kScalar ? scalar::ShadeFace(f, &pos[3 * f], &nrm[3 * f], colour, 2, lights,
                                             directional, 0xFF000000u, out.data(), packed.data())
                         : ShadeFace(f, &pos[3 * f], &nrm[3 * f], colour, 2, lights, directional,
                                     0xFF000000u, out.data(), packed.data());
      benchmark::DoNotOptimize(r);
    }
  }
  // Counted per face shaded.
  state.SetItemsProcessed(state.iterations() * faces);
}
BENCHMARK(BM_ShadeFace<false>)->Name("BM_ShadeFace_Avx")->Arg(1000);
BENCHMARK(BM_ShadeFace<true>)->Name("BM_ShadeFace_Scalar")->Arg(1000);

}  // namespace
}  // namespace molt
