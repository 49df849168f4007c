// The AVX bodies of the single-precision row kernels; see float_kernels.h. Blocks of 16, then
// 8, then single elements, with unaligned loads.
#include <immintrin.h>

#include <cstdint>

#include "foundation/avx_target_begin.h"
#include "solver/float_kernels.h"

namespace molt {

// Blocks of 16, then 8, then single elements, so each element below n is written once and none
// past it.
void ScaleF32(float* dst, float a, const float* src, int64_t n) {
  const __m256 va = _mm256_set1_ps(a);
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm256_storeu_ps(dst + i, _mm256_mul_ps(va, _mm256_loadu_ps(src + i)));
    _mm256_storeu_ps(dst + i + 8, _mm256_mul_ps(va, _mm256_loadu_ps(src + i + 8)));
  }
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(dst + i, _mm256_mul_ps(va, _mm256_loadu_ps(src + i)));
  for (; i < n; ++i) dst[i] = a * src[i];
}

// dst + a src as a separate multiply and add, never fused, so each element matches the scalar
// dst[i] + a * src[i] bit for bit.
void AxpyF32(float* dst, float a, const float* src, int64_t n) {
  const __m256 va = _mm256_set1_ps(a);
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256 d0 =
        _mm256_add_ps(_mm256_loadu_ps(dst + i), _mm256_mul_ps(va, _mm256_loadu_ps(src + i)));
    __m256 d1 = _mm256_add_ps(_mm256_loadu_ps(dst + i + 8),
                              _mm256_mul_ps(va, _mm256_loadu_ps(src + i + 8)));
    _mm256_storeu_ps(dst + i, d0);
    _mm256_storeu_ps(dst + i + 8, d1);
  }
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_ps(dst + i, _mm256_add_ps(_mm256_loadu_ps(dst + i),
                                            _mm256_mul_ps(va, _mm256_loadu_ps(src + i))));
  // The tail takes the remaining 0 to 7 elements one by one: n = 21 does one 16-block, no 8-block
  // and 5 singles.
  for (; i < n; ++i) dst[i] += a * src[i];
}

}  // namespace molt

#include "foundation/avx_target_end.h"
