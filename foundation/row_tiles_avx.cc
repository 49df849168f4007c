// AVX bodies of the one-row products (RowProductTiles in foundation/product_tiles.h): a
// destination of a single row, such as x -= B^T r with x taken as one row.
//
// A row has no second row to share the loads of B with, so the 4 x 8 tiles of the general
// products hold only two sums, and every step of k waits on the previous add of the same two
// registers. Here a pass takes up to 32 columns at once: eight independent sums per step keep
// the adders busy, and each column's sum still runs over k in order from 0. The pass's width
// is a template argument (a table of them, 1 to 32), so loads and stores are fixed at compile
// time as in the general tiles.
//
// Deeper products are limited by reading B from the second-level cache, not by the adders, and
// there a pass reads B down its columns in short pieces. From kStreamMinDepth rows on, the sums
// live in memory instead and B is read along its rows, four at a time: per sum still one add
// after another over k in order, so the same bits.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/product_tiles.h"

#include "foundation/avx_target_begin.h"

#include "foundation/tile_lanes_avx.h"

namespace molt {
namespace {

constexpr int64_t kRowPass = 32;

// Columns 0 .. kWidth - 1 of the row at c, from b (depth rows of b_stride) and a's entries.
template <TileMode kMode, int kWidth>
void RowPass(double* c, const double* a, int64_t a_step, const double* b, int64_t b_stride,
             int64_t depth) {
  constexpr int kVecs = (kWidth + 3) / 4;
  __m256d acc[kVecs];
#pragma GCC unroll 8
  for (int v = 0; v < kVecs; ++v) acc[v] = _mm256_setzero_pd();
  for (int64_t k = 0; k < depth; ++k, b += b_stride, a += a_step) {
    const __m256d av = _mm256_broadcast_sd(a);
#pragma GCC unroll 8
    for (int v = 0; v < kVecs; ++v) {
      acc[v] = _mm256_add_pd(acc[v], _mm256_mul_pd(av, LoadPartial(b + 4 * v, kWidth - 4 * v)));
    }
  }
#pragma GCC unroll 8
  for (int v = 0; v < kVecs; ++v) {
    __m256d out = acc[v];
    if (kMode == TileMode::kSubtract) out = _mm256_sub_pd(LoadPartial(c + 4 * v, kWidth - 4 * v), out);
    StorePartial(c + 4 * v, out, kWidth - 4 * v);
  }
}

using PassFn = void (*)(double*, const double*, int64_t, const double*, int64_t, int64_t);

// kPasses[w - 1] is the pass of width w.
template <TileMode kMode, size_t... kIndex>
constexpr std::array<PassFn, sizeof...(kIndex)> PassTable(std::index_sequence<kIndex...>) {
  return {&RowPass<kMode, static_cast<int>(kIndex) + 1>...};
}

template <TileMode kMode>
void RowPasses(const TileProduct& p) {
  static constexpr auto kPasses = PassTable<kMode>(std::make_index_sequence<kRowPass>());
  for (int64_t j0 = 0; j0 < p.cols; j0 += kRowPass) {
    const int64_t width = p.cols - j0 < kRowPass ? p.cols - j0 : kRowPass;
    kPasses[width - 1](p.c + j0, p.a.data, p.a.k_step, p.b + j0, p.b_stride, p.depth);
  }
}

// R rows of B onto the sums at once: sum[j] = (((sum[j] + a_0 b(0, j)) + a_1 b(1, j)) + ...)
// for the R rows at b, in order.
template <int R>
__attribute__((always_inline)) inline void StreamTrip(double* sum, int64_t full, int64_t tail,
                                                      const double* a, int64_t a_step,
                                                      const double* b, int64_t b_stride) {
  __m256d ar[R];
  const double* br[R];
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r) {
    ar[r] = _mm256_broadcast_sd(a + r * a_step);
    br[r] = b + r * b_stride;
  }
  auto step = [&](int64_t j, int64_t count) __attribute__((always_inline)) {
    __m256d s = LoadPartial(sum + j, count);
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) s = _mm256_add_pd(s, _mm256_mul_pd(ar[r], LoadPartial(br[r] + j, count)));
    StorePartial(sum + j, s, count);
  };
  for (int64_t j = 0; j < full; j += 4) step(j, 4);
  if (tail) step(full, tail);
}

// Sums in memory, B read along its rows: for columns 0 .. width - 1, sum[j] += a_k * b(k, j)
// for k < depth in order, four rows of B per trip through the sums (eight ran no faster).
void StreamRows(double* sum, int64_t width, const double* a, int64_t a_step, const double* b,
                int64_t b_stride, int64_t depth) {
  const int64_t full = width & ~int64_t{3};
  const int64_t tail = width - full;
  int64_t k = 0;
  for (; k + 4 <= depth; k += 4, a += 4 * a_step, b += 4 * b_stride) {
    StreamTrip<4>(sum, full, tail, a, a_step, b, b_stride);
  }
  for (; k < depth; ++k, a += a_step, b += b_stride) {
    StreamTrip<1>(sum, full, tail, a, a_step, b, b_stride);
  }
}

// Sums of up to this many columns at a time (on the stack).
constexpr int64_t kStreamBlock = 256;
// From this depth on B is read along its rows.
constexpr int64_t kStreamMinDepth = 32;

// C (kStore or kSubtract) through sums in memory, a block of columns at a time.
void StreamRowProduct(TileMode mode, const TileProduct& p) {
  alignas(32) double scratch[kStreamBlock];
  for (int64_t j0 = 0; j0 < p.cols; j0 += kStreamBlock) {
    const int64_t width = p.cols - j0 < kStreamBlock ? p.cols - j0 : kStreamBlock;
    double* c = p.c + j0;
    for (int64_t j = 0; j < width; ++j) scratch[j] = 0.0;
    StreamRows(scratch, width, p.a.data, p.a.k_step, p.b + j0, p.b_stride, p.depth);
    if (mode == TileMode::kStore) {
      for (int64_t j = 0; j < width; ++j) c[j] = scratch[j];
    } else {
      for (int64_t j = 0; j < width; ++j) c[j] -= scratch[j];
    }
  }
}

}  // namespace

void RowProductTiles(TileMode mode, const TileProduct& p) {
  if (mode == TileMode::kAccumulate) return ProductTiles(mode, p);
  if (p.depth >= kStreamMinDepth) return StreamRowProduct(mode, p);
  if (mode == TileMode::kStore) return RowPasses<TileMode::kStore>(p);
  return RowPasses<TileMode::kSubtract>(p);
}

}  // namespace molt

#include "foundation/avx_target_end.h"
