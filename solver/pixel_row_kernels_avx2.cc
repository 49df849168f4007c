// The AVX2 twins of the row kernels (pixel_row_kernels.h): sixteen 16-bit samples a step, the
// remainder through the 128-bit bodies and the scalar twins, with identical results.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "solver/pixel_row_kernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace molt {
namespace {

// Unaligned 256-bit load and store, so rows may start at any address.
inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// n counts four-channel pixels, so each step covers four pixels, sixteen samples, and the scalar
// twin takes the remaining 4 * (n - i) samples. With n = 6, one step handles pixels 0 to 3 and the
// scalar loop gets 8 samples; with n <= 0 both parts do nothing.
void MulHiAccPixels(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n) {
  const __m256i wv = _mm256_set1_epi16(static_cast<short>(w));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    Store(dst + 4 * i,
          _mm256_add_epi16(Load(dst + 4 * i), _mm256_mulhi_epu16(wv, Load(src + 4 * i))));
  MulHiAccU16Scalar(dst + 4 * i, w, src + 4 * i, 4 * (n - i));
}

// Adds the same weighted edge pixel e to each of n pixels, channel by channel, wrapping through
// the cast as the vector adds do.
void AddPixel(uint16_t* dst, const uint16_t e[4], int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) dst[4 * i + c] = static_cast<uint16_t>(dst[4 * i + c] + e[c]);
}

}  // namespace

// mulhi_epu16 keeps the high 16 bits of each unsigned 32-bit product, which is (w * s) >> 16
// exactly, and add_epi16 wraps as the scalar cast does; fewer than 16 leftover samples go to the
// scalar twin.
void MulHiAccU16Avx2(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n) {
  const __m256i wv = _mm256_set1_epi16(static_cast<short>(w));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16)
    Store(dst + i, _mm256_add_epi16(Load(dst + i), _mm256_mulhi_epu16(wv, Load(src + i))));
  MulHiAccU16Scalar(dst + i, w, src + i, n - i);
}

// mulhi_epi16 gives the high half of the signed product, the same as an arithmetic >> 16 of it: w
// = s = -32768 gives 2^30 >> 16 = 16384.
void MulHiAccI16Avx2(int16_t* dst, int16_t w, const int16_t* src, int32_t n) {
  const __m256i wv = _mm256_set1_epi16(w);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16)
    Store(dst + i, _mm256_add_epi16(Load(dst + i), _mm256_mulhi_epi16(wv, Load(src + i))));
  MulHiAccI16Scalar(dst + i, w, src + i, n - i);
}

void BiasU16ToI16Avx2(int16_t* dst, const uint16_t* src, int32_t n) {
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) Store(dst + i, _mm256_xor_si256(Load(src + i), bias));
  BiasU16ToI16Scalar(dst + i, src + i, n - i);
}

// Worked case: dst = 100 and src = 40000 bias to -32668 and 7232; their difference saturates to
// -32768, which XORs back to 0, the scalar clamp of 100 - 40000 + 32768 = -7132.
void DiffBiasedU16Avx2(uint16_t* dst, const uint16_t* src, int32_t n) {
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = _mm256_xor_si256(Load(dst + i), bias);
    const __m256i b = _mm256_xor_si256(Load(src + i), bias);
    Store(dst + i, _mm256_xor_si256(_mm256_subs_epi16(a, b), bias));
  }
  DiffBiasedU16Scalar(dst + i, src + i, n - i);
}

// Masking each product to its low byte keeps packus, which saturates, from changing any value, so
// the bytes equal the scalar truncation; 32 samples a step.
void ScaleU16ToU8Avx2(uint8_t* dst8, const uint16_t* src16, uint16_t w, int32_t n) {
  const __m256i wv = _mm256_set1_epi16(static_cast<short>(w));
  const __m256i low = _mm256_set1_epi16(0xFF);
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_and_si256(_mm256_mulhi_epu16(wv, Load(src16 + i)), low);
    const __m256i b = _mm256_and_si256(_mm256_mulhi_epu16(wv, Load(src16 + i + 16)), low);
    // packus works per 128-bit lane; the permute puts the four quarters back in order.
    Store(dst8 + i, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  ScaleU16ToU8Scalar(dst8 + i, src16 + i, w, n - i);
}

// cvtepu8_epi16 zero-extends sixteen bytes to sixteen 16-bit values, so src8 is added as unsigned
// with the scalar twin's wrap.
void AddU8ToU16Avx2(uint16_t* dst16, const uint8_t* src8, int32_t n) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i wide =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src8 + i)));
    Store(dst16 + i, _mm256_add_epi16(Load(dst16 + i), wide));
  }
  AddU8ToU16Scalar(dst16 + i, src8 + i, n - i);
}

void AddI32Avx2(int32_t* dst, const int32_t* src, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) Store(dst + i, _mm256_add_epi32(Load(dst + i), Load(src + i)));
  AddI32Scalar(dst + i, src + i, n - i);
}

// sad_epu8 yields four 64-bit sums of eight byte differences each; the two lanes, then the two
// halves, are added, and the rest runs through the 128-bit body (16-byte steps, then scalar). n =
// 50 takes one 32-byte step, one 16-byte step and two scalar bytes; truncating to 32 bits wraps as
// the scalar uint32 sum does.
uint32_t SumAbsDiffU8Avx2(const uint8_t* a, const uint8_t* b, int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) acc = _mm256_add_epi64(acc, _mm256_sad_epu8(Load(a + i), Load(b + i)));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  const uint64_t sum = uint64_t(_mm_cvtsi128_si64(half)) + uint64_t(_mm_extract_epi64(half, 1));
  return static_cast<uint32_t>(sum) + SumAbsDiffU8(a + i, b + i, n - i);
}

// Splits the row into a run of edge pixels, which all read one clamped sample, and an interior
// read at i - shift. With n = 10 and shift = 3, pixels 0 to 2 add first and pixels 3 to 9 read src
// pixels 0 to 6; with shift = -2, pixels 0 to 7 read src pixels 2 to 9 and pixels 8 and 9 add
// last. A shift of size n or more leaves no interior.
void AccumulateTapU16x4Avx2(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n,
                            int32_t shift) {
  // Returning here keeps src[0] and src[4 * (n - 1)] from being read on an empty row.
  if (n <= 0) return;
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
    // The shift is negated in 64 bits, where -INT32_MIN fits.
    const int32_t edge = static_cast<int32_t>(std::min<int64_t>(-int64_t{shift}, n));
    MulHiAccPixels(dst, w, src - 4 * int64_t{shift}, n - edge);
    AddPixel(dst + 4 * (int64_t{n} - edge), last, edge);
  } else {
    MulHiAccPixels(dst, w, src, n);
  }
}

}  // namespace molt

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
