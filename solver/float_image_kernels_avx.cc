// The AVX bodies of the denoising step, the weighted image differences and the face shading
// (solver/float_kernels.h). Only the functions after the target pragma are compiled for AVX;
// the scalar twins in float_kernels_scalar.cc give the same bits.
#include <immintrin.h>

#include <cstdint>

#include "foundation/avx_target_begin.h"
#include "solver/float_kernels.h"

namespace molt {
namespace {

// Clears only the sign bit, so -0 becomes +0 and a NaN stays a NaN.
inline __m256 Abs8(__m256 x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }

// The largest of eight lanes, folded from lane 0 up with the maximum instruction's operand
// order.
inline float FoldMax(__m256 v) {
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, v);
  float r = lanes[0];
  // The same comparison as the scalar twin's MaxPs(r, lane), so NaN lanes fold the same way.
  for (int l = 1; l < 8; ++l) r = r > lanes[l] ? r : lanes[l];
  return r;
}

void WeightedAbsDiff(int planes, int32_t row, const float* img1, const float* img2,
                     int64_t img2_offset, int64_t plane_offset, int64_t row_stride, int32_t start,
                     int32_t end, double* diff_sums, double* weight_sums) {
  // Plane 0 at p and q holds the weights and planes 1 .. planes the values, each plane_offset
  // further on; q is taken at img2_offset when that is not negative, else at the same row as p.
  const float* p = img1 + row * row_stride + start;
  const float* q = img2_offset >= 0 ? img2 + img2_offset + start : img2 + row * row_stride + start;
  // Whole groups of 8 from start, so a run whose length is not a multiple of 8 also reads and
  // counts elements past end; end <= start adds zeros.
  const int32_t groups = end > start ? (end - start + 7) / 8 : 0;
  __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
  __m256 weights = _mm256_setzero_ps();
  for (int32_t g = 0; g < groups; ++g) {
    const int64_t k = 8 * static_cast<int64_t>(g);
    const __m256 w = _mm256_mul_ps(_mm256_loadu_ps(p + k), _mm256_loadu_ps(q + k));
    __m256 d = Abs8(_mm256_mul_ps(
        _mm256_sub_ps(_mm256_loadu_ps(p + k + plane_offset), _mm256_loadu_ps(q + k + plane_offset)),
        w));
    for (int plane = 2; plane <= planes; ++plane) {
      const int64_t o = k + plane * plane_offset;
      d = _mm256_add_ps(
          d, Abs8(_mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(p + o), _mm256_loadu_ps(q + o)), w)));
    }
    // Each lane's difference is widened to double in two halves of four, the scalar twin's low and
    // high arrays; the weights stay float until the end.
    low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(d)));
    high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(d, 1)));
    weights = _mm256_add_ps(weights, w);
  }
  const __m256d diff = _mm256_add_pd(low, high);
  const __m256d wsum = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(weights)),
                                     _mm256_cvtps_pd(_mm256_extractf128_ps(weights, 1)));
  _mm256_storeu_pd(diff_sums, _mm256_add_pd(_mm256_loadu_pd(diff_sums), diff));
  _mm256_storeu_pd(weight_sums, _mm256_add_pd(_mm256_loadu_pd(weight_sums), wsum));
}

// (a.x * b.x + a.y * b.y) + a.z * b.z of two vectors held as (x, y, z, 0).
inline float Dot3(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, 1));
  return _mm_cvtss_f32(_mm_add_ss(xy, _mm_shuffle_ps(p, p, 2)));
}

// v / |v| with an exact square root; a zero vector stays.
inline __m128 Normalise3(__m128 v) {
  const float len2 = Dot3(v, v);
  if (!(len2 > 0)) return v;
  // The reciprocal of the exact root, formed in lane 0, is broadcast; the zero fourth lane stays
  // 0.
  const __m128 inv = _mm_div_ss(_mm_set_ss(1.0f), _mm_sqrt_ss(_mm_set_ss(len2)));
  return _mm_mul_ps(v, _mm_shuffle_ps(inv, inv, 0));
}

inline __m128 Load3(const float* p) { return _mm_setr_ps(p[0], p[1], p[2], 0.0f); }

}  // namespace

double DenoiseRowStep(const float* up, const float* row, const float* down, int32_t n,
                      const float* data, double lambda, double step, float* out) {
  if (n <= 0) return 0.0;
  // f = step / (4 lambda + 1) is formed in double, then rounded to float: lambda = 1 and step =
  // 0.5 give 0.1.
  const __m256 lam = _mm256_set1_ps(static_cast<float>(lambda));
  const __m256 f = _mm256_set1_ps(static_cast<float>(step / (4.0 * lambda + 1.0)));
  const __m256 four = _mm256_set1_ps(4.0f);
  __m256 largest = _mm256_setzero_ps();
  // Steps of 8 up to n rounded up, so every array is read and out written that far, and row also 3
  // elements before the start and after the last step.
  for (int32_t k = 0; k < n; k += 8) {
    const __m256 m = _mm256_loadu_ps(row + k);
    const __m256 around =
        _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(down + k), _mm256_loadu_ps(up + k)),
                      _mm256_add_ps(_mm256_loadu_ps(row + k - 3), _mm256_loadu_ps(row + k + 3)));
    // t = ((4 m - (down + up + the elements 3 before and 3 after)) lambda + (m - data)) f, and out
    // = m - t.
    const __m256 t = _mm256_mul_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(four, m), around), lam),
                      _mm256_sub_ps(m, _mm256_loadu_ps(data + k))),
        f);
    _mm256_storeu_ps(out + k, _mm256_sub_ps(m, t));
    // max(largest, |t|) keeps the processor's operand order, as MaxPs does in the scalar twin.
    const __m256 grown = _mm256_max_ps(largest, Abs8(t));
    if (n - k >= 8) {
      largest = grown;
    } else {
      // Only the lanes below n count; the others keep their running value.
      const __m256 inside = _mm256_castsi256_ps(_mm256_setr_epi32(
          0 < n - k ? -1 : 0, 1 < n - k ? -1 : 0, 2 < n - k ? -1 : 0, 3 < n - k ? -1 : 0,
          4 < n - k ? -1 : 0, 5 < n - k ? -1 : 0, 6 < n - k ? -1 : 0, 7 < n - k ? -1 : 0));
      largest = _mm256_blendv_ps(largest, grown, inside);
    }
  }
  // Copies the first three outputs into the three slots before out and the last three over the
  // three from n on, so that reads 3 away from either end find the end values.
  if (n >= 3) {
    for (int c = 0; c < 3; ++c) {
      out[c - 3] = out[c];
      out[n + c] = out[n - 3 + c];
    }
  }
  // The largest change |t| made to any of the n elements.
  return static_cast<double>(FoldMax(largest));
}

void WeightedAbsDiff1(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums) {
  WeightedAbsDiff(1, row, img1, img2, img2_offset, plane_offset, row_stride, start, end, diff_sums,
                  weight_sums);
}

void WeightedAbsDiff3(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums) {
  WeightedAbsDiff(3, row, img1, img2, img2_offset, plane_offset, row_stride, start, end, diff_sums,
                  weight_sums);
}

Float4 ShadeFace(int32_t face, const float* position, const float* normal, const float* colour,
                 int32_t light_count, const float* lights, const uint8_t* light_is_directional,
                 uint32_t high_bits, float* colour_out, uint32_t* packed_out) {
  const __m128 nrm = Normalise3(Load3(normal));
  const __m128 pos = Load3(position);
  __m128 g = _mm_setzero_ps();
  if (light_count > 0) {
    for (int32_t i = 0; i < light_count; ++i) {
      __m128 dir = Load3(lights + 3 * static_cast<int64_t>(i));
      // A point light's direction runs from position toward it, normalised; a directional light's
      // three values are used as they stand.
      if (!light_is_directional[i]) dir = Normalise3(_mm_sub_ps(dir, pos));
      // Each light adds max(n . dir, 0); maxss gives 0 for a NaN dot product.
      g = _mm_add_ss(g, _mm_max_ss(_mm_set_ss(Dot3(nrm, dir)), _mm_setzero_ps()));
    }
    if (light_count > 1) g = _mm_div_ss(g, _mm_set_ss(static_cast<float>(light_count)));
  } else {
    // Without lights the face is lit from the origin: minus the cosine between the normalised
    // position and the normal, not clamped, so a face turned away gets a negative factor.
    g = _mm_set_ss(-Dot3(Normalise3(pos), nrm));
  }
  const __m128 shaded = _mm_mul_ps(_mm_shuffle_ps(g, g, 0), _mm_loadu_ps(colour));
  const __m128 scaled = _mm_mul_ps(shaded, _mm_set1_ps(255.0f));
  if (colour_out) _mm_storeu_ps(colour_out + 4 * static_cast<int64_t>(face), shaded);
  if (packed_out) {
    // Clamped to 0 .. 255 (a NaN gives 0), then rounded in the current rounding mode, whose
    // default takes 127.5 to 128; red goes to the low byte and high_bits is ORed in.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    alignas(16) int32_t bytes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_cvtps_epi32(clamped));
    packed_out[face] = high_bits | static_cast<uint32_t>(bytes[0]) |
                       static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16;
  }
  Float4 result;
  // The returned colour is scaled but unclamped, alpha lane included.
  _mm_storeu_ps(result.v, scaled);
  return result;
}

}  // namespace molt

#include "foundation/avx_target_end.h"
