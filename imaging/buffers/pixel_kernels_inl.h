// Pieces shared by the AVX and F16C kernel files (internal to them; they include it inside
// their target regions, so its functions are compiled for each file's instruction set and stay
// local to it): the float-to-integer rule and storing R, G, B bytes as B, G, R.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace molt {
namespace {

// Rule 4: t = v x scale clamped to [0, max] (NaN compares false and becomes 0), rounded to
// nearest with ties to even by the processor's conversion.
inline int32_t RoundClamped(float v, float scale, float max) {
  float t = v * scale;
  t = t > 0.0f ? t : 0.0f;
  t = t < max ? t : max;
  return _mm_cvtss_si32(_mm_set_ss(t));
}

// The same on eight values; MAXPS answers its second operand when the first is NaN.
inline __m256i RoundClamped8(__m256 v, __m256 scale, __m256 max) {
  __m256 t = _mm256_mul_ps(v, scale);
  t = _mm256_max_ps(t, _mm256_setzero_ps());
  t = _mm256_min_ps(t, max);
  return _mm256_cvtps_epi32(t);
}

// Eight results 0..255 as bytes (the low 8 bytes).
inline __m128i PackToBytes(__m256i i) {
  __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extractf128_si256(i, 1));
  return _mm_packus_epi16(w, w);
}

// `a` holds bytes 0-15 and the low half of `c` bytes 16-23 of eight R, G, B pixels; writes the
// 24 bytes of the same pixels in B, G, R order to dst. Output bytes 0-14 come from a, byte 15
// (B of pixel 5) and bytes 16-23 from the window w of bytes 8-23.
inline void StoreBgrFromRgb24(__m128i a, __m128i c, uint8_t* dst) {
  const __m128i swap0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
  const __m128i fix0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9);
  const __m128i swap1 = _mm_setr_epi8(8, 7, 12, 11, 10, 15, 14, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i w = _mm_alignr_epi8(c, a, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_or_si128(_mm_shuffle_epi8(a, swap0), _mm_shuffle_epi8(w, fix0)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm_shuffle_epi8(w, swap1));
}

}  // namespace
}  // namespace molt
