// AVX bodies of C -= A * B^T with every element a DotF64 of a row of A and a row of B
// (SubtractDotTiles in foundation/product_tiles.h).
//
// DotF64 sums each dot across k in 4-wide lanes and folds the lanes at the end, so its order
// cannot be turned into a register tile of C the way the other products are. Instead a tile
// here is a few rows of A against a few rows of B, each pair with its own lane accumulators in
// DotF64's exact order, and the folds of four dots share one horizontal add. Dots of 16 or
// more terms keep two accumulators each (DotF64's blocks of 16): there one row of A meets four
// rows of B. Tiles that share rows both ways (2 x 2, 2 x 3) need fewer loads on paper but ran
// slower: the compiler hoists their loads and spills accumulators. Shorter dots use 2 x 4,
// where the fold is most of the work.
#include <immintrin.h>

#include <cstdint>

#include "foundation/product_tiles.h"

#include "foundation/avx_target_begin.h"

#include "foundation/tile_lanes_avx.h"

namespace molt {
namespace {

// The end of four dots at once. Each dot's sum s (4 lanes) takes the pair of terms at k into
// lanes 0 and 1 when two, is folded as (lane 2 + lane 0) + (lane 3 + lane 1), and takes the
// last term at k_one when one: DotF64's order. Dots p and q share a vector as [lo p | lo q]
// and [hi p | hi q] for the first steps, and one horizontal add of the pairs (0, 2) and (1, 3)
// gives the four results in order. x_pair and y_pair hold the terms at k of the dots' rows of
// A and B in the same halves; x_last and y_last the terms at k_one in the results' lanes.
__attribute__((always_inline)) inline __m256d Fold4(const __m256d (&s)[4],
                                                    const __m256d (&x_pair)[2],
                                                    const __m256d (&y_pair)[2], __m256d x_last,
                                                    __m256d y_last, bool two, bool one) {
  __m256d halves[2];
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    __m256d lo = _mm256_permute2f128_pd(s[h], s[h + 2], 0x20);
    if (two) lo = _mm256_add_pd(lo, _mm256_mul_pd(x_pair[h], y_pair[h]));
    halves[h] = _mm256_add_pd(_mm256_permute2f128_pd(s[h], s[h + 2], 0x31), lo);
  }
  __m256d dots = _mm256_hadd_pd(halves[0], halves[1]);
  if (one) dots = _mm256_add_pd(dots, _mm256_mul_pd(x_last, y_last));
  return dots;
}

// [p[0], p[1] | q[0], q[1]] from two rows.
__attribute__((always_inline)) inline __m256d TwoPairs(const double* p, const double* q) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(q), 1);
}

// Folds a tile row by row: the four dots of a row of A with up to four rows of B (dots past
// RB repeat the last one and are not stored).
template <int RA, int RB>
__attribute__((always_inline)) inline void FoldRows(double* c, int64_t c_stride,
                                                    const double* const (&ar)[RA],
                                                    const double* const (&br)[RB],
                                                    const __m256d (&sum)[RA][RB], int64_t k,
                                                    bool two, bool one) {
  auto col = [](int j) { return j < RB ? j : RB - 1; };
  __m256d y_pair[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  if (two) {
    y_pair[0] = TwoPairs(br[col(0)] + k, br[col(2)] + k);
    y_pair[1] = TwoPairs(br[col(1)] + k, br[col(3)] + k);
  }
  const int64_t k_one = two ? k + 2 : k;
  // Built from scalar loads: four stores and a wide reload would stall on forwarding.
  const __m256d y_last = one ? _mm256_setr_pd(br[col(0)][k_one], br[col(1)][k_one],
                                              br[col(2)][k_one], br[col(3)][k_one])
                             : _mm256_setzero_pd();
#pragma GCC unroll 2
  for (int i = 0; i < RA; ++i) {
    const __m256d x2 = two ? _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(ar[i] + k))
                           : _mm256_setzero_pd();
    const __m256d s[4] = {sum[i][col(0)], sum[i][col(1)], sum[i][col(2)], sum[i][col(3)]};
    const __m256d x_pair[2] = {x2, x2};
    const __m256d x_last = one ? _mm256_broadcast_sd(ar[i] + k_one) : _mm256_setzero_pd();
    const __m256d dots = Fold4(s, x_pair, y_pair, x_last, y_last, two, one);
    double* ci = c + i * c_stride;
    StorePartial(ci, _mm256_sub_pd(LoadPartial(ci, RB), dots), RB);
  }
}

// Folds two rows of A against one or two rows of B as one group of four dots, (0, 0), (0, 1),
// (1, 0), (1, 1), so that narrow tiles do not fold half-empty groups.
template <int RB>
__attribute__((always_inline)) inline void FoldSquare(double* c, int64_t c_stride,
                                                      const double* const (&ar)[2],
                                                      const double* const (&br)[RB],
                                                      const __m256d (&sum)[2][RB], int64_t k,
                                                      bool two, bool one) {
  const double* b1 = br[RB - 1];
  const __m256d s[4] = {sum[0][0], sum[0][RB - 1], sum[1][0], sum[1][RB - 1]};
  __m256d x_pair[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  __m256d y_pair[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  if (two) {
    x_pair[0] = x_pair[1] = TwoPairs(ar[0] + k, ar[1] + k);
    y_pair[0] = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(br[0] + k));
    y_pair[1] = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(b1 + k));
  }
  const int64_t k_one = two ? k + 2 : k;
  __m256d x_last = _mm256_setzero_pd(), y_last = _mm256_setzero_pd();
  if (one) {
    x_last = _mm256_setr_pd(ar[0][k_one], ar[0][k_one], ar[1][k_one], ar[1][k_one]);
    y_last = _mm256_setr_pd(br[0][k_one], b1[k_one], br[0][k_one], b1[k_one]);
  }
  const __m256d dots = Fold4(s, x_pair, y_pair, x_last, y_last, two, one);
  double* c1 = c + c_stride;
  if (RB == 2) {
    _mm_storeu_pd(c, _mm_sub_pd(_mm_loadu_pd(c), _mm256_castpd256_pd128(dots)));
    _mm_storeu_pd(c1, _mm_sub_pd(_mm_loadu_pd(c1), _mm256_extractf128_pd(dots, 1)));
  } else {
    _mm_store_sd(c, _mm_sub_sd(_mm_load_sd(c), _mm256_castpd256_pd128(dots)));
    _mm_store_sd(c1, _mm_sub_sd(_mm_load_sd(c1), _mm256_extractf128_pd(dots, 1)));
  }
}

// C(ra, rb) -= DotF64(a + ra * a_stride, b + rb * b_stride, depth) for ra < RA, rb < RB; kLong
// when depth >= 16.
template <int RA, int RB, bool kLong>
__attribute__((always_inline)) inline void DotTile(double* c, int64_t c_stride, const double* a,
                                                   int64_t a_stride, const double* b,
                                                   int64_t b_stride, int64_t depth) {
  const double* ar[RA];
  const double* br[RB];
#pragma GCC unroll 2
  for (int i = 0; i < RA; ++i) ar[i] = a + i * a_stride;
#pragma GCC unroll 4
  for (int j = 0; j < RB; ++j) br[j] = b + j * b_stride;
  __m256d sum[RA][RB];
  int64_t k = 0;
  if (kLong) {
    // Blocks of 16: terms 0-3 and 8-11 into acc0, 4-7 and 12-15 into acc1.
    __m256d acc0[RA][RB], acc1[RA][RB];
#pragma GCC unroll 2
    for (int i = 0; i < RA; ++i) {
#pragma GCC unroll 4
      for (int j = 0; j < RB; ++j) acc0[i][j] = acc1[i][j] = _mm256_setzero_pd();
    }
    for (; depth - k >= 16; k += 16) {
#pragma GCC unroll 4
      for (int part = 0; part < 4; ++part) {
        __m256d x[RA];
#pragma GCC unroll 2
        for (int i = 0; i < RA; ++i) x[i] = _mm256_loadu_pd(ar[i] + k + 4 * part);
#pragma GCC unroll 4
        for (int j = 0; j < RB; ++j) {
          const __m256d y = _mm256_loadu_pd(br[j] + k + 4 * part);
#pragma GCC unroll 2
          for (int i = 0; i < RA; ++i) {
            __m256d& acc = part % 2 == 0 ? acc0[i][j] : acc1[i][j];
            acc = _mm256_add_pd(acc, _mm256_mul_pd(x[i], y));
          }
        }
      }
    }
#pragma GCC unroll 2
    for (int i = 0; i < RA; ++i) {
#pragma GCC unroll 4
      for (int j = 0; j < RB; ++j) sum[i][j] = _mm256_add_pd(acc0[i][j], acc1[i][j]);
    }
  } else {
#pragma GCC unroll 2
    for (int i = 0; i < RA; ++i) {
#pragma GCC unroll 4
      for (int j = 0; j < RB; ++j) sum[i][j] = _mm256_setzero_pd();
    }
  }
  for (; depth - k >= 4; k += 4) {
    __m256d x[RA];
#pragma GCC unroll 2
    for (int i = 0; i < RA; ++i) x[i] = _mm256_loadu_pd(ar[i] + k);
#pragma GCC unroll 4
    for (int j = 0; j < RB; ++j) {
      const __m256d y = _mm256_loadu_pd(br[j] + k);
#pragma GCC unroll 2
      for (int i = 0; i < RA; ++i) sum[i][j] = _mm256_add_pd(sum[i][j], _mm256_mul_pd(x[i], y));
    }
  }
  const bool two = depth - k >= 2;
  const int64_t k_one = two ? k + 2 : k;
  const bool one = depth - k_one == 1;
  if constexpr (RA == 2 && RB <= 2) {
    FoldSquare<RB>(c, c_stride, ar, br, sum, k, two, one);
  } else {
    FoldRows<RA, RB>(c, c_stride, ar, br, sum, k, two, one);
  }
}

// Every tile of C, RA rows by RB columns, with the narrower tiles at the bottom and right edges.
template <int RA, int RB, bool kLong>
void DotTiles(const TileProduct& p) {
  double* const c = p.c;
  const int64_t c_stride = p.c_stride, rows = p.rows, cols = p.cols, depth = p.depth;
  const double* const a = p.a.data;
  const int64_t a_stride = p.a.row_step;
  const double* const b = p.b;
  const int64_t b_stride = p.b_stride;
  for (int64_t i0 = 0; i0 < rows; i0 += RA) {
    const bool full_rows = rows - i0 >= RA;
    const double* ai = a + i0 * a_stride;
    double* ci = c + i0 * c_stride;
    for (int64_t j0 = 0; j0 < cols; j0 += RB) {
      const int64_t rb = cols - j0 < RB ? cols - j0 : RB;
      const double* bj = b + j0 * b_stride;
      double* cij = ci + j0;
      // RA is 2: the last row of an odd count runs alone.
      switch (rb + (full_rows ? 0 : 4)) {
        case 4:
          if constexpr (RB == 4)
            DotTile<RA, 4, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        case 3:
          DotTile<RA, 3, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        case 2:
          DotTile<RA, 2, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        case 1:
          DotTile<RA, 1, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        case 8:
          if constexpr (RB == 4)
            DotTile<1, 4, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        case 7:
          DotTile<1, 3, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        case 6:
          DotTile<1, 2, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
        default:
          DotTile<1, 1, kLong>(cij, c_stride, ai, a_stride, bj, b_stride, depth);
          break;
      }
    }
  }
}

}  // namespace

void SubtractDotTiles(const TileProduct& p) {
  if (p.depth >= 16) {
    DotTiles<1, 4, true>(p);
  } else {
    DotTiles<2, 4, false>(p);
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
