// AVX bodies of the product tiles (ProductTiles in foundation/product_tiles.h). Only the code
// after the target pragma is compiled for AVX; the includes come first so that no inline code
// of theirs is.
//
// The destination is cut into panels of 8 columns and each panel into tiles of 4 rows. A tile's
// width (1 to 8) is a template argument, so the small blocks of bundle adjustment (2, 3, 6, 7,
// 9, 12 ... columns) run with every load, store and lane count fixed at compile time and no
// per-element dispatch: on a 6 x 6 block a run-time tail costs as much as the arithmetic.
#include <immintrin.h>

#include <cstdint>

#include "foundation/product_tiles.h"

#include "foundation/avx_target_begin.h"

#include "foundation/tile_lanes_avx.h"

namespace molt {
namespace {

constexpr int64_t kTileRows = 4;
constexpr int64_t kTileCols = 8;

// Applies the mode to one row of a tile: the sums in acc (kVecs vectors) go to the first
// width columns at c (width counted from the row's start, clamped per vector).
template <TileMode kMode, int kVecs>
__attribute__((always_inline)) inline void FinishRow(double* c, __m256d* acc, int64_t width) {
#pragma GCC unroll 2
  for (int v = 0; v < kVecs; ++v) {
    const int64_t count = width - 4 * v;
    __m256d out = acc[v];
    if (kMode == TileMode::kSubtract) out = _mm256_sub_pd(LoadPartial(c + 4 * v, count), out);
    StorePartial(c + 4 * v, out, count);
  }
}

// One tile of R rows and kWidth columns held in registers, kVecs 4-wide vectors per row. With
// kLimited, limits gives the columns each row may write (the lower triangle); else all kWidth.
template <TileMode kMode, int R, int kWidth, bool kLimited>
__attribute__((always_inline)) inline void Tile(double* c, int64_t c_stride, TileOperand a,
                                                const double* b, int64_t b_stride, int64_t depth,
                                                const int64_t* limits) {
  constexpr int kVecs = (kWidth + 3) / 4;
  __m256d acc[R][kVecs];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) {
      acc[r][v] = kMode == TileMode::kAccumulate
                      ? LoadPartial(c + r * c_stride + 4 * v, kWidth - 4 * v)
                      : _mm256_setzero_pd();
    }
  }
  const double* ak = a.data;
  for (int64_t k = 0; k < depth; ++k, b += b_stride, ak += a.k_step) {
    __m256d bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) bv[v] = LoadPartial(b + 4 * v, kWidth - 4 * v);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const __m256d av = _mm256_broadcast_sd(ak + r * a.row_step);
#pragma GCC unroll 2
      for (int v = 0; v < kVecs; ++v) {
        acc[r][v] = _mm256_add_pd(acc[r][v], _mm256_mul_pd(av, bv[v]));
      }
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
    FinishRow<kMode, kVecs>(c + r * c_stride, acc[r], kLimited ? limits[r] : kWidth);
  }
}

// The tile of r (1 to 4) rows at c.
template <TileMode kMode, int kWidth, bool kLimited>
__attribute__((always_inline)) inline void RowTile(int64_t r, double* c, int64_t c_stride,
                                                   TileOperand a, const double* b, int64_t b_stride,
                                                   int64_t depth, const int64_t* limits) {
  switch (r) {
    case 4:
      return Tile<kMode, 4, kWidth, kLimited>(c, c_stride, a, b, b_stride, depth, limits);
    case 3:
      return Tile<kMode, 3, kWidth, kLimited>(c, c_stride, a, b, b_stride, depth, limits);
    case 2:
      return Tile<kMode, 2, kWidth, kLimited>(c, c_stride, a, b, b_stride, depth, limits);
    default:
      return Tile<kMode, 1, kWidth, kLimited>(c, c_stride, a, b, b_stride, depth, limits);
  }
}

// All tiles of the panel of kWidth columns that starts at column j0. With kLower, tiles above
// the diagonal are skipped and only those that cross it bound their rows.
template <TileMode kMode, int kWidth, bool kLower>
void Panel(const TileProduct& p, int64_t j0) {
  // Copied first: stores to C could otherwise be taken to change them.
  double* const c = p.c + j0;
  const int64_t c_stride = p.c_stride, rows = p.rows, b_stride = p.b_stride, depth = p.depth;
  const TileOperand a = p.a;
  const double* const b = p.b + j0;
  for (int64_t i0 = 0; i0 < rows; i0 += kTileRows) {
    const int64_t r = rows - i0 < kTileRows ? rows - i0 : kTileRows;
    double* ct = c + i0 * c_stride;
    const TileOperand at{a.data + i0 * a.row_step, a.row_step, a.k_step};
    if constexpr (kLower) {
      // Row i0 + q may write the tile columns jj with j0 + jj <= i0 + q.
      const int64_t first = i0 - j0 + 1;  // columns allowed in row i0
      if (first + r - 1 <= 0) continue;   // the whole tile is above the diagonal
      if (first < kWidth) {
        int64_t limits[kTileRows];
        for (int64_t q = 0; q < r; ++q) limits[q] = ClampLanes(first + q, 0, kWidth);
        RowTile<kMode, kWidth, true>(r, ct, c_stride, at, b, b_stride, depth, limits);
        continue;
      }
    }
    RowTile<kMode, kWidth, false>(r, ct, c_stride, at, b, b_stride, depth, nullptr);
  }
}

// Column panels outside, row tiles inside: a panel of B (depth x 8) stays in cache while every
// row tile uses it.
template <TileMode kMode, bool kLower>
void Panels(const TileProduct& p) {
  const int64_t cols = p.cols;
  for (int64_t j0 = 0; j0 < cols; j0 += kTileCols) {
    switch (cols - j0 < kTileCols ? cols - j0 : kTileCols) {
      case 8:
        Panel<kMode, 8, kLower>(p, j0);
        break;
      case 7:
        Panel<kMode, 7, kLower>(p, j0);
        break;
      case 6:
        Panel<kMode, 6, kLower>(p, j0);
        break;
      case 5:
        Panel<kMode, 5, kLower>(p, j0);
        break;
      case 4:
        Panel<kMode, 4, kLower>(p, j0);
        break;
      case 3:
        Panel<kMode, 3, kLower>(p, j0);
        break;
      case 2:
        Panel<kMode, 2, kLower>(p, j0);
        break;
      default:
        Panel<kMode, 1, kLower>(p, j0);
        break;
    }
  }
}

}  // namespace

void ProductTiles(TileMode mode, const TileProduct& p) {
  switch (mode) {
    case TileMode::kStore:
      return Panels<TileMode::kStore, false>(p);
    case TileMode::kAccumulate:
      return Panels<TileMode::kAccumulate, false>(p);
    case TileMode::kSubtract:
      // Only the symmetric updates ask for the lower triangle, and they subtract.
      if (p.lower) return Panels<TileMode::kSubtract, true>(p);
      return Panels<TileMode::kSubtract, false>(p);
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
