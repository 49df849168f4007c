/*
 * Blends pixels one at a time: curves first, then each axis split into a lower grid index and a
 * 16-bit fraction, then the eight surrounding entries mixed along red, green and blue in turn. The
 * AVX2 kernel repeats these integer steps and sends its leftover pixels here.
 */
#include "mediaio/luts/lut_blend16.h"

namespace molt {

namespace {

// One axis of the blend: the lower grid index and the 16-bit fraction. For 65535 the index is
// n - 2 with fraction 65535, so index + 1 stays inside the grid.
inline void Split16(uint32_t v, uint32_t last, uint32_t* index, uint32_t* fraction) {
  // Adding scaled >> 16 stretches the range; with last 32, v 32768 gives p 1048592, so index 16
  // and fraction 16.
  uint32_t scaled = v * last;
  uint32_t p = scaled + (scaled >> 16);
  *index = p >> 16;
  *fraction = p & 0xFFFF;
}

inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
  return (a * (65536 - f) + b * f) >> 16;
}

}  // namespace

void BlendLut16Scalar(const LutGrid16& lut, const uint16_t* src, uint16_t* dst, int32_t count) {
  const int64_t strideR = lut.strideR, strideG = lut.strideG;
  for (int32_t p = 0; p < count; ++p, src += 4, dst += 4) {
    uint32_t v[3] = {src[0], src[1], src[2]};
    for (int c = 0; c < 3; ++c)
      if (lut.samples[c]) v[c] = lut.samples[c][v[c]];
    uint32_t ir, fr, ig, fg, ib, fb;
    Split16(v[0], lut.lastR, &ir, &fr);
    Split16(v[1], lut.lastG, &ig, &fg);
    Split16(v[2], lut.lastB, &ib, &fb);
    const uint16_t* c000 = lut.grid + ir * strideR + ig * strideG + int64_t{ib} * 4;
    const uint16_t* c100 = c000 + strideR;
    const uint16_t* c010 = c000 + strideG;
    const uint16_t* c110 = c100 + strideG;
    for (int c = 0; c < 3; ++c) {
      uint32_t g0b0 = Mix(c000[c], c100[c], fr);
      uint32_t g1b0 = Mix(c010[c], c110[c], fr);
      // Offset 4 is the next entry along blue, index ib + 1.
      uint32_t g0b1 = Mix(c000[4 + c], c100[4 + c], fr);
      uint32_t g1b1 = Mix(c010[4 + c], c110[4 + c], fr);
      uint32_t b0 = Mix(g0b0, g1b0, fg);
      uint32_t b1 = Mix(g0b1, g1b1, fg);
      dst[c] = static_cast<uint16_t>(Mix(b0, b1, fb));
    }
  }
}

}  // namespace molt
