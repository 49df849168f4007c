// A colour lookup table applied to a 4K (4096 x 2160) frame of 16-bit RGBA pixels, one thread:
// a 33-point 3-D grid, a 3-D grid behind 1-D curves, and the limit: the plain lookup of each
// sample in a 65536-entry table (what a table of curves alone would cost at best).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mediaio/luts/color_lut.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {
namespace {

constexpr int32_t kWidth = 4096, kHeight = 2160;

// Builds the same pseudo-random frame on every call, so each benchmark converts identical input: a
// linear congruential step with a fixed seed, keeping the top 16 bits of each 32-bit state. The
// fourth sample of each pixel is filled too, though the lookups below read only the first three.
std::vector<uint16_t> Frame() {
  std::vector<uint16_t> px(size_t{kWidth} * kHeight * 4);
  uint32_t state = 12345;
  for (uint16_t& v : px) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<uint16_t>(state >> 16);
  }
  return px;
}

// Writes a .cube text file, loads it and deletes it right away, so only the loaded table outlives
// the call. With curves, a 1024-entry 1-D section comes before the 33-point grid. AddRef takes the
// reference that ApplyGrid gives back with ColorLut::Release.
ColorLut* Table(bool with_curves) {
  std::string path = std::string("/tmp/lut_bench_") + (with_curves ? "c" : "g") + ".cube";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (with_curves) {
    std::fprintf(f, "LUT_1D_SIZE 1024\n");
    for (int i = 0; i < 1024; ++i) {
      double v = i / 1023.0;
      std::fprintf(f, "%f %f %f\n", v * v, v, v * 0.9);
    }
  }
  std::fprintf(f, "LUT_3D_SIZE 33\n");
  // The grid lines run with red fastest, then green, then blue. Each output stays in 0..1: at r =
  // g = b = 32 the entry is (64/64, 32/32, 64/64) = (1, 1, 1).
  for (int b = 0; b < 33; ++b)
    for (int g = 0; g < 33; ++g)
      for (int r = 0; r < 33; ++r)
        std::fprintf(f, "%f %f %f\n", (r + g) / 64.0, g / 32.0, (b + r) / 64.0);
  std::fclose(f);
  StringBuf error;
  ColorLut* t = LoadColorLut(path.c_str(), false, &error);
  std::remove(path.c_str());
  t->AddRef();
  return t;
}

// Applies the table one row at a time; row y starts y * kWidth * 4 samples into each buffer. Items
// are counted as pixels, so items_per_second compares directly with the plain lookup.
void ApplyGrid(benchmark::State& state, bool with_curves) {
  std::vector<uint16_t> src = Frame(), dst(src.size());
  ColorLut* t = Table(with_curves);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y)
      t->Apply16(src.data() + static_cast<size_t>(y) * kWidth * 4, dst.data() + static_cast<size_t>(y) * kWidth * 4, kWidth);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  ColorLut::Release(t);
}

void BM_LutGrid33(benchmark::State& state) { ApplyGrid(state, false); }
void BM_LutCurvesAndGrid33(benchmark::State& state) { ApplyGrid(state, true); }

void BM_PlainTableLookup(benchmark::State& state) {
  std::vector<uint16_t> src = Frame(), dst(src.size());
  std::vector<uint16_t> table(65536 * 3);
  // The table values are arbitrary. Red, green and blue each get their own 65536-entry section, at
  // offsets 0, 65536 and 131072, and the fourth sample of dst is never written.
  for (int i = 0; i < 65536 * 3; ++i) table[i] = static_cast<uint16_t>((i * 7) & 0xFFFF);
  for (auto _ : state) {
    const uint16_t* s = src.data();
    uint16_t* d = dst.data();
    for (size_t p = 0; p < size_t{kWidth} * kHeight; ++p, s += 4, d += 4) {
      d[0] = table[s[0]];
      d[1] = table[65536 + s[1]];
      d[2] = table[131072 + s[2]];
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

BENCHMARK(BM_PlainTableLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LutGrid33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LutCurvesAndGrid33)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
