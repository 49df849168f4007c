// The F16C bodies of the half conversions. The bulk rows first convert single values until the
// destination is aligned (32 bytes for floats, 16 for halves), then blocks of 32 values, then
// of 8, then the rest one by one. Float to half rounds to nearest even, as the instruction is
// told explicitly, whatever the current rounding mode.
#include "imaging/buffers/half_convert_f16c.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx,f16c"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx,f16c")
#endif

#include "imaging/buffers/pixel_kernels_inl.h"

namespace molt {

namespace {
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

inline bool Aligned(const void* p, uintptr_t bytes) {
  return (reinterpret_cast<uintptr_t>(p) & (bytes - 1)) == 0;
}

inline uint8_t Round1(float v, float scale) {
  return static_cast<uint8_t>(RoundClamped(v, scale, 255.0f));
}
inline __m128i Round8To8(__m256 v, __m256 scale) {
  return PackToBytes(RoundClamped8(v, scale, _mm256_set1_ps(255.0f)));
}
inline __m256 Load8Halves(const uint16_t* src) {
  return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
}
}  // namespace

float HalfToFloatF16c(uint16_t h) { return _cvtsh_ss(h); }

uint16_t FloatToHalfF16c(float f) { return _cvtss_sh(f, kNearest); }

void HalfToFloatRowF16c(const uint16_t* src, float* dst, int32_t n) {
  int32_t i = 0;
  for (; i < n && !Aligned(dst + i, 32); ++i) dst[i] = _cvtsh_ss(src[i]);
  for (; i + 32 <= n; i += 32) {
    for (int k = 0; k < 32; k += 8) {
      __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k));
      _mm256_store_ps(dst + i + k, _mm256_cvtph_ps(h));
    }
  }
  for (; i + 8 <= n; i += 8) {
    __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm256_store_ps(dst + i, _mm256_cvtph_ps(h));
  }
  for (; i < n; ++i) dst[i] = _cvtsh_ss(src[i]);
}

void FloatToHalfRowF16c(const float* src, uint16_t* dst, int32_t n) {
  int32_t i = 0;
  for (; i < n && !Aligned(dst + i, 16); ++i) dst[i] = _cvtss_sh(src[i], kNearest);
  for (; i + 32 <= n; i += 32) {
    for (int k = 0; k < 32; k += 8) {
      __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(src + i + k), kNearest);
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + k), h);
    }
  }
  for (; i + 8 <= n; i += 8) {
    __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(src + i), kNearest);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), h);
  }
  for (; i < n; ++i) dst[i] = _cvtss_sh(src[i], kNearest);
}

void HalfToFloatStridedF16c(const uint16_t* src, int32_t src_step, float* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = _cvtsh_ss(src[static_cast<int64_t>(i) * src_step]);
}

void HalfRgbToBgr8F16c(const uint16_t* src, uint8_t* dst, int32_t n, float scale) {
  // Eight pixels per step: 24 results in R, G, B order, stored as B, G, R.
  const __m256 vs = _mm256_set1_ps(scale);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint16_t* s = src + 3 * i;
    __m128i a =
        _mm_unpacklo_epi64(Round8To8(Load8Halves(s), vs), Round8To8(Load8Halves(s + 8), vs));
    __m128i c = Round8To8(Load8Halves(s + 16), vs);
    StoreBgrFromRgb24(a, c, dst + 3 * i);
  }
  for (; i < n; ++i) {
    dst[3 * i] = Round1(_cvtsh_ss(src[3 * i + 2]), scale);
    dst[3 * i + 1] = Round1(_cvtsh_ss(src[3 * i + 1]), scale);
    dst[3 * i + 2] = Round1(_cvtsh_ss(src[3 * i]), scale);
  }
}

void HalfToU8F16c(const uint16_t* src, uint8_t* dst, int32_t n, float scale) {
  const __m256 vs = _mm256_set1_ps(scale);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i lo = Round8To8(Load8Halves(src + i), vs);
    __m128i hi = Round8To8(Load8Halves(src + i + 8), vs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi64(lo, hi));
  }
  for (; i < n; ++i) dst[i] = Round1(_cvtsh_ss(src[i]), scale);
}

}  // namespace molt

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
