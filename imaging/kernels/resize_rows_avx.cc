// The resizer's row kernels; see resize_rows.h. Four samples a pixel fit one 128-bit float
// vector, two pixels one 256-bit vector. Multiplies and adds stay separate (no fusing), so the
// scalar tails give the same results as the vector bodies.
#include <immintrin.h>

#include <cstdint>

#include "imaging/kernels/resize_rows.h"

// The row kernels below are built for AVX.
#include "foundation/avx_target_begin.h"

namespace molt {

namespace {

inline __m128 LoadPixel(const uint16_t* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(v));
}

}  // namespace

void ResizeRowHorizontal(const uint16_t* src, const int32_t* idx, const float* w, int32_t taps,
                         int32_t n, float* out) {
  if (taps == 4) {
    for (int32_t x = 0; x < n; ++x, idx += 4, w += 4) {
      __m128 sum = _mm_mul_ps(_mm_set1_ps(w[0]), LoadPixel(src + 4 * idx[0]));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[1]), LoadPixel(src + 4 * idx[1])));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[2]), LoadPixel(src + 4 * idx[2])));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[3]), LoadPixel(src + 4 * idx[3])));
      _mm_storeu_ps(out + 4 * x, sum);
    }
    return;
  }
  for (int32_t x = 0; x < n; ++x, idx += taps, w += taps) {
    __m128 sum = _mm_mul_ps(_mm_set1_ps(w[0]), LoadPixel(src + 4 * idx[0]));
    for (int32_t l = 1; l < taps; ++l)
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[l]), LoadPixel(src + 4 * idx[l])));
    _mm_storeu_ps(out + 4 * x, sum);
  }
}

void ResizeRowVertical(const float* const* rows, const float* w, int32_t taps, int32_t n,
                       uint16_t* out) {
  const int32_t samples = 4 * n;
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(65535.0f);
  int32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    __m256 sum = _mm256_mul_ps(_mm256_set1_ps(w[0]), _mm256_loadu_ps(rows[0] + i));
    for (int32_t k = 1; k < taps; ++k)
      sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(w[k]), _mm256_loadu_ps(rows[k] + i)));
    sum = _mm256_min_ps(_mm256_max_ps(sum, zero), top);
    const __m256i v = _mm256_cvtps_epi32(sum);  // nearest, ties to even
    const __m128i packed =
        _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extractf128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
  }
  for (; i < samples; ++i) {
    float sum = w[0] * rows[0][i];
    for (int32_t k = 1; k < taps; ++k) sum = sum + w[k] * rows[k][i];
    sum = sum < 0 ? 0 : (sum > 65535.0f ? 65535.0f : sum);
    out[i] = static_cast<uint16_t>(_mm_cvtss_si32(_mm_set_ss(sum)));
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
