// AVX bodies of the product with an upper triangle (ProductUpperTiles in
// foundation/product_tiles.h), the panel step of the blocked Cholesky factorisation.
//
// Column l of the result takes the rows k <= l of B. A tile of columns j0 .. j0 + width - 1 so
// takes rows 0 .. j0 of B in every column, as a plain product does, and then the small
// triangle of rows j0 + 1 .. j0 + width - 1, where row j0 + q reaches only the tile columns
// from q on. The triangle is unrolled with the tile width known at compile time, so each of its
// steps knows which vectors it reaches whole, which in part (blended by a constant lane mask)
// and which not at all; the rest of B's lower triangle is never loaded.
#include <immintrin.h>

#include <cstdint>

#include "foundation/product_tiles.h"

#include "foundation/avx_target_begin.h"

#include "foundation/tile_lanes_avx.h"

namespace molt {
namespace {

constexpr int64_t kTileRows = 4;
constexpr int64_t kTileCols = 8;

// R rows of the result for the kWidth columns from j0, in kVecs vectors per row.
template <int R, int kWidth>
__attribute__((always_inline)) inline void UpperTile(double* c, int64_t c_stride, TileOperand a,
                                                     const double* b, int64_t b_stride,
                                                     int64_t j0) {
  constexpr int kVecs = (kWidth + 3) / 4;
  __m256d acc[R][kVecs];
  const double* bk = b + j0;
  // Row 0 of B: the first product is stored as it is, not added to zero.
  {
    __m256d bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) bv[v] = LoadPartial(bk + 4 * v, kWidth - 4 * v);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const __m256d av = _mm256_broadcast_sd(a.data + r * a.row_step);
#pragma GCC unroll 2
      for (int v = 0; v < kVecs; ++v) acc[r][v] = _mm256_mul_pd(av, bv[v]);
    }
  }
  // Rows 1 .. j0 reach every column of the tile.
  const double* ak = a.data + a.k_step;
  bk += b_stride;
  for (int64_t k = 1; k <= j0; ++k, bk += b_stride, ak += a.k_step) {
    __m256d bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) bv[v] = LoadPartial(bk + 4 * v, kWidth - 4 * v);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const __m256d av = _mm256_broadcast_sd(ak + r * a.row_step);
#pragma GCC unroll 2
      for (int v = 0; v < kVecs; ++v) {
        acc[r][v] = _mm256_add_pd(acc[r][v], _mm256_mul_pd(av, bv[v]));
      }
    }
  }
  // The triangle: row j0 + q reaches the tile columns q .. kWidth - 1.
#pragma GCC unroll 8
  for (int q = 1; q < kWidth; ++q, bk += b_stride, ak += a.k_step) {
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) {
      const int lo = q - 4 * v;  // lanes of this vector below lo keep their sums
      const int count = kWidth - 4 * v;
      if (lo >= 4) continue;
      if (lo <= 0) {
        // Lanes past count add zeros; they are never stored.
        const __m256d bv = LoadPartial(bk + 4 * v, count);
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
          const __m256d av = _mm256_broadcast_sd(ak + r * a.row_step);
          acc[r][v] = _mm256_add_pd(acc[r][v], _mm256_mul_pd(av, bv));
        }
      } else {
        const __m256d take = LaneRange(lo, count);
        const __m256d bv = _mm256_maskload_pd(bk + 4 * v, _mm256_castpd_si256(take));
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
          const __m256d av = _mm256_broadcast_sd(ak + r * a.row_step);
          const __m256d sum = _mm256_add_pd(acc[r][v], _mm256_mul_pd(av, bv));
          acc[r][v] = _mm256_blendv_pd(acc[r][v], sum, take);
        }
      }
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) {
      StorePartial(c + r * c_stride + j0 + 4 * v, acc[r][v], kWidth - 4 * v);
    }
  }
}

template <int kWidth>
void UpperPanel(const TileProduct& p, int64_t j0) {
  double* const c = p.c;
  const int64_t c_stride = p.c_stride, rows = p.rows, b_stride = p.b_stride;
  const TileOperand a = p.a;
  const double* const b = p.b;
  for (int64_t i0 = 0; i0 < rows; i0 += kTileRows) {
    double* ct = c + i0 * c_stride;
    const TileOperand at{a.data + i0 * a.row_step, a.row_step, a.k_step};
    switch (rows - i0 < kTileRows ? rows - i0 : kTileRows) {
      case 4:
        UpperTile<4, kWidth>(ct, c_stride, at, b, b_stride, j0);
        break;
      case 3:
        UpperTile<3, kWidth>(ct, c_stride, at, b, b_stride, j0);
        break;
      case 2:
        UpperTile<2, kWidth>(ct, c_stride, at, b, b_stride, j0);
        break;
      default:
        UpperTile<1, kWidth>(ct, c_stride, at, b, b_stride, j0);
        break;
    }
  }
}

}  // namespace

void ProductUpperTiles(const TileProduct& p) {
  const int64_t depth = p.depth;
  for (int64_t j0 = 0; j0 < depth; j0 += kTileCols) {
    switch (depth - j0 < kTileCols ? depth - j0 : kTileCols) {
      case 8:
        UpperPanel<8>(p, j0);
        break;
      case 7:
        UpperPanel<7>(p, j0);
        break;
      case 6:
        UpperPanel<6>(p, j0);
        break;
      case 5:
        UpperPanel<5>(p, j0);
        break;
      case 4:
        UpperPanel<4>(p, j0);
        break;
      case 3:
        UpperPanel<3>(p, j0);
        break;
      case 2:
        UpperPanel<2>(p, j0);
        break;
      default:
        UpperPanel<1>(p, j0);
        break;
    }
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
