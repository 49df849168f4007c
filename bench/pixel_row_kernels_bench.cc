// The 16-bit row kernels of the blip filter and the block matcher against their scalar twins,
// on rows of a 1080p frame (1920 samples; the SAD on a 128-pixel RGB patch row).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/cpu_features.h"
#include "solver/pixel_row_kernels.h"

namespace molt {
namespace {

constexpr int32_t kRow = 1920;

// src and dst carry 16 spare samples, so the source read from index 1 in BM_MulHiAcc stays inside
// the vector. a8 and b8 hold one patch row: 128 RGB pixels, 384 bytes.
struct Rows {
  std::vector<uint16_t> src, dst;
  std::vector<uint8_t> a8, b8;
  Rows() : src(kRow + 16), dst(kRow + 16), a8(3 * 128), b8(3 * 128) {
    std::mt19937 rng(1);
    for (auto& v : src) v = static_cast<uint16_t>(rng());
    for (auto& v : a8) v = static_cast<uint8_t>(rng());
    for (auto& v : b8) v = static_cast<uint8_t>(rng());
  }
};

// The kernel is a template argument, so each variant gets its own registration. The AVX2 variant
// is recognised by comparing pointers and is skipped when the processor lacks AVX2.
template <void (*Kernel)(uint16_t*, uint16_t, const uint16_t*, int32_t)>
void BM_MulHiAcc(benchmark::State& state) {
  if (Kernel == MulHiAccU16Avx2 && !(ProbeCpuFeatures() & kCpuAvx2)) {
    state.SkipWithError("no AVX2");
    return;
  }
  Rows r;
  for (auto _ : state) {
    // Offsetting the source by one sample breaks its alignment and exercises the kernel's
    // unaligned loads. The read ends at index 1920, within the 1936 samples.
    Kernel(r.dst.data(), 12345, r.src.data() + 1, kRow);  // misaligned source
    benchmark::DoNotOptimize(r.dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK_TEMPLATE(BM_MulHiAcc, MulHiAccU16Scalar);
BENCHMARK_TEMPLATE(BM_MulHiAcc, MulHiAccU16);
BENCHMARK_TEMPLATE(BM_MulHiAcc, MulHiAccU16Avx2);

template <void (*Kernel)(uint16_t*, const uint16_t*, int32_t)>
void BM_DiffBiased(benchmark::State& state) {
  Rows r;
  for (auto _ : state) {
    Kernel(r.dst.data(), r.src.data(), kRow);
    benchmark::DoNotOptimize(r.dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK_TEMPLATE(BM_DiffBiased, DiffBiasedU16Scalar);
BENCHMARK_TEMPLATE(BM_DiffBiased, DiffBiasedU16);
BENCHMARK_TEMPLATE(BM_DiffBiased, DiffBiasedU16Avx2);

template <uint32_t (*Kernel)(const uint8_t*, const uint8_t*, int32_t)>
void BM_Sad(benchmark::State& state) {
  Rows r;
  // The sum goes through DoNotOptimize so that the call cannot be dropped.
  for (auto _ : state) benchmark::DoNotOptimize(Kernel(r.a8.data(), r.b8.data(), 3 * 128));
  state.SetItemsProcessed(state.iterations() * 3 * 128);
}
BENCHMARK_TEMPLATE(BM_Sad, SumAbsDiffU8Scalar);
BENCHMARK_TEMPLATE(BM_Sad, SumAbsDiffU8);
BENCHMARK_TEMPLATE(BM_Sad, SumAbsDiffU8Avx2);

}  // namespace
}  // namespace molt
