// The 128-bit bodies of the integer pixel kernels and the choice of twin; see pixel_kernels.h.
// The convolution works on pairs of pixels: their samples are interleaved channel by channel
// so that one multiply-add of 16-bit pairs gives w_a p_a + w_b p_b for all four channels.
#include "solver/pixel_kernels.h"

#include <immintrin.h>

#include <cstdint>

#include "foundation/cpu_features.h"
#include "solver/pixel_kernels_finish.h"

// The bodies below are built for AVX (SSE-class integer operations in AVX encoding).
#include "foundation/avx_target_begin.h"

namespace molt {

uint64_t FinishConvolveTaps(__m128i sums) {
  const __m128i shifted = _mm_srai_epi32(sums, 14);
  const __m128i packed = _mm_packs_epi32(shifted, shifted);  // clamps to int16
  const __m128i unbiased = _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000)));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(unbiased));
}

uint64_t ConvolveTaps16x4(const uint16_t* pixels, const int16_t* weights, int32_t n) {
  const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
  __m128i acc = _mm_setzero_si128();
  for (int32_t g = 0; g < n; g += 8) {
    // Weights w0 w2 w4 w6 | w1 w3 w5 w7: interleaving the halves gives the pair (w2k, w2k+1)
    // in 32-bit lane k.
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + g));
    const __m128i pairs_lo = _mm_unpacklo_epi16(w, _mm_srli_si128(w, 8));
    const __m128i pair_w[4] = {_mm_shuffle_epi32(pairs_lo, 0x00), _mm_shuffle_epi32(pairs_lo, 0x55),
                               _mm_shuffle_epi32(pairs_lo, 0xAA),
                               _mm_shuffle_epi32(pairs_lo, 0xFF)};
    const uint16_t* p = pixels + 4 * static_cast<int64_t>(g);
    for (int k = 0; k < 4; ++k) {
      __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * k));
      px = _mm_xor_si128(px, bias);
      // p0c0 p1c0 p0c1 p1c1 p0c2 p1c2 p0c3 p1c3
      const __m128i mixed = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(mixed, pair_w[k]));
    }
  }
  return FinishConvolveTaps(acc);
}

bool ConvolveTapsNaturalOrder() { return (ProbeCpuFeatures() & kCpuAvx2) != 0; }

uint64_t ConvolveTaps16x4Best(const uint16_t* pixels, const int16_t* weights, int32_t n) {
  static const bool avx2 = ConvolveTapsNaturalOrder();
  return avx2 ? ConvolveTaps16x4Avx2(pixels, weights, n) : ConvolveTaps16x4(pixels, weights, n);
}

void RgbaToGrey16(const uint16_t* src, uint16_t* grey, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t sum = uint32_t{src[4 * i]} + 2u * src[4 * i + 1] + src[4 * i + 2];
    grey[i] = static_cast<uint16_t>(sum >> 2);
  }
}

}  // namespace molt

#include "foundation/avx_target_end.h"
