// The AVX2 form of the 16-bit grid blend; see lut_blend16.h. A block of eight pixels is split
// into grid offsets and fractions in vector lanes, then each pixel blends with its corners side
// by side: one 128-bit load brings two neighbouring entries along blue (r, g, b, 0 twice),
// four loads the whole cube, and the red, green and blue mixes run on all of them at once.
// Every mix is the scalar rule (a (65536 - f) + b f) >> 16, formed as ((a << 16) + (b - a) f)
// >> 16 in 32-bit lanes: the two agree modulo 2^32 and the true value is below 2^32.
#include <immintrin.h>

#include "mediaio/luts/lut_blend16.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace molt {

namespace {

constexpr int32_t kBlock = 8;

inline __m256i Mix(__m256i a, __m256i b, __m256i f) {
  const __m256i t = _mm256_mullo_epi32(_mm256_sub_epi32(b, a), f);
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_slli_epi32(a, 16), t), 16);
}

// Channel c of eight pixels (two registers of four) as 32-bit lanes in pixel order.
inline __m256i Channel(__m256i lo, __m256i hi, int c) {
  const __m256i mask = _mm256_set1_epi64x(0xFFFF);
  const __m256i a = _mm256_and_si256(_mm256_srli_epi64(lo, 16 * c), mask);
  const __m256i b = _mm256_and_si256(_mm256_srli_epi64(hi, 16 * c), mask);
  // Lanes now hold pixels 0 4 1 5 2 6 3 7.
  const __m256i mixed = _mm256_or_si256(a, _mm256_slli_epi64(b, 32));
  return _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// The lower grid index and the 16-bit fraction along one axis (as the scalar rule).
inline void Split(__m256i v, uint32_t last, __m256i* index, __m256i* fraction) {
  const __m256i scaled = _mm256_mullo_epi32(v, _mm256_set1_epi32(static_cast<int32_t>(last)));
  const __m256i p = _mm256_add_epi32(scaled, _mm256_srli_epi32(scaled, 16));
  *index = _mm256_srli_epi32(p, 16);
  *fraction = _mm256_and_si256(p, _mm256_set1_epi32(0xFFFF));
}

inline __m256i LoadEntries(const uint16_t* at) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// Red and green mixes of one pixel: r, g, b, 0 at the lower blue entry, then at the upper.
inline __m256i MixRedGreen(const LutGrid16& lut, uint32_t offset, uint32_t fr, uint32_t fg) {
  const uint16_t* c000 = lut.grid + offset;
  const __m256i vfr = _mm256_set1_epi32(static_cast<int32_t>(fr));
  const __m256i g0 = Mix(LoadEntries(c000), LoadEntries(c000 + lut.strideR), vfr);
  const __m256i g1 =
      Mix(LoadEntries(c000 + lut.strideG), LoadEntries(c000 + lut.strideR + lut.strideG), vfr);
  return Mix(g0, g1, _mm256_set1_epi32(static_cast<int32_t>(fg)));
}

struct BlockSplit {
  alignas(32) uint32_t offset[kBlock];
  alignas(32) uint32_t fr[kBlock];
  alignas(32) uint32_t fg[kBlock];
  alignas(32) uint32_t fb[kBlock];
};

void SplitBlock(const LutGrid16& lut, const uint16_t* src, BlockSplit* out) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16));
  __m256i ir, ig, ib, fr, fg, fb;
  Split(Channel(lo, hi, 0), lut.lastR, &ir, &fr);
  Split(Channel(lo, hi, 1), lut.lastG, &ig, &fg);
  Split(Channel(lo, hi, 2), lut.lastB, &ib, &fb);
  const __m256i offset = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(ir, _mm256_set1_epi32(lut.strideR)),
                       _mm256_mullo_epi32(ig, _mm256_set1_epi32(lut.strideG))),
      _mm256_slli_epi32(ib, 2));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->offset), offset);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->fr), fr);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->fg), fg);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->fb), fb);
}

// Pixels p and p + 1 of the block: the blue mix of both in one register, stored without
// touching their fourth words.
inline void FinishPair(const LutGrid16& lut, const BlockSplit& s, int32_t p, uint16_t* dst) {
  const __m256i y0 = MixRedGreen(lut, s.offset[p], s.fr[p], s.fg[p]);
  const __m256i y1 = MixRedGreen(lut, s.offset[p + 1], s.fr[p + 1], s.fg[p + 1]);
  const __m256i lower = _mm256_permute2x128_si256(y0, y1, 0x20);
  const __m256i upper = _mm256_permute2x128_si256(y0, y1, 0x31);
  const __m256i fb = _mm256_set_m128i(_mm_set1_epi32(static_cast<int32_t>(s.fb[p + 1])),
                                      _mm_set1_epi32(static_cast<int32_t>(s.fb[p])));
  const __m256i z = Mix(lower, upper, fb);
  const __m256i words = _mm256_packus_epi32(z, z);
  const __m128i both =
      _mm_unpacklo_epi64(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  __m128i* at = reinterpret_cast<__m128i*>(dst + 4 * p);
  _mm_storeu_si128(at, _mm_blend_epi16(both, _mm_loadu_si128(at), 0x88));
}

}  // namespace

void BlendLut16Avx2(const LutGrid16& lut, const uint16_t* src, uint16_t* dst, int32_t count) {
  const bool curves = lut.samples[0] || lut.samples[1] || lut.samples[2];
  alignas(32) uint16_t curved[4 * kBlock] = {};
  BlockSplit split;
  int32_t done = 0;
  for (; done + kBlock <= count; done += kBlock, src += 4 * kBlock, dst += 4 * kBlock) {
    const uint16_t* block = src;
    if (curves) {
      for (int32_t i = 0; i < 4 * kBlock; i += 4)
        for (int c = 0; c < 3; ++c)
          curved[i + c] = lut.samples[c] ? lut.samples[c][src[i + c]] : src[i + c];
      block = curved;
    }
    SplitBlock(lut, block, &split);
    for (int32_t p = 0; p < kBlock; p += 2) FinishPair(lut, split, p, dst);
  }
  if (done < count) BlendLut16Scalar(lut, src, dst, count - done);
}

}  // namespace molt

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
