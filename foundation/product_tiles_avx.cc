// AVX bodies of the product tiles. Only the code after the target pragma is compiled for AVX;
// the includes come first so that no inline code of theirs is.
#include <immintrin.h>

#include <cstdint>

#include "foundation/product_tiles.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace molt {
namespace {

constexpr int64_t kTileRows = 4;
constexpr int64_t kTileCols = 8;

inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The lanes below count (clamped to 0..4) set.
inline __m256i LaneMask(int64_t count) {
  alignas(32) static const int64_t kTable[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTable + 4 - Clamp(count, 0, 4)));
}

// The first count (clamped to 0..4) elements at p, zeros after them; only those elements are
// read. Built from scalar and pair loads: masked moves are slow to store on some processors.
inline __m256d LoadPartial(const double* p, int64_t count) {
  switch (count) {
    case 1:
      return _mm256_zextpd128_pd256(_mm_load_sd(p));
    case 2:
      return _mm256_zextpd128_pd256(_mm_loadu_pd(p));
    case 3:
      return _mm256_insertf128_pd(_mm256_zextpd128_pd256(_mm_loadu_pd(p)), _mm_load_sd(p + 2), 1);
    default:
      return count >= 4 ? _mm256_loadu_pd(p) : _mm256_setzero_pd();
  }
}

// Stores the first count (clamped to 0..4) lanes of v at p; nothing else is written.
inline void StorePartial(double* p, __m256d v, int64_t count) {
  switch (count) {
    case 1:
      _mm_store_sd(p, _mm256_castpd256_pd128(v));
      break;
    case 2:
      _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
      break;
    case 3:
      _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
      _mm_store_sd(p + 2, _mm256_extractf128_pd(v, 1));
      break;
    default:
      if (count >= 4) _mm256_storeu_pd(p, v);
      break;
  }
}

// One tile of R rows and up to 8 columns, held in registers as kVecs 4-wide vectors per row.
// Every vector but the last is full; the last is full when kLastFull, else masked to width.
// row_widths, when given, limits the columns written in each row (the lower triangle).
template <TileMode kMode, int R, int kVecs, bool kLastFull>
void Tile(double* c, int64_t c_stride, int64_t width, TileOperand a, const double* b,
          int64_t b_stride, int64_t depth, const int64_t* row_widths) {
  const int last = kVecs - 1;
  const int64_t tail = kLastFull ? 4 : width - 4 * last;  // columns in the last vector
  __m256d acc[R][kVecs];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) {
      if (kMode == TileMode::kAccumulate) {
        acc[r][v] = LoadPartial(c + r * c_stride + 4 * v, v < last ? 4 : tail);
      } else {
        acc[r][v] = _mm256_setzero_pd();
      }
    }
  }
  const double* ak = a.data;
  for (int64_t k = 0; k < depth; ++k, b += b_stride, ak += a.k_step) {
    __m256d bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) bv[v] = LoadPartial(b + 4 * v, v < last ? 4 : tail);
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
    double* cr = c + r * c_stride;
    const int64_t row_width = row_widths ? row_widths[r] : width;
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) {
      const int64_t count = row_width - 4 * v;
      if (kMode == TileMode::kSubtract) {
        acc[r][v] = _mm256_sub_pd(LoadPartial(cr + 4 * v, count), acc[r][v]);
      }
      StorePartial(cr + 4 * v, acc[r][v], count);
    }
  }
}

template <TileMode kMode, int kVecs, bool kLastFull>
void TileRowsOf(int64_t rows, double* c, int64_t c_stride, int64_t width, TileOperand a,
                const double* b, int64_t b_stride, int64_t depth, const int64_t* row_widths) {
  switch (rows) {
    case 4:
      return Tile<kMode, 4, kVecs, kLastFull>(c, c_stride, width, a, b, b_stride, depth,
                                              row_widths);
    case 3:
      return Tile<kMode, 3, kVecs, kLastFull>(c, c_stride, width, a, b, b_stride, depth,
                                              row_widths);
    case 2:
      return Tile<kMode, 2, kVecs, kLastFull>(c, c_stride, width, a, b, b_stride, depth,
                                              row_widths);
    default:
      return Tile<kMode, 1, kVecs, kLastFull>(c, c_stride, width, a, b, b_stride, depth,
                                              row_widths);
  }
}

// Picks the register shape by the tile's width: 8, 5-7, 4 or 1-3 columns.
template <TileMode kMode>
void TileRows(int64_t rows, double* c, int64_t c_stride, int64_t width, TileOperand a,
              const double* b, int64_t b_stride, int64_t depth, const int64_t* row_widths) {
  if (width == 8) {
    TileRowsOf<kMode, 2, true>(rows, c, c_stride, width, a, b, b_stride, depth, row_widths);
  } else if (width > 4) {
    TileRowsOf<kMode, 2, false>(rows, c, c_stride, width, a, b, b_stride, depth, row_widths);
  } else if (width == 4) {
    TileRowsOf<kMode, 1, true>(rows, c, c_stride, width, a, b, b_stride, depth, row_widths);
  } else {
    TileRowsOf<kMode, 1, false>(rows, c, c_stride, width, a, b, b_stride, depth, row_widths);
  }
}

}  // namespace

void ProductTiles(TileMode mode, double* c, int64_t c_stride, int64_t rows, int64_t cols,
                  TileOperand a, const double* b, int64_t b_stride, int64_t depth, bool lower,
                  int64_t diagonal) {
  // Column panels outside, row groups inside: the panel of B (depth x 8) stays in cache while
  // every row group uses it.
  for (int64_t j0 = 0; j0 < cols; j0 += kTileCols) {
    const int64_t width = cols - j0 < kTileCols ? cols - j0 : kTileCols;
    for (int64_t i0 = 0; i0 < rows; i0 += kTileRows) {
      const int64_t r = rows - i0 < kTileRows ? rows - i0 : kTileRows;
      int64_t row_widths[kTileRows];
      const int64_t* limits = nullptr;
      if (lower) {
        // Row i0 + q may write tile columns jj with j0 + jj <= i0 + q + diagonal.
        const int64_t first = i0 + diagonal - j0 + 1;  // columns allowed in row i0
        if (first + r - 1 <= 0) continue;              // the whole tile is above
        if (first < width) {
          for (int64_t q = 0; q < r; ++q) row_widths[q] = Clamp(first + q, 0, width);
          limits = row_widths;
        }
      }
      double* ct = c + i0 * c_stride + j0;
      const TileOperand at{a.data + i0 * a.row_step, a.row_step, a.k_step};
      switch (mode) {
        case TileMode::kStore:
          TileRows<TileMode::kStore>(r, ct, c_stride, width, at, b + j0, b_stride, depth, limits);
          break;
        case TileMode::kSubtract:
          TileRows<TileMode::kSubtract>(r, ct, c_stride, width, at, b + j0, b_stride, depth,
                                        limits);
          break;
        case TileMode::kAccumulate:
          TileRows<TileMode::kAccumulate>(r, ct, c_stride, width, at, b + j0, b_stride, depth,
                                          limits);
          break;
      }
    }
  }
}

namespace {

// R rows of the product with the upper triangle, for the columns j0 .. j0 + width - 1 held in
// kVecs vectors (the last one full when kLastFull). Rows k <= j0 of B reach every column of the
// tile; the rows after reach only the columns l >= k.
template <int R, int kVecs, bool kLastFull>
void UpperTile(double* c, int64_t c_stride, TileOperand a, const double* b, int64_t b_stride,
               int64_t j0, int64_t width) {
  const int last = kVecs - 1;
  const int64_t tail = kLastFull ? 4 : width - 4 * last;
  __m256d acc[R][kVecs];
  // The first product is stored as it is, not added to zero.
  {
    __m256d bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) bv[v] = LoadPartial(b + j0 + 4 * v, v < last ? 4 : tail);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const __m256d av = _mm256_broadcast_sd(a.data + r * a.row_step);
#pragma GCC unroll 2
      for (int v = 0; v < kVecs; ++v) acc[r][v] = _mm256_mul_pd(av, bv[v]);
    }
  }
  const int64_t last_k = j0 + width - 1;  // no column of the tile takes rows of B beyond
  const int64_t full_rows = j0 < last_k ? j0 : last_k;
  for (int64_t k = 1; k <= full_rows; ++k) {
    const double* bk = b + k * b_stride + j0;
    const double* ak = a.data + k * a.k_step;
    __m256d bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) bv[v] = LoadPartial(bk + 4 * v, v < last ? 4 : tail);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const __m256d av = _mm256_broadcast_sd(ak + r * a.row_step);
#pragma GCC unroll 2
      for (int v = 0; v < kVecs; ++v) {
        acc[r][v] = _mm256_add_pd(acc[r][v], _mm256_mul_pd(av, bv[v]));
      }
    }
  }
  const __m256d columns[2] = {_mm256_setr_pd(j0, j0 + 1, j0 + 2, j0 + 3),
                              _mm256_setr_pd(j0 + 4, j0 + 5, j0 + 6, j0 + 7)};
  for (int64_t k = full_rows + 1 < 1 ? 1 : full_rows + 1; k <= last_k; ++k) {
    // Only columns l >= k take row k, and only they are read (B's upper triangle).
    const double* bk = b + k * b_stride + j0;
    const double* ak = a.data + k * a.k_step;
    const __m256d kv = _mm256_set1_pd(static_cast<double>(k));
    __m256d take[kVecs], bv[kVecs];
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) {
      take[v] = _mm256_and_pd(_mm256_cmp_pd(columns[v], kv, _CMP_GE_OQ),
                              _mm256_castsi256_pd(LaneMask(v < last ? 4 : tail)));
      bv[v] = _mm256_maskload_pd(bk + 4 * v, _mm256_castpd_si256(take[v]));
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const __m256d av = _mm256_broadcast_sd(ak + r * a.row_step);
#pragma GCC unroll 2
      for (int v = 0; v < kVecs; ++v) {
        const __m256d sum = _mm256_add_pd(acc[r][v], _mm256_mul_pd(av, bv[v]));
        acc[r][v] = _mm256_blendv_pd(acc[r][v], sum, take[v]);
      }
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
    double* cr = c + r * c_stride + j0;
#pragma GCC unroll 2
    for (int v = 0; v < kVecs; ++v) StorePartial(cr + 4 * v, acc[r][v], v < last ? 4 : tail);
  }
}

template <int kVecs, bool kLastFull>
void UpperTileRows(int64_t rows, double* c, int64_t c_stride, TileOperand a, const double* b,
                   int64_t b_stride, int64_t j0, int64_t width) {
  switch (rows) {
    case 4:
      return UpperTile<4, kVecs, kLastFull>(c, c_stride, a, b, b_stride, j0, width);
    case 3:
      return UpperTile<3, kVecs, kLastFull>(c, c_stride, a, b, b_stride, j0, width);
    case 2:
      return UpperTile<2, kVecs, kLastFull>(c, c_stride, a, b, b_stride, j0, width);
    default:
      return UpperTile<1, kVecs, kLastFull>(c, c_stride, a, b, b_stride, j0, width);
  }
}

}  // namespace

void ProductUpperTiles(double* c, int64_t c_stride, int64_t rows, TileOperand a, const double* b,
                       int64_t b_stride, int64_t depth) {
  for (int64_t j0 = 0; j0 < depth; j0 += kTileCols) {
    const int64_t width = depth - j0 < kTileCols ? depth - j0 : kTileCols;
    for (int64_t i0 = 0; i0 < rows; i0 += kTileRows) {
      double* ct = c + i0 * c_stride;
      const TileOperand at{a.data + i0 * a.row_step, a.row_step, a.k_step};
      const int64_t r = rows - i0 < kTileRows ? rows - i0 : kTileRows;
      if (width == 8) {
        UpperTileRows<2, true>(r, ct, c_stride, at, b, b_stride, j0, width);
      } else if (width > 4) {
        UpperTileRows<2, false>(r, ct, c_stride, at, b, b_stride, j0, width);
      } else if (width == 4) {
        UpperTileRows<1, true>(r, ct, c_stride, at, b, b_stride, j0, width);
      } else {
        UpperTileRows<1, false>(r, ct, c_stride, at, b, b_stride, j0, width);
      }
    }
  }
}

void SubtractDotTiles(double* c, int64_t c_stride, int64_t rows, int64_t cols, const double* a,
                      int64_t a_stride, const double* b, int64_t b_stride, int64_t depth) {
  for (int64_t i = 0; i < rows; ++i) {
    const double* ai = a + i * a_stride;
    double* ci = c + i * c_stride;
    for (int64_t j0 = 0; j0 < cols; j0 += 4) {
      const int64_t count = cols - j0 < 4 ? cols - j0 : 4;
      // Four dots at once, each in DotF64's order; missing rows repeat the last one and are
      // not stored.
      const double* bj[4];
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) bj[q] = b + (j0 + (q < count ? q : count - 1)) * b_stride;
      __m256d sum[4];
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) sum[q] = _mm256_setzero_pd();
      int64_t k = 0;
      if (depth >= 16) {
        __m256d acc0[4], acc1[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) acc0[q] = acc1[q] = _mm256_setzero_pd();
        for (; depth - k >= 16; k += 16) {
#pragma GCC unroll 4
          for (int part = 0; part < 4; ++part) {
            const __m256d x = _mm256_loadu_pd(ai + k + 4 * part);
            __m256d* acc = part % 2 == 0 ? acc0 : acc1;
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) {
              acc[q] =
                  _mm256_add_pd(acc[q], _mm256_mul_pd(x, _mm256_loadu_pd(bj[q] + k + 4 * part)));
            }
          }
        }
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) sum[q] = _mm256_add_pd(acc0[q], acc1[q]);
      }
      for (; depth - k >= 4; k += 4) {
        const __m256d x = _mm256_loadu_pd(ai + k);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
          sum[q] = _mm256_add_pd(sum[q], _mm256_mul_pd(x, _mm256_loadu_pd(bj[q] + k)));
        }
      }
      __m128d pair[4];
      const bool two = depth - k >= 2;
      const __m128d x2 = two ? _mm_loadu_pd(ai + k) : _mm_setzero_pd();
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) {
        __m128d lo = _mm256_castpd256_pd128(sum[q]);
        if (two) lo = _mm_add_pd(lo, _mm_mul_pd(x2, _mm_loadu_pd(bj[q] + k)));
        pair[q] = _mm_add_pd(_mm256_extractf128_pd(sum[q], 1), lo);  // (l2 + l0, l3 + l1)
      }
      if (two) k += 2;
      // hadd of (p0, p2) and (p1, p3) gives the four folds in order.
      __m256d dots =
          _mm256_hadd_pd(_mm256_insertf128_pd(_mm256_castpd128_pd256(pair[0]), pair[2], 1),
                         _mm256_insertf128_pd(_mm256_castpd128_pd256(pair[1]), pair[3], 1));
      if (depth - k == 1) {
        const __m256d last = _mm256_setr_pd(bj[0][k], bj[1][k], bj[2][k], bj[3][k]);
        dots = _mm256_add_pd(dots, _mm256_mul_pd(_mm256_broadcast_sd(ai + k), last));
      }
      double* cj = ci + j0;
      StorePartial(cj, _mm256_sub_pd(LoadPartial(cj, count), dots), count);
    }
  }
}

}  // namespace molt

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
