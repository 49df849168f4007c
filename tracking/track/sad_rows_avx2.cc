// The AVX2 twin of the 16-bit row SAD; see sad_rows.h. Four pixels per register; each 16-bit
// difference is summed exactly as its low byte plus 256 times its high byte, both through the
// byte SAD against zero.
#include <immintrin.h>

#include <cstdlib>

#include "tracking/track/sad_rows.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace molt {

uint64_t SadPixels16Avx2(const uint16_t* a, const uint16_t* b, int32_t n) {
  const __m256i colour = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo_sum = _mm256_setzero_si256(), hi_sum = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
    const __m256i d = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu16(x, y), _mm256_subs_epu16(y, x)), colour);
    lo_sum = _mm256_add_epi64(lo_sum, _mm256_sad_epu8(_mm256_and_si256(d, low), zero));
    hi_sum = _mm256_add_epi64(hi_sum, _mm256_sad_epu8(_mm256_srli_epi16(d, 8), zero));
  }
  alignas(32) uint64_t lo[4], hi[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lo), lo_sum);
  _mm256_store_si256(reinterpret_cast<__m256i*>(hi), hi_sum);
  uint64_t sum = (lo[0] + lo[1] + lo[2] + lo[3]) + ((hi[0] + hi[1] + hi[2] + hi[3]) << 8);
  for (; i < n; ++i)
    for (int c = 0; c < 3; ++c) sum += static_cast<uint64_t>(std::abs(int(a[4 * i + c]) - int(b[4 * i + c])));
  return sum;
}

}  // namespace molt

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
