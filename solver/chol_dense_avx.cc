// The dense steps of the blocked Cholesky factorisation (solver/chol_blocked.h), with their
// updates in AVX: the factorisation of one diagonal block, and the triangular solve of a
// transposed panel below it.
//
// It is the right-looking column-by-column factorisation: column i takes its pivot, scales the
// rows below by 1 / sqrt(pivot), and every element (k, j) with i < j <= k loses L_ki L_ji. Here
// the columns go in panels of four: within a panel the updates are made at once, and the
// elements right of the panel receive the panel's four updates together, one after the other in
// column order. Each element thus sees the same subtractions in the same order as column by
// column, so the bits are those of the plain method, with a quarter of the passes over the
// block.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "foundation/avx_target_begin.h"
#include "solver/chol_blocked.h"

namespace molt {
namespace {

// a[j] -= l[c] * t[c * t_stride + j] for c = 0 .. W-1 in order, for j = begin .. end - 1.
template <int W>
__attribute__((always_inline)) inline void SubtractRow(double* a, const double* l, const double* t,
                                                       int64_t t_stride, int begin, int end) {
  __m256d s[W];
  for (int c = 0; c < W; ++c) s[c] = _mm256_set1_pd(l[c]);
  int j = begin;
  for (; j + 4 <= end; j += 4) {
    __m256d v = _mm256_loadu_pd(a + j);
    for (int c = 0; c < W; ++c)
      v = _mm256_sub_pd(v, _mm256_mul_pd(s[c], _mm256_loadu_pd(t + c * t_stride + j)));
    _mm256_storeu_pd(a + j, v);
  }
  for (; j < end; ++j) {
    double v = a[j];
    for (int c = 0; c < W; ++c) v = v - l[c] * t[c * t_stride + j];
    a[j] = v;
  }
}

// The rows below the panel i0 .. i0 + W - 1: each row k loses its W updates on columns
// i0 + W .. k.
template <int W>
void UpdateTrailing(double* a, int64_t stride, const double* t, int n, int i0) {
  for (int k = i0 + W; k < n; ++k) {
    double* ak = a + k * stride;
    SubtractRow<W>(ak, ak + i0, t, n, i0 + W, k + 1);
  }
}

}  // namespace

int CholFactorDense(double* a, int64_t stride, int n, double* scratch) {
  for (int i0 = 0; i0 < n; i0 += kCholDensePanel) {
    const int w = n - i0 < kCholDensePanel ? n - i0 : kCholDensePanel;
    // t: row c holds the multipliers L_j,(i0 + c) of panel column c for every row j.
    double* t = scratch;
    for (int c = 0; c < w; ++c) {
      const int i = i0 + c;
      double* ai = a + i * stride;
      const double p = ai[i];
      if (p <= 0) return i;  // a NaN passes and propagates
      const double d = std::sqrt(p);
      ai[i] = d;
      const double r = 1.0 / d;
      for (int k = i + 1; k < n; ++k) {
        double* ak = a + k * stride;
        const double l = ak[i] * r;
        ak[i] = l;
        t[c * n + k] = l;
        // Inside the panel at once: columns i + 1 .. min(k, the panel's last).
        const int last = k < i0 + w - 1 ? k : i0 + w - 1;
        for (int j = i + 1; j <= last; ++j) ak[j] = ak[j] - l * t[c * n + j];
      }
    }
    switch (w) {
      case 4:
        UpdateTrailing<4>(a, stride, t, n, i0);
        break;
      case 3:
        UpdateTrailing<3>(a, stride, t, n, i0);
        break;
      case 2:
        UpdateTrailing<2>(a, stride, t, n, i0);
        break;
      default:
        UpdateTrailing<1>(a, stride, t, n, i0);
        break;
    }
  }
  return n;
}

void CholSolvePanelTransposed(double* t, int64_t t_stride, int n, int cols, const double* l,
                              int64_t l_stride, const double* rinv) {
  for (int j0 = 0; j0 < n; j0 += kCholDensePanel) {
    const int w = n - j0 < kCholDensePanel ? n - j0 : kCholDensePanel;
    for (int q = 0; q < w; ++q) {
      const int j = j0 + q;
      double* tj = t + j * t_stride;
      const double r = rinv[j];
      for (int k = 0; k < cols; ++k) tj[k] = tj[k] * r;
      for (int c = j + 1; c < j0 + w; ++c)
        SubtractRow<1>(t + c * t_stride, l + c * l_stride + j, tj, 0, 0, cols);
    }
    for (int c = j0 + w; c < n; ++c) {
      double* tc = t + c * t_stride;
      const double* lc = l + c * l_stride + j0;
      const double* tg = t + j0 * t_stride;
      switch (w) {
        case 4:
          SubtractRow<4>(tc, lc, tg, t_stride, 0, cols);
          break;
        case 3:
          SubtractRow<3>(tc, lc, tg, t_stride, 0, cols);
          break;
        case 2:
          SubtractRow<2>(tc, lc, tg, t_stride, 0, cols);
          break;
        default:
          SubtractRow<1>(tc, lc, tg, t_stride, 0, cols);
          break;
      }
    }
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
