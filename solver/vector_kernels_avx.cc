// The AVX bodies of the run kernels. Only the functions below are compiled for AVX (by the
// target pragma after the includes): everything else in the program, including any inline
// code from headers, stays baseline x86-64 so that the start-up processor check can run.
#include <immintrin.h>

#include <cstdint>

#include "solver/vector_kernels.h"

#include "foundation/avx_target_begin.h"

namespace molt {
namespace {

// True when the low five address bits are zero.
inline bool Aligned32(const double* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

// p = c*p + s*q and q = c*q - s*p for four elements, from the old values.
inline void Rotate4(double* p, double* q, __m256d c4, __m256d s4) {
  // Both rows are loaded before either store, so the new q is computed from the old p.
  __m256d x = _mm256_loadu_pd(p);
  __m256d y = _mm256_loadu_pd(q);
  _mm256_storeu_pd(p, _mm256_add_pd(_mm256_mul_pd(c4, x), _mm256_mul_pd(s4, y)));
  _mm256_storeu_pd(q, _mm256_sub_pd(_mm256_mul_pd(c4, y), _mm256_mul_pd(s4, x)));
}

}  // namespace

void ZeroF64(double* v, int64_t n) {
  if (n <= 0) return;
  // Doubles at 8-byte boundaries reach a 32-byte boundary after at most three scalar stores.
  if ((reinterpret_cast<uintptr_t>(v) & 7) == 0) {
    // The n > 0 test stops a run shorter than the peel: an address ending in 0x08 with n = 2 gets
    // two scalar stores and leaves n = 0.
    while (n > 0 && !Aligned32(v)) {
      *v++ = 0.0;
      --n;
    }
  }
  const __m256d z = _mm256_setzero_pd();
  // Checked again because a pointer that is not 8-byte aligned was not peeled and takes the
  // unaligned stores.
  if (Aligned32(v)) {
    for (; n >= 16; v += 16, n -= 16) {
      _mm256_store_pd(v, z);
      _mm256_store_pd(v + 4, z);
      _mm256_store_pd(v + 8, z);
      _mm256_store_pd(v + 12, z);
    }
    for (; n >= 4; v += 4, n -= 4) _mm256_store_pd(v, z);
  } else {
    for (; n >= 16; v += 16, n -= 16) {
      _mm256_storeu_pd(v, z);
      _mm256_storeu_pd(v + 4, z);
      _mm256_storeu_pd(v + 8, z);
      _mm256_storeu_pd(v + 12, z);
    }
    for (; n >= 4; v += 4, n -= 4) _mm256_storeu_pd(v, z);
  }
  // The remaining pair and single stores are unaligned, since the position after the 4-blocks is
  // only 32-byte aligned on the aligned path.
  if (n >= 2) {
    _mm_storeu_pd(v, _mm_setzero_pd());
    v += 2;
    n -= 2;
  }
  if (n > 0) *v = 0.0;
}

void ZeroF64Stream(double* v, int64_t n) {
  if (n <= 0) return;
  if (!Aligned32(v)) {
    ZeroF64(v, n);  // non-temporal stores would fault on an unaligned address
    return;
  }
  const __m256d z = _mm256_setzero_pd();
  // Every step advances by 16 or 4 doubles, so each block stays 32-byte aligned, and the 16-byte
  // _mm_stream_pd for the pair lands on a 32-byte boundary too.
  for (; n >= 16; v += 16, n -= 16) {
    _mm256_stream_pd(v, z);
    _mm256_stream_pd(v + 4, z);
    _mm256_stream_pd(v + 8, z);
    _mm256_stream_pd(v + 12, z);
  }
  for (; n >= 4; v += 4, n -= 4) _mm256_stream_pd(v, z);
  if (n >= 2) {
    _mm_stream_pd(v, _mm_setzero_pd());
    v += 2;
    n -= 2;
  }
  // The single last element is an ordinary store.
  if (n > 0) *v = 0.0;
  // Streaming stores are weakly ordered; the fence orders them before any later store.
  _mm_sfence();
}

// There is no explicit n <= 0 test: each loop and tail needs n of at least 16, 4, 2 or 1, so a
// non-positive count skips them all.
void AddF64(double* dst, const double* src, int64_t n) {
  for (; n >= 16; dst += 16, src += 16, n -= 16) {
    // All four sums of a block are computed before any of them is stored.
    __m256d a0 = _mm256_add_pd(_mm256_loadu_pd(dst), _mm256_loadu_pd(src));
    __m256d a1 = _mm256_add_pd(_mm256_loadu_pd(dst + 4), _mm256_loadu_pd(src + 4));
    __m256d a2 = _mm256_add_pd(_mm256_loadu_pd(dst + 8), _mm256_loadu_pd(src + 8));
    __m256d a3 = _mm256_add_pd(_mm256_loadu_pd(dst + 12), _mm256_loadu_pd(src + 12));
    _mm256_storeu_pd(dst, a0);
    _mm256_storeu_pd(dst + 4, a1);
    _mm256_storeu_pd(dst + 8, a2);
    _mm256_storeu_pd(dst + 12, a3);
  }
  for (; n >= 4; dst += 4, src += 4, n -= 4)
    _mm256_storeu_pd(dst, _mm256_add_pd(_mm256_loadu_pd(dst), _mm256_loadu_pd(src)));
  if (n >= 2) {
    _mm_storeu_pd(dst, _mm_add_pd(_mm_loadu_pd(dst), _mm_loadu_pd(src)));
    dst += 2;
    src += 2;
    n -= 2;
  }
  if (n > 0) *dst += *src;
}

// Same block structure as AddF64, always computing dst - src.
void SubF64(double* dst, const double* src, int64_t n) {
  for (; n >= 16; dst += 16, src += 16, n -= 16) {
    __m256d a0 = _mm256_sub_pd(_mm256_loadu_pd(dst), _mm256_loadu_pd(src));
    __m256d a1 = _mm256_sub_pd(_mm256_loadu_pd(dst + 4), _mm256_loadu_pd(src + 4));
    __m256d a2 = _mm256_sub_pd(_mm256_loadu_pd(dst + 8), _mm256_loadu_pd(src + 8));
    __m256d a3 = _mm256_sub_pd(_mm256_loadu_pd(dst + 12), _mm256_loadu_pd(src + 12));
    _mm256_storeu_pd(dst, a0);
    _mm256_storeu_pd(dst + 4, a1);
    _mm256_storeu_pd(dst + 8, a2);
    _mm256_storeu_pd(dst + 12, a3);
  }
  for (; n >= 4; dst += 4, src += 4, n -= 4)
    _mm256_storeu_pd(dst, _mm256_sub_pd(_mm256_loadu_pd(dst), _mm256_loadu_pd(src)));
  if (n >= 2) {
    _mm_storeu_pd(dst, _mm_sub_pd(_mm_loadu_pd(dst), _mm_loadu_pd(src)));
    dst += 2;
    src += 2;
    n -= 2;
  }
  if (n > 0) *dst -= *src;
}

void ScaleF64(double* v, double a, int64_t n) {
  // The broadcast is reused: its low half supplies a to the pair step.
  const __m256d a4 = _mm256_set1_pd(a);
  for (; n >= 16; v += 16, n -= 16) {
    __m256d x0 = _mm256_mul_pd(_mm256_loadu_pd(v), a4);
    __m256d x1 = _mm256_mul_pd(_mm256_loadu_pd(v + 4), a4);
    __m256d x2 = _mm256_mul_pd(_mm256_loadu_pd(v + 8), a4);
    __m256d x3 = _mm256_mul_pd(_mm256_loadu_pd(v + 12), a4);
    _mm256_storeu_pd(v, x0);
    _mm256_storeu_pd(v + 4, x1);
    _mm256_storeu_pd(v + 8, x2);
    _mm256_storeu_pd(v + 12, x3);
  }
  for (; n >= 4; v += 4, n -= 4) _mm256_storeu_pd(v, _mm256_mul_pd(_mm256_loadu_pd(v), a4));
  if (n >= 2) {
    _mm_storeu_pd(v, _mm_mul_pd(_mm_loadu_pd(v), _mm256_castpd256_pd128(a4)));
    v += 2;
    n -= 2;
  }
  if (n > 0) *v *= a;
}

void AxpyF64(double* dst, double a, const double* src, int64_t n) {
  const __m256d a4 = _mm256_set1_pd(a);
  for (; n >= 16; dst += 16, src += 16, n -= 16) {
    // The product is rounded before the add, with no fused multiply-add, so each element equals
    // dst + a * src exactly.
    __m256d p0 = _mm256_mul_pd(a4, _mm256_loadu_pd(src));
    __m256d p1 = _mm256_mul_pd(a4, _mm256_loadu_pd(src + 4));
    __m256d p2 = _mm256_mul_pd(a4, _mm256_loadu_pd(src + 8));
    __m256d p3 = _mm256_mul_pd(a4, _mm256_loadu_pd(src + 12));
    _mm256_storeu_pd(dst, _mm256_add_pd(_mm256_loadu_pd(dst), p0));
    _mm256_storeu_pd(dst + 4, _mm256_add_pd(_mm256_loadu_pd(dst + 4), p1));
    _mm256_storeu_pd(dst + 8, _mm256_add_pd(_mm256_loadu_pd(dst + 8), p2));
    _mm256_storeu_pd(dst + 12, _mm256_add_pd(_mm256_loadu_pd(dst + 12), p3));
  }
  for (; n >= 4; dst += 4, src += 4, n -= 4) {
    __m256d p = _mm256_mul_pd(a4, _mm256_loadu_pd(src));
    _mm256_storeu_pd(dst, _mm256_add_pd(_mm256_loadu_pd(dst), p));
  }
  if (n >= 2) {
    __m128d p = _mm_mul_pd(_mm256_castpd256_pd128(a4), _mm_loadu_pd(src));
    _mm_storeu_pd(dst, _mm_add_pd(_mm_loadu_pd(dst), p));
    dst += 2;
    src += 2;
    n -= 2;
  }
  if (n > 0) *dst += a * *src;
}

double DotF64(const double* x, const double* y, int64_t n) {
  if (n <= 0) return 0.0;
  // Starts at zero, so a run shorter than 16 goes straight to the 4-blocks.
  __m256d sum = _mm256_setzero_pd();
  if (n >= 16) {
    __m256d acc0 = _mm256_setzero_pd();
    __m256d acc1 = _mm256_setzero_pd();
    for (; n >= 16; x += 16, y += 16, n -= 16) {
      acc0 = _mm256_add_pd(acc0, _mm256_mul_pd(_mm256_loadu_pd(x), _mm256_loadu_pd(y)));
      acc1 = _mm256_add_pd(acc1, _mm256_mul_pd(_mm256_loadu_pd(x + 4), _mm256_loadu_pd(y + 4)));
      acc0 = _mm256_add_pd(acc0, _mm256_mul_pd(_mm256_loadu_pd(x + 8), _mm256_loadu_pd(y + 8)));
      acc1 = _mm256_add_pd(acc1, _mm256_mul_pd(_mm256_loadu_pd(x + 12), _mm256_loadu_pd(y + 12)));
    }
    // Lane-wise acc0 + acc1; further 4-blocks then add into these same lanes.
    sum = _mm256_add_pd(acc0, acc1);
  }
  for (; n >= 4; x += 4, y += 4, n -= 4)
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(x), _mm256_loadu_pd(y)));
  __m128d lo = _mm256_castpd256_pd128(sum);    // lanes 0, 1
  __m128d hi = _mm256_extractf128_pd(sum, 1);  // lanes 2, 3
  if (n >= 2) {
    // The pair goes only into lanes 0 and 1; lanes 2 and 3 keep the 4-block sums.
    lo = _mm_add_pd(lo, _mm_mul_pd(_mm_loadu_pd(x), _mm_loadu_pd(y)));
    x += 2;
    y += 2;
    n -= 2;
  }
  // (lane 2 + lane 0) + (lane 3 + lane 1)
  __m128d pair = _mm_add_pd(hi, lo);
  // unpackhi moves the pair's upper lane down, so add_sd gives (lane 2 + lane 0) + (lane 3 + lane
  // 1). For n = 3 there are no blocks: the fold gives (0 + x0*y0) + (0 + x1*y1), and x2*y2 is
  // added after it.
  double result = _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair)));
  if (n > 0) result += *x * *y;
  return result;
}

// The count is an int here, unlike the other kernels, which take int64_t.
void RotateF64(double* p, double* q, double c, double s, int n) {
  const __m256d c4 = _mm256_set1_pd(c);
  const __m256d s4 = _mm256_set1_pd(s);
  for (; n >= 16; p += 16, q += 16, n -= 16) {
    Rotate4(p, q, c4, s4);
    Rotate4(p + 4, q + 4, c4, s4);
    Rotate4(p + 8, q + 8, c4, s4);
    Rotate4(p + 12, q + 12, c4, s4);
  }
  for (; n >= 4; p += 4, q += 4, n -= 4) Rotate4(p, q, c4, s4);
  if (n >= 2) {
    __m128d c2 = _mm256_castpd256_pd128(c4);
    __m128d s2 = _mm256_castpd256_pd128(s4);
    __m128d x = _mm_loadu_pd(p);
    __m128d y = _mm_loadu_pd(q);
    _mm_storeu_pd(p, _mm_add_pd(_mm_mul_pd(c2, x), _mm_mul_pd(s2, y)));
    _mm_storeu_pd(q, _mm_sub_pd(_mm_mul_pd(c2, y), _mm_mul_pd(s2, x)));
    p += 2;
    q += 2;
    n -= 2;
  }
  // Both values are copied first, so the second formula uses the old p.
  if (n > 0) {
    double x = *p, y = *q;
    *p = c * x + s * y;
    *q = c * y - s * x;
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
