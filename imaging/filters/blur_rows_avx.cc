// The AVX bodies of the blur's row sweeps; see blur_rows.h. Eight pixels of R, G, B floats are
// moved between their interleaved and planar forms with the usual three-register shuffles.
#include <immintrin.h>

#include <cstdint>

#include "foundation/avx_target_begin.h"
#include "imaging/filters/blur_rows.h"

namespace molt {

// Each lane adds k·a and then k·b with separate multiplies and adds, so it rounds exactly as the
// scalar tail does.
void AxpyPairF32(float* acc, float k, const float* a, const float* b, int64_t n) {
  const __m256 vk = _mm256_set1_ps(k);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256 s = _mm256_add_ps(_mm256_loadu_ps(acc + i), _mm256_mul_ps(vk, _mm256_loadu_ps(a + i)));
    s = _mm256_add_ps(s, _mm256_mul_ps(vk, _mm256_loadu_ps(b + i)));
    _mm256_storeu_ps(acc + i, s);
  }
  // The last n mod 8 elements use the same two-step sum.
  for (; i < n; ++i) {
    float s = acc[i] + k * a[i];
    acc[i] = s + k * b[i];
  }
}

void SplitYuv(const float* rgb, float* y, float* u, float* v, int64_t n) {
  const __m256 yr = _mm256_set1_ps(kLumaR), yg = _mm256_set1_ps(kLumaG),
               yb = _mm256_set1_ps(kLumaB);
  const __m256 ur = _mm256_set1_ps(kUR), ug = _mm256_set1_ps(kUG), ub = _mm256_set1_ps(kUB);
  const __m256 vr = _mm256_set1_ps(kVR), vg = _mm256_set1_ps(kVG), vb = _mm256_set1_ps(kVB);
  int64_t i = 0;
  // Each step reads 24 floats, which is eight interleaved pixels.
  for (; i + 8 <= n; i += 8) {
    const float* p = rgb + 3 * i;
    // m03 = pixels 0, 1 (part) | 4, 5 (part), and so on: then R, G, B of pixels 0-7.
    __m256 m03 =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 12), 1);
    // m14 holds floats 4-7 and 16-19, and m25 holds floats 8-11 and 20-23, so each 128-bit half
    // carries four whole pixels.
    __m256 m14 =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p + 16), 1);
    __m256 m25 =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 8)), _mm_loadu_ps(p + 20), 1);
    // The shuffles stay inside each 128-bit half, so the low half builds pixels 0-3 and the high
    // half pixels 4-7. xy holds R2 G2 R3 G3, and r takes R0 and R1 from m03 and R2 and R3 from xy.
    __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));
    __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));
    __m256 r = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
    __m256 g = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
    __m256 b = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));
    // It is summed as (R + G) + B, the scalar order, so each lane matches the tail bit for bit.
    _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(yr, r), _mm256_mul_ps(yg, g)),
                                          _mm256_mul_ps(yb, b)));
    _mm256_storeu_ps(u + i, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ur, r), _mm256_mul_ps(ug, g)),
                                          _mm256_mul_ps(ub, b)));
    _mm256_storeu_ps(v + i, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(vr, r), _mm256_mul_ps(vg, g)),
                                          _mm256_mul_ps(vb, b)));
  }
  // Fewer than eight remaining pixels are done one at a time with the same formulas.
  for (; i < n; ++i) {
    const float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    y[i] = kLumaR * r + kLumaG * g + kLumaB * b;
    u[i] = kUR * r + kUG * g + kUB * b;
    v[i] = kVR * r + kVG * g + kVB * b;
  }
}

void InterleaveRgb(const float* r, const float* g, const float* b, float* rgb, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 x = _mm256_loadu_ps(r + i), y = _mm256_loadu_ps(g + i), z = _mm256_loadu_ps(b + i);
    // rxy is R0 R2 G0 G2 and rzx is B0 B2 R1 R3 in each half; they and ryz are regrouped below
    // into runs of output floats.
    __m256 rxy = _mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0));
    __m256 ryz = _mm256_shuffle_ps(y, z, _MM_SHUFFLE(3, 1, 3, 1));
    __m256 rzx = _mm256_shuffle_ps(z, x, _MM_SHUFFLE(3, 1, 2, 0));
    // r03's low half is R0 G0 B0 R1, the first four output floats. Its high half is the same run
    // for pixels 4 and 5, stored at p + 12.
    __m256 r03 = _mm256_shuffle_ps(rxy, rzx, _MM_SHUFFLE(2, 0, 2, 0));
    __m256 r14 = _mm256_shuffle_ps(ryz, rxy, _MM_SHUFFLE(3, 1, 2, 0));
    __m256 r25 = _mm256_shuffle_ps(rzx, ryz, _MM_SHUFFLE(3, 1, 3, 1));
    float* p = rgb + 3 * i;
    _mm_storeu_ps(p, _mm256_castps256_ps128(r03));
    _mm_storeu_ps(p + 4, _mm256_castps256_ps128(r14));
    _mm_storeu_ps(p + 8, _mm256_castps256_ps128(r25));
    _mm_storeu_ps(p + 12, _mm256_extractf128_ps(r03, 1));
    _mm_storeu_ps(p + 16, _mm256_extractf128_ps(r14, 1));
    _mm_storeu_ps(p + 20, _mm256_extractf128_ps(r25, 1));
  }
  // The remaining pixels are interleaved one at a time.
  for (; i < n; ++i) {
    rgb[3 * i] = r[i];
    rgb[3 * i + 1] = g[i];
    rgb[3 * i + 2] = b[i];
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
