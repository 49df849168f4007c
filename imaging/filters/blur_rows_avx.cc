// The AVX body of the blur's row sweep; see blur_rows.h.
#include <immintrin.h>

#include <cstdint>

#include "imaging/filters/blur_rows.h"

#include "foundation/avx_target_begin.h"

namespace molt {

void AxpyPairF32(float* acc, float k, const float* a, const float* b, int64_t n) {
  const __m256 vk = _mm256_set1_ps(k);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256 s = _mm256_add_ps(_mm256_loadu_ps(acc + i), _mm256_mul_ps(vk, _mm256_loadu_ps(a + i)));
    s = _mm256_add_ps(s, _mm256_mul_ps(vk, _mm256_loadu_ps(b + i)));
    _mm256_storeu_ps(acc + i, s);
  }
  for (; i < n; ++i) {
    float s = acc[i] + k * a[i];
    acc[i] = s + k * b[i];
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
