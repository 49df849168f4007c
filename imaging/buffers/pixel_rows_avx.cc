// Row conversion kernels; see pixel_rows.h. The loops are written per pixel with restrict
// pointers so that the compiler vectorises them for AVX (this file is built for AVX and at a
// higher optimisation level than the rest); the float-to-integer rule goes through the
// processor's own conversion, whose rounding (nearest, ties to even) is the rule's, in the
// scalar and the vector forms alike.
#include <immintrin.h>

#include "foundation/avx_target_begin.h"
#include "imaging/buffers/pixel_kernels_inl.h"
#include "imaging/buffers/pixel_rows.h"

namespace molt {

namespace {

// Rule 4 for a single value. The scalar tails below call it so that they round and clamp the same
// way as the eight-wide RoundClamped8 used in the vector steps.
inline int32_t Round(float v, float scale, float max) { return RoundClamped(v, scale, max); }

// Eight rule-4 results as bytes (low 8 bytes) and as 16-bit values.
inline __m128i Round8To8(const float* src, __m256 scale, __m256 max) {
  // The eight results land in the low eight bytes. Callers either store them with a 64-bit store
  // or join two of them with a 64-bit unpack.
  return PackToBytes(RoundClamped8(_mm256_loadu_ps(src), scale, max));
}
inline __m128i Round8To16(const float* src, __m256 scale, __m256 max) {
  // The 256-bit result is split into its two 128-bit halves and packed to eight 16-bit lanes. Rule
  // 4 has already clamped every value to [0, 65535], so the unsigned saturation of the pack leaves
  // each one as it is.
  __m256i i = RoundClamped8(_mm256_loadu_ps(src), scale, max);
  return _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extractf128_si256(i, 1));
}

inline __m256 Load8U8(const uint8_t* src) {
  // Reads exactly eight bytes, so a call needs only eight samples left in the row. The low four
  // bytes, and the high four after a 4-byte shift, are zero-extended to 32 bits and converted,
  // which is exact for 0..255.
  __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
  __m128i lo = _mm_cvtepu8_epi32(b);
  __m128i hi = _mm_cvtepu8_epi32(_mm_srli_si128(b, 4));
  return _mm256_cvtepi32_ps(_mm256_set_m128i(hi, lo));
}
inline __m256 Load8U16(const uint16_t* src) {
  // Reads sixteen bytes, eight samples. The high four are brought down by an 8-byte shift, and the
  // int-to-float conversion is exact for every 16-bit value.
  __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  __m128i lo = _mm_cvtepu16_epi32(w);
  __m128i hi = _mm_cvtepu16_epi32(_mm_srli_si128(w, 8));
  return _mm256_cvtepi32_ps(_mm256_set_m128i(hi, lo));
}

// Rule 1: 255 x 257 = 65535 and 128 x 257 = 32896, so the full 8-bit range maps onto the full
// 16-bit range. The product is formed in int and fits before the cast.
inline uint16_t Widen(uint8_t v) { return static_cast<uint16_t>(v * 257); }
// Rule 2: 65535 >> 8 = 255 and 32896 >> 8 = 128, so a widen followed by a narrow returns the
// original byte.
inline uint8_t Narrow(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

}  // namespace

// ---- Sample by sample

void Widen8To16(const uint8_t* __restrict src, uint16_t* __restrict dst, int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Interleaving each byte with itself puts v in both halves of a 16-bit lane, v | v << 8, which
    // is v x 257; for example 0x80 becomes 0x8080. Any remainder under sixteen goes through the
    // scalar loop.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(b, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(b, b));
  }
  for (; i < count; ++i) dst[i] = Widen(src[i]);
}

void Narrow16To8(const uint16_t* __restrict src, uint8_t* __restrict dst, int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // Shifting right by 8 leaves each lane in 0..255, so the saturation of the pack never clips
    // and the bytes are exactly rule 2.
    __m128i a = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 8);
    __m128i b = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
  }
  for (; i < count; ++i) dst[i] = Narrow(src[i]);
}

void U8ToF(const uint8_t* __restrict src, float* __restrict dst, int32_t count, float r) {
  const __m256 vr = _mm256_set1_ps(r);
  int32_t i = 0;
  // Each sample is converted exactly and multiplied once by r, in the vector steps and the tail
  // alike, so both paths give the same float.
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(dst + i, _mm256_mul_ps(Load8U8(src + i), vr));
  for (; i < count; ++i) dst[i] = static_cast<float>(src[i]) * r;
}

void FToU8(const float* __restrict src, uint8_t* __restrict dst, int32_t count, float scale) {
  const __m256 vs = _mm256_set1_ps(scale), vm = _mm256_set1_ps(255.0f);
  int32_t i = 0;
  // Sixteen samples per step through two eight-wide roundings joined by a 64-bit unpack, then at
  // most one eight-wide step, then single samples, so any count is covered.
  for (; i + 16 <= count; i += 16) {
    __m128i a = Round8To8(src + i, vs, vm);
    __m128i b = Round8To8(src + i + 8, vs, vm);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi64(a, b));
  }
  for (; i + 8 <= count; i += 8)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), Round8To8(src + i, vs, vm));
  for (; i < count; ++i) dst[i] = static_cast<uint8_t>(Round(src[i], scale, 255.0f));
}

void U16ToF(const uint16_t* __restrict src, float* __restrict dst, int32_t count, float r) {
  const __m256 vr = _mm256_set1_ps(r);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(dst + i, _mm256_mul_ps(Load8U16(src + i), vr));
  for (; i < count; ++i) dst[i] = static_cast<float>(src[i]) * r;
}

void FToU16(const float* __restrict src, uint16_t* __restrict dst, int32_t count, float scale) {
  const __m256 vs = _mm256_set1_ps(scale), vm = _mm256_set1_ps(65535.0f);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Round8To16(src + i, vs, vm));
  for (; i < count; ++i) dst[i] = static_cast<uint16_t>(Round(src[i], scale, 65535.0f));
}

// Uses the same Round as the row loops, so a single value converted outside them rounds and clamps
// identically.
int32_t FloatToInt(float v, float scale, float max) { return Round(v, scale, max); }

// ---- Colour to colour

void Bgr8ToRgba16(const uint8_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  // Four pixels per step: one 16-byte load (the step needs six pixels left so that the load
  // stays inside the row), each sample doubled into a 16-bit lane (v | v << 8 = v x 257), the
  // caller's fourth samples blended back in.
  const __m128i lo = _mm_setr_epi8(2, 2, 1, 1, 0, 0, -1, -1, 5, 5, 4, 4, 3, 3, -1, -1);
  // Bytes 6 to 11, pixels 2 and 3. R is taken first (index 8 before 7 and 6) because the source is
  // B, G, R while the row is R, G, B.
  const __m128i hi = _mm_setr_epi8(8, 8, 7, 7, 6, 6, -1, -1, 11, 11, 10, 10, 9, 9, -1, -1);
  int32_t i = 0;
  // A load at 3 x i reads up to byte 3 x i + 15, which stays inside 3 x n bytes only when i + 6 <=
  // n. For example, n = 10 runs steps at i = 0 and 4 and leaves pixels 8 and 9 to the scalar loop.
  for (; i + 6 <= n; i += 4) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
    __m128i* d = reinterpret_cast<__m128i*>(dst + 4 * i);
    // Blend mask 0x88 takes 16-bit lanes 3 and 7 from the destination's current contents, so the
    // caller's fourth sample of each pixel is written back unchanged.
    _mm_storeu_si128(d, _mm_blend_epi16(_mm_shuffle_epi8(b, lo), _mm_loadu_si128(d), 0x88));
    _mm_storeu_si128(d + 1, _mm_blend_epi16(_mm_shuffle_epi8(b, hi), _mm_loadu_si128(d + 1), 0x88));
  }
  for (; i < n; ++i) {
    // Scalar tail: source byte 2 of each pixel is R, so it goes to the row's first sample; the
    // fourth sample is not touched.
    dst[4 * i] = Widen(src[3 * i + 2]);
    dst[4 * i + 1] = Widen(src[3 * i + 1]);
    dst[4 * i + 2] = Widen(src[3 * i]);
  }
}

void Rgba16ToBgr8(const uint16_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
  // Four pixels per step: the high bytes of 16 samples packed, then B, G, R of each pixel
  // picked out; 12 bytes stored as 8 + 4.
  const __m128i pick = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int32_t i = 0;
  // Each step reads 32 source bytes, exactly four pixels, so unlike the 8-bit reads above no extra
  // room past the step is needed.
  for (; i + 4 <= n; i += 4) {
    const __m128i* s = reinterpret_cast<const __m128i*>(src + 4 * i);
    __m128i a = _mm_srli_epi16(_mm_loadu_si128(s), 8);
    __m128i b = _mm_srli_epi16(_mm_loadu_si128(s + 1), 8);
    // After the pack, bytes 4k to 4k+3 are R, G, B, A of pixel k. pick takes bytes 2, 1, 0 of each
    // pixel and drops the A bytes, leaving 12 bytes of B, G, R.
    __m128i p = _mm_shuffle_epi8(_mm_packus_epi16(a, b), pick);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * i), p);
    // Bytes 8 to 11 go through a 4-byte copy rather than a 16-byte store, so nothing past these
    // four pixels' 12 bytes is written.
    int32_t last = _mm_extract_epi32(p, 2);
    __builtin_memcpy(dst + 3 * i + 8, &last, 4);
  }
  for (; i < n; ++i) {
    dst[3 * i] = Narrow(src[4 * i + 2]);
    dst[3 * i + 1] = Narrow(src[4 * i + 1]);
    dst[3 * i + 2] = Narrow(src[4 * i]);
  }
}

void Bgr16ToRgba16(const uint16_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  // Index 3i+2 (R in Bgr16) goes to the first sample. The fourth sample of dst is left as the
  // caller had it.
  for (int32_t i = 0; i < n; ++i) {
    dst[4 * i] = src[3 * i + 2];
    dst[4 * i + 1] = src[3 * i + 1];
    dst[4 * i + 2] = src[3 * i];
  }
}

void Rgba16ToBgr16(const uint16_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // Reads the first three samples of each group of four and never the fourth.
    dst[3 * i] = src[4 * i + 2];
    dst[3 * i + 1] = src[4 * i + 1];
    dst[3 * i + 2] = src[4 * i];
  }
}

void SwapRgb16(const uint16_t* src, uint16_t* dst, int32_t n) {
  // Eight pixels (48 bytes, three registers) per step, all loaded before any is stored so that
  // the swap may run in place. Windows of two pixels (12 bytes) are cut out at 0, 12, 24 and
  // 36 bytes, reordered, and joined back into three registers.
  const __m128i swap = _mm_setr_epi8(4, 5, 2, 3, 0, 1, 10, 11, 8, 9, 6, 7, -1, -1, -1, -1);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const auto* s = reinterpret_cast<const __m128i*>(src + 3 * i);
    const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2);
    // swap exchanges samples 0 and 2 within each of two pixels and leaves bytes 12 to 15 zero; the
    // OR joins below rely on those zeros.
    const __m128i w0 = _mm_shuffle_epi8(a, swap);
    // alignr by 12 on a:b takes bytes 12 to 27, which are pixels 2 and 3. alignr by 8 on b:c gives
    // bytes 24 to 39, pixels 4 and 5. The 4-byte shift of c gives bytes 36 to 47, pixels 6 and 7.
    const __m128i w1 = _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), swap);
    const __m128i w2 = _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), swap);
    const __m128i w3 = _mm_shuffle_epi8(_mm_srli_si128(c, 4), swap);
    auto* d = reinterpret_cast<__m128i*>(dst + 3 * i);
    // Output register 0 holds window 0's 12 bytes plus window 1's first 4. Register 1 holds window
    // 1's remaining 8 plus window 2's first 8. Register 2 holds window 2's last 4 plus all 12
    // bytes of window 3.
    _mm_storeu_si128(d, _mm_or_si128(w0, _mm_slli_si128(w1, 12)));
    _mm_storeu_si128(d + 1, _mm_or_si128(_mm_srli_si128(w1, 4), _mm_slli_si128(w2, 8)));
    _mm_storeu_si128(d + 2, _mm_or_si128(_mm_srli_si128(w2, 8), _mm_slli_si128(w3, 4)));
  }
  for (; i < n; ++i) {
    // All three samples are read into locals before any write, so the tail also works in place.
    const uint16_t first = src[3 * i], second = src[3 * i + 1], third = src[3 * i + 2];
    dst[3 * i] = third;
    dst[3 * i + 1] = second;
    dst[3 * i + 2] = first;
  }
}

void Bgr8ToRgbF(const uint8_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  // Four pixels per step: the 12 bytes reordered to R, G, B and widened four at a time.
  const __m128i rgb = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
  const __m128 vr = _mm_set1_ps(r);
  int32_t i = 0;
  for (; i + 6 <= n; i += 4) {
    __m128i b =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i)), rgb);
    float* d = dst + 3 * i;
    // Each widening takes the next four bytes of the reordered register, so the three stores cover
    // 12 floats, four pixels in R, G, B order.
    _mm_storeu_ps(d, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(b)), vr));
    _mm_storeu_ps(d + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(b, 4))), vr));
    _mm_storeu_ps(d + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(b, 8))), vr));
  }
  for (; i < n; ++i) {
    dst[3 * i] = static_cast<float>(src[3 * i + 2]) * r;
    dst[3 * i + 1] = static_cast<float>(src[3 * i + 1]) * r;
    dst[3 * i + 2] = static_cast<float>(src[3 * i]) * r;
  }
}

void RgbFToBgr8(const float* __restrict src, uint8_t* __restrict dst, int32_t n, float scale) {
  // Eight pixels per step: 24 results in R, G, B order, stored as B, G, R.
  const __m256 vs = _mm256_set1_ps(scale), vm = _mm256_set1_ps(255.0f);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const float* s = src + 3 * i;
    __m128i a = _mm_unpacklo_epi64(Round8To8(s, vs, vm), Round8To8(s + 8, vs, vm));
    __m128i c = Round8To8(s + 16, vs, vm);
    StoreBgrFromRgb24(a, c, dst + 3 * i);
  }
  for (; i < n; ++i) {
    // Scalar tail: the pixel's third float, R, is rounded into byte 0.
    dst[3 * i] = static_cast<uint8_t>(Round(src[3 * i + 2], scale, 255.0f));
    dst[3 * i + 1] = static_cast<uint8_t>(Round(src[3 * i + 1], scale, 255.0f));
    dst[3 * i + 2] = static_cast<uint8_t>(Round(src[3 * i], scale, 255.0f));
  }
}

void Bgr16ToRgbF(const uint16_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  // All 3n samples are converted in storage order, then the first and third of each pixel are
  // exchanged in dst. For example, B, G, R = 10, 20, 30 becomes 30r, 20r, 10r.
  U16ToF(src, dst, 3 * n, r);
  for (int32_t i = 0; i < n; ++i) {
    float b = dst[3 * i];
    dst[3 * i] = dst[3 * i + 2];
    dst[3 * i + 2] = b;
  }
}

void RgbFToBgr16(const float* __restrict src, uint16_t* __restrict dst, int32_t n, float scale) {
  // All 3n floats are rounded in row order, then samples 0 and 2 are exchanged in the 16-bit
  // result, which gives B, G, R order.
  FToU16(src, dst, 3 * n, scale);
  for (int32_t i = 0; i < n; ++i) {
    uint16_t r = dst[3 * i];
    dst[3 * i] = dst[3 * i + 2];
    dst[3 * i + 2] = r;
  }
}

void Rgba16ToRgbF(const uint16_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  for (int32_t i = 0; i < n; ++i) {
    // R, G, B sit at the same offsets in both formats, so each pixel copies offsets 0 to 2 and
    // skips the fourth source sample.
    dst[3 * i] = static_cast<float>(src[4 * i]) * r;
    dst[3 * i + 1] = static_cast<float>(src[4 * i + 1]) * r;
    dst[3 * i + 2] = static_cast<float>(src[4 * i + 2]) * r;
  }
}

void RgbFToRgba16(const float* __restrict src, uint16_t* __restrict dst, int32_t n, float scale) {
  for (int32_t i = 0; i < n; ++i) {
    // Writes three samples of each four; dst's fourth sample is untouched.
    dst[4 * i] = static_cast<uint16_t>(Round(src[3 * i], scale, 65535.0f));
    dst[4 * i + 1] = static_cast<uint16_t>(Round(src[3 * i + 1], scale, 65535.0f));
    dst[4 * i + 2] = static_cast<uint16_t>(Round(src[3 * i + 2], scale, 65535.0f));
  }
}

// ---- Colour to grey

void Bgr8ToGreyF(const uint8_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  // Integer promotion makes the sum an int of at most 4 x 255 = 1020, which is exact, so only the
  // multiply by r rounds.
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<float>(src[3 * i] + 2 * src[3 * i + 1] + src[3 * i + 2]) * r;
}

void Bgr16ToGreyF(const uint16_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  // The sum reaches at most 4 x 65535 = 262140, which int holds and float represents exactly.
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<float>(src[3 * i] + 2 * src[3 * i + 1] + src[3 * i + 2]) * r;
}

void RgbFToGreyF(const float* __restrict src, float* __restrict dst, int32_t n) {
  // The operation order here differs from RgbFToGreyQuarter, and the two can round differently, so
  // neither can stand in for the other where results must match bit for bit.
  for (int32_t i = 0; i < n; ++i)
    dst[i] = (src[3 * i] + src[3 * i + 2]) * 0.25f + 0.5f * src[3 * i + 1];
}

void RgbFToGreyQuarter(const float* __restrict src, float* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = (src[3 * i] + 2.0f * src[3 * i + 1] + src[3 * i + 2]) * 0.25f;
}

// ---- Grey to colour

void Grey8ToBgr8(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
  // The chained assignment copies the one byte into B, G and R; both sides are 8-bit, so there is
  // no conversion.
  for (int32_t i = 0; i < n; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
}

void Grey8ToRgba16(const uint8_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  // Widened once and stored in the first three samples; the fourth is left.
  for (int32_t i = 0; i < n; ++i) dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] = Widen(src[i]);
}

void Grey8ToRgbF(const uint8_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  for (int32_t i = 0; i < n; ++i)
    dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = static_cast<float>(src[i]) * r;
}

void Grey16ToBgr8(const uint16_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
  // Rule 2 is applied once per pixel; for example 0x12FF gives 0x12 in all three channels.
  for (int32_t i = 0; i < n; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = Narrow(src[i]);
}

void Grey16ToRgba16(const uint16_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] = src[i];
}

void Grey16ToRgbF(const uint16_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  for (int32_t i = 0; i < n; ++i)
    dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = static_cast<float>(src[i]) * r;
}

void GreyFToBgr8(const float* __restrict src, uint8_t* __restrict dst, int32_t n, float scale) {
  // Rounded once per pixel, so the three channels always match.
  for (int32_t i = 0; i < n; ++i)
    dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] =
        static_cast<uint8_t>(Round(src[i], scale, 255.0f));
}

void GreyFToRgba16(const float* __restrict src, uint16_t* __restrict dst, int32_t n, float scale) {
  for (int32_t i = 0; i < n; ++i)
    dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] =
        static_cast<uint16_t>(Round(src[i], scale, 65535.0f));
}

void GreyFToRgbF(const float* __restrict src, float* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[i];
}

// ---- Colour rows into grey storage

void Bgr8GreenTo8(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
  // Green is at offset 1 in B, G, R, in R, G, B, A and in R, G, B alike, so every kernel in this
  // group reads index 1 of each pixel.
  for (int32_t i = 0; i < n; ++i) dst[i] = src[3 * i + 1];
}

void Bgr8GreenTo16(const uint8_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = Widen(src[3 * i + 1]);
}

void Bgr8GreenToF(const uint8_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[3 * i + 1]) * r;
}

void Rgba16GreenTo8(const uint16_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = Narrow(src[4 * i + 1]);
}

void Rgba16GreenTo16(const uint16_t* __restrict src, uint16_t* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[4 * i + 1];
}

void Rgba16GreenToF(const uint16_t* __restrict src, float* __restrict dst, int32_t n, float r) {
  for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[4 * i + 1]) * r;
}

void RgbFGreenTo8(const float* __restrict src, uint8_t* __restrict dst, int32_t n, float scale) {
  // Rule 4 on green only; the other two floats of each pixel are never read.
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<uint8_t>(Round(src[3 * i + 1], scale, 255.0f));
}

void RgbFGreenTo16(const float* __restrict src, uint16_t* __restrict dst, int32_t n, float scale) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<uint16_t>(Round(src[3 * i + 1], scale, 65535.0f));
}

void RgbFGreenToF(const float* __restrict src, float* __restrict dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[3 * i + 1];
}

}  // namespace molt

#include "foundation/avx_target_end.h"
