// The 128-bit bodies of the row kernels (pixel_row_kernels.h): eight 16-bit samples a step,
// the remainder through the scalar twins, so that every n and alignment gives the scalar
// result.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "solver/pixel_row_kernels.h"

// The bodies below are built for AVX (SSE-class integer operations in AVX encoding).
#include "foundation/avx_target_begin.h"

namespace molt {
namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// dst[i] += (w * src[i]) >> 16 over n four-channel pixels without clamping.
void MulHiAccPixels(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n) {
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  int32_t i = 0;
  for (; i + 2 <= n; i += 2)
    Store(dst + 4 * i, _mm_add_epi16(Load(dst + 4 * i), _mm_mulhi_epu16(wv, Load(src + 4 * i))));
  MulHiAccU16Scalar(dst + 4 * i, w, src + 4 * i, 4 * (n - i));
}

// dst[i] += e over n four-channel pixels (e: one weighted edge pixel).
void AddPixel(uint16_t* dst, const uint16_t e[4], int32_t n) {
  const __m128i v = _mm_set_epi16(e[3], e[2], e[1], e[0], e[3], e[2], e[1], e[0]);
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) Store(dst + 4 * i, _mm_add_epi16(Load(dst + 4 * i), v));
  for (; i < n; ++i)
    for (int c = 0; c < 4; ++c) dst[4 * i + c] = static_cast<uint16_t>(dst[4 * i + c] + e[c]);
}

}  // namespace

void MulHiAccU16(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n) {
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    Store(dst + i, _mm_add_epi16(Load(dst + i), _mm_mulhi_epu16(wv, Load(src + i))));
  MulHiAccU16Scalar(dst + i, w, src + i, n - i);
}

void MulHiAccI16(int16_t* dst, int16_t w, const int16_t* src, int32_t n) {
  const __m128i wv = _mm_set1_epi16(w);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    Store(dst + i, _mm_add_epi16(Load(dst + i), _mm_mulhi_epi16(wv, Load(src + i))));
  MulHiAccI16Scalar(dst + i, w, src + i, n - i);
}

void BiasU16ToI16(int16_t* dst, const uint16_t* src, int32_t n) {
  const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) Store(dst + i, _mm_xor_si128(Load(src + i), bias));
  BiasU16ToI16Scalar(dst + i, src + i, n - i);
}

void DiffBiasedU16(uint16_t* dst, const uint16_t* src, int32_t n) {
  // In biased form the difference saturates to exactly the clamp of the unsigned formula.
  const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = _mm_xor_si128(Load(dst + i), bias), b = _mm_xor_si128(Load(src + i), bias);
    Store(dst + i, _mm_xor_si128(_mm_subs_epi16(a, b), bias));
  }
  DiffBiasedU16Scalar(dst + i, src + i, n - i);
}

void ScaleU16ToU8(uint8_t* dst8, const uint16_t* src16, uint16_t w, int32_t n) {
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  const __m128i low = _mm_set1_epi16(0xFF);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_and_si128(_mm_mulhi_epu16(wv, Load(src16 + i)), low);
    const __m128i b = _mm_and_si128(_mm_mulhi_epu16(wv, Load(src16 + i + 8)), low);
    Store(dst8 + i, _mm_packus_epi16(a, b));
  }
  ScaleU16ToU8Scalar(dst8 + i, src16 + i, w, n - i);
}

void AddI32(int32_t* dst, const int32_t* src, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) Store(dst + i, _mm_add_epi32(Load(dst + i), Load(src + i)));
  AddI32Scalar(dst + i, src + i, n - i);
}

void AccumulateTapU16x4(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n,
                        int32_t shift) {
  if (n <= 0) return;
  // The weighted edge pixels, once per call.
  uint16_t first[4], last[4];
  for (int c = 0; c < 4; ++c) {
    first[c] = static_cast<uint16_t>((uint32_t{w} * src[c]) >> 16);
    last[c] = static_cast<uint16_t>((uint32_t{w} * src[4 * (int64_t{n} - 1) + c]) >> 16);
  }
  if (shift > 0) {
    const int32_t edge = std::min(shift, n);
    AddPixel(dst, first, edge);
    MulHiAccPixels(dst + 4 * int64_t{edge}, w, src, n - edge);
  } else if (shift < 0) {
    const int32_t edge = static_cast<int32_t>(std::min<int64_t>(-int64_t{shift}, n));
    MulHiAccPixels(dst, w, src - 4 * int64_t{shift}, n - edge);
    AddPixel(dst + 4 * (int64_t{n} - edge), last, edge);
  } else {
    MulHiAccPixels(dst, w, src, n);
  }
}

uint32_t SumAbsDiffU8(const uint8_t* a, const uint8_t* b, int32_t n) {
  __m128i acc = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) acc = _mm_add_epi64(acc, _mm_sad_epu8(Load(a + i), Load(b + i)));
  const uint64_t sum = uint64_t(_mm_cvtsi128_si64(acc)) + uint64_t(_mm_extract_epi64(acc, 1));
  return static_cast<uint32_t>(sum) + SumAbsDiffU8Scalar(a + i, b + i, n - i);
}

int BytesEqual(const void* a, const void* b, int64_t n) {
  const uint8_t* pa = static_cast<const uint8_t*>(a);
  const uint8_t* pb = static_cast<const uint8_t*>(b);
  int64_t i = 0;
  // Byte by byte until a is 16-byte aligned.
  for (; i < n && (reinterpret_cast<uintptr_t>(pa + i) & 15); ++i)
    if (pa[i] != pb[i]) return 0;
  // 4096-byte blocks, then 64-byte blocks: OR of the XORs, tested once a block.
  for (const int64_t block : {int64_t{4096}, int64_t{64}}) {
    for (; i + block <= n; i += block) {
      __m128i diff = _mm_setzero_si128();
      for (int64_t j = 0; j < block; j += 16)
        diff = _mm_or_si128(diff, _mm_xor_si128(Load(pa + i + j), Load(pb + i + j)));
      if (!_mm_testz_si128(diff, diff)) return 0;
    }
  }
  return BytesEqualScalar(pa + i, pb + i, n - i);
}

}  // namespace molt

#include "foundation/avx_target_end.h"
