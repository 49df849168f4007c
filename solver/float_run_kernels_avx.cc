// The AVX bodies of the single-precision run kernels, the filter tap, the two-colour rows and
// the point bounds (solver/float_kernels.h). Only the functions after the target pragma are
// compiled for AVX; the scalar twins in float_kernels_scalar.cc give the same bits.
#include <immintrin.h>

#include <cstdint>

#include "foundation/avx_target_begin.h"
#include "solver/float_kernels.h"

namespace molt {
namespace {

// Two floats through the low half of a vector register.
inline __m128 LoadPair(const float* p) {
  return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
}
inline void StorePair(float* p, __m128 v) {
  _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
}

// Drives an elementwise kernel over n floats: blocks of 32 as four 8-wide steps, further 8-wide
// steps, one 4-wide step, a pair and a single element. Op gives Wide(i) (8 floats at i) and
// Narrow(i, width) (width 4, 2 or 1, in a 128-bit register).
template <class Op>
inline void Drive(Op& op, int32_t n) {
  int32_t i = 0;
  for (; n - i >= 32; i += 32) {
    op.Wide(i);
    op.Wide(i + 8);
    op.Wide(i + 16);
    op.Wide(i + 24);
  }
  for (; n - i >= 8; i += 8) op.Wide(i);
  if (n - i >= 4) {
    op.Narrow(i, 4);
    i += 4;
  }
  if (n - i >= 2) {
    op.Narrow(i, 2);
    i += 2;
  }
  if (n - i >= 1) op.Narrow(i, 1);
}

inline __m128 LoadN(const float* p, int width) {
  if (width == 4) return _mm_loadu_ps(p);
  if (width == 2) return LoadPair(p);
  return _mm_load_ss(p);
}

inline void StoreN(float* p, __m128 v, int width) {
  if (width == 4) {
    _mm_storeu_ps(p, v);
  } else if (width == 2) {
    StorePair(p, v);
  } else {
    _mm_store_ss(p, v);
  }
}

struct AxpyOp {
  float* dst;
  const float* src;
  __m256 a;
  void Wide(int32_t i) const {
    _mm256_storeu_ps(dst + i, _mm256_add_ps(_mm256_loadu_ps(dst + i),
                                            _mm256_mul_ps(a, _mm256_loadu_ps(src + i))));
  }
  void Narrow(int32_t i, int w) const {
    const __m128 p = _mm_mul_ps(_mm256_castps256_ps128(a), LoadN(src + i, w));
    StoreN(dst + i, _mm_add_ps(LoadN(dst + i, w), p), w);
  }
};

struct ScaleOp {
  float* dst;
  const float* src;
  __m256 a;
  void Wide(int32_t i) const {
    _mm256_storeu_ps(dst + i, _mm256_mul_ps(a, _mm256_loadu_ps(src + i)));
  }
  void Narrow(int32_t i, int w) const {
    StoreN(dst + i, _mm_mul_ps(_mm256_castps256_ps128(a), LoadN(src + i, w)), w);
  }
};

struct ScaleOffsetOp {
  float* v;
  __m256 a, b;
  void Wide(int32_t i) const {
    _mm256_storeu_ps(v + i, _mm256_add_ps(_mm256_mul_ps(a, _mm256_loadu_ps(v + i)), b));
  }
  void Narrow(int32_t i, int w) const {
    const __m128 x = _mm_mul_ps(_mm256_castps256_ps128(a), LoadN(v + i, w));
    StoreN(v + i, _mm_add_ps(x, _mm256_castps256_ps128(b)), w);
  }
};

// dst = (accumulate ? dst : 0) + a * (x + y).
template <bool kAccumulate>
struct SumOp {
  float* dst;
  const float* x;
  const float* y;
  __m256 a;
  void Wide(int32_t i) const {
    __m256 p = _mm256_mul_ps(a, _mm256_add_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    if (kAccumulate) p = _mm256_add_ps(_mm256_loadu_ps(dst + i), p);
    _mm256_storeu_ps(dst + i, p);
  }
  void Narrow(int32_t i, int w) const {
    __m128 p = _mm_mul_ps(_mm256_castps256_ps128(a), _mm_add_ps(LoadN(x + i, w), LoadN(y + i, w)));
    if (kAccumulate) p = _mm_add_ps(LoadN(dst + i, w), p);
    StoreN(dst + i, p, w);
  }
};

struct ClampOp {
  float* v;
  __m256 a;
  void Wide(int32_t i) const {
    const __m256 s = _mm256_add_ps(_mm256_loadu_ps(v + i), a);
    _mm256_storeu_ps(v + i,
                     _mm256_min_ps(_mm256_max_ps(s, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)));
  }
  void Narrow(int32_t i, int w) const {
    const __m128 s = _mm_add_ps(LoadN(v + i, w), _mm256_castps256_ps128(a));
    StoreN(v + i, _mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), _mm_set1_ps(1.0f)), w);
  }
};

// dst[3 i + c] += w * src[c] for the pixels first .. last - 1 (one source pixel for all).
void AddEdgePixel(float* dst, float w, const float* src, int64_t first, int64_t last) {
  const __m128 s = _mm_mul_ps(_mm_set1_ps(w), _mm_setr_ps(src[0], src[1], src[2], 0.0f));
  const float s0 = _mm_cvtss_f32(s);
  const float s1 = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1));
  const float s2 = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 2));
  for (int64_t i = first; i < last; ++i) {
    dst[3 * i] += s0;
    dst[3 * i + 1] += s1;
    dst[3 * i + 2] += s2;
  }
}

// The running minima and maxima of points of three coordinates in six registers of kWidth
// lanes each (two points' worth of blocks per step), so that every lane always meets the same
// coordinate; folded and finished as the scalar twin does.
template <typename T, typename V, int kWidth, V (*Load)(const T*), V (*Min)(V, V), V (*Max)(V, V),
          void (*Store)(T*, V), V (*Splat)(T)>
void Bounds3(const T* points, int32_t n, T start, double* out) {
  constexpr int kVectors = 6;
  constexpr int kLanes = kVectors * kWidth;
  constexpr int kPoints = kLanes / 3;
  V lo0 = Splat(start), lo1 = lo0, lo2 = lo0, lo3 = lo0, lo4 = lo0, lo5 = lo0;
  V hi0 = Splat(-start), hi1 = hi0, hi2 = hi0, hi3 = hi0, hi4 = hi0, hi5 = hi0;
  int32_t i = 0;
  for (; n - i >= kPoints; i += kPoints) {
    const T* p = points + 3 * static_cast<int64_t>(i);
    const V x0 = Load(p), x1 = Load(p + kWidth), x2 = Load(p + 2 * kWidth);
    const V x3 = Load(p + 3 * kWidth), x4 = Load(p + 4 * kWidth), x5 = Load(p + 5 * kWidth);
    lo0 = Min(x0, lo0), lo1 = Min(x1, lo1), lo2 = Min(x2, lo2);
    lo3 = Min(x3, lo3), lo4 = Min(x4, lo4), lo5 = Min(x5, lo5);
    hi0 = Max(x0, hi0), hi1 = Max(x1, hi1), hi2 = Max(x2, hi2);
    hi3 = Max(x3, hi3), hi4 = Max(x4, hi4), hi5 = Max(x5, hi5);
  }
  T lo[kLanes], hi[kLanes];
  const V los[kVectors] = {lo0, lo1, lo2, lo3, lo4, lo5};
  const V his[kVectors] = {hi0, hi1, hi2, hi3, hi4, hi5};
  for (int v = 0; v < kVectors; ++v) {
    Store(lo + v * kWidth, los[v]);
    Store(hi + v * kWidth, his[v]);
  }
  for (int c = 0; c < 3; ++c) {
    T a = lo[c], b = hi[c];
    for (int l = c + 3; l < kLanes; l += 3) {
      a = lo[l] < a ? lo[l] : a;
      b = hi[l] > b ? hi[l] : b;
    }
    for (int32_t k = i; k < n; ++k) {
      const T x = points[3 * static_cast<int64_t>(k) + c];
      a = x < a ? x : a;
      b = x > b ? x : b;
    }
    out[c] = static_cast<double>(a);
    out[c + 3] = static_cast<double>(b);
  }
}

inline __m256 LoadPs(const float* p) { return _mm256_loadu_ps(p); }
inline __m256 MinPs(__m256 a, __m256 b) { return _mm256_min_ps(a, b); }
inline __m256 MaxPs(__m256 a, __m256 b) { return _mm256_max_ps(a, b); }
inline void StorePs(float* p, __m256 v) { _mm256_storeu_ps(p, v); }
inline __m256 SplatPs(float x) { return _mm256_set1_ps(x); }
inline __m256d LoadPd(const double* p) { return _mm256_loadu_pd(p); }
inline __m256d MinPd(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
inline __m256d MaxPd(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
inline void StorePd(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
inline __m256d SplatPd(double x) { return _mm256_set1_pd(x); }

}  // namespace

void AxpyF32(float* dst, float a, const float* src, int32_t n) {
  AxpyOp op{dst, src, _mm256_set1_ps(a)};
  Drive(op, n);
}

void ScaleF32(float* dst, float a, const float* src, int32_t n) {
  ScaleOp op{dst, src, _mm256_set1_ps(a)};
  Drive(op, n);
}

void ScaleOffsetF32(float* v, float a, float b, int32_t n) {
  ScaleOffsetOp op{v, _mm256_set1_ps(a), _mm256_set1_ps(b)};
  Drive(op, n);
}

void AxpySumF32(float* dst, float a, const float* x, const float* y, int32_t n) {
  SumOp<true> op{dst, x, y, _mm256_set1_ps(a)};
  Drive(op, n);
}

void ScaleSumF32(float* dst, float a, const float* x, const float* y, int32_t n) {
  SumOp<false> op{dst, x, y, _mm256_set1_ps(a)};
  Drive(op, n);
}

void AddClampUnitF32(float* v, int32_t n, float a) {
  ClampOp op{v, _mm256_set1_ps(a)};
  Drive(op, n);
}

void AccumulateTapF32x3(float* dst, float w, const float* src, int32_t n, int32_t shift) {
  if (n <= 0) return;
  const int64_t count = n, s = shift;
  if (s == 0) {
    AxpyF32(dst, w, src, static_cast<int32_t>(3 * count));
  } else if (s > 0) {
    const int64_t edge = s < count ? s : count;  // pixels before the row's first source pixel
    AddEdgePixel(dst, w, src, 0, edge);
    if (s < count) AxpyF32(dst + 3 * s, w, src, static_cast<int32_t>(3 * (count - s)));
  } else {
    const int64_t edge = -s < count ? -s : count;  // pixels past the row's last source pixel
    if (count - edge > 0) AxpyF32(dst, w, src - 3 * s, static_cast<int32_t>(3 * (count - edge)));
    AddEdgePixel(dst, w, src + 3 * (count - 1), count - edge, count);
  }
}

void MakeTwoColourRows(uint32_t a, uint32_t b, float* r, float* g, float* bl) {
  float* rows[3] = {r, g, bl};
  for (int c = 0; c < 3; ++c) {
    const __m256 fa = _mm256_set1_ps(static_cast<float>((a >> (8 * c)) & 0xFF) / 255.0f);
    const __m256 fb = _mm256_set1_ps(static_cast<float>((b >> (8 * c)) & 0xFF) / 255.0f);
    for (int i = 0; i < 64; i += 16) {
      _mm256_storeu_ps(rows[c] + i, fa);
      _mm256_storeu_ps(rows[c] + i + 8, fb);
    }
  }
}

void BoundsF32x3(const float* points, int32_t n, double* out) {
  Bounds3<float, __m256, 8, LoadPs, MinPs, MaxPs, StorePs, SplatPs>(points, n, 1e20f, out);
}

void BoundsF64x3(const double* points, int32_t n, double* out) {
  Bounds3<double, __m256d, 4, LoadPd, MinPd, MaxPd, StorePd, SplatPd>(points, n, 1e20, out);
}

}  // namespace molt

#include "foundation/avx_target_end.h"
