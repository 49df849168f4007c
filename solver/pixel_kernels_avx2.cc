// The AVX2 twin of the tap convolution; see pixel_kernels.h. Four pixels per register: each
// 128-bit lane holds a pair of pixels interleaved channel by channel, multiplied by that
// pair's two weights, so one multiply-add serves two pairs.
#include <immintrin.h>

#include <cstdint>

#include "solver/pixel_kernels.h"
#include "solver/pixel_kernels_finish.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace molt {

uint64_t ConvolveTaps16x4Avx2(const uint16_t* pixels, const int16_t* weights, int32_t n) {
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
  // Lane 0 takes the pair weights of 32-bit element k, lane 1 those of element k + 1.
  const __m256i pick01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i pick23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  __m256i acc = _mm256_setzero_si256();
  for (int32_t g = 0; g < n; g += 8) {
    const __m256i w =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + g)));
    const __m256i w01 = _mm256_permutevar8x32_epi32(w, pick01);
    const __m256i w23 = _mm256_permutevar8x32_epi32(w, pick23);
    const uint16_t* p = pixels + 4 * static_cast<int64_t>(g);
    __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), bias);
    __m256i b =
        _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), bias);
    a = _mm256_unpacklo_epi16(a, _mm256_srli_si256(a, 8));
    b = _mm256_unpacklo_epi16(b, _mm256_srli_si256(b, 8));
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(a, w01));
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(b, w23));
  }
  return FinishConvolveTaps(
      _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
}

}  // namespace molt

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
