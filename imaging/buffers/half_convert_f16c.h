// The F16C bodies of the half conversions (half_convert.h); internal to it. Callers make sure
// the processor has F16C.
#pragma once

#include <cstdint>

namespace molt {

float HalfToFloatF16c(uint16_t h);
uint16_t FloatToHalfF16c(float f);
void HalfToFloatRowF16c(const uint16_t* src, float* dst, int32_t n);
void FloatToHalfRowF16c(const float* src, uint16_t* dst, int32_t n);
// n values at src[i x src_step] into dst[i].
void HalfToFloatStridedF16c(const uint16_t* src, int32_t src_step, float* dst, int32_t n);
// The 8-bit reads of half buffers: rule 4 (clamp to 0..255, NaN 0, nearest even) on the exact
// half value times `scale` (255 x white), as the half-to-8-bit tables hold it. From n R, G, B
// pixels to n B, G, R pixels, and from n grey values to n bytes.
void HalfRgbToBgr8F16c(const uint16_t* src, uint8_t* dst, int32_t n, float scale);
void HalfToU8F16c(const uint16_t* src, uint8_t* dst, int32_t n, float scale);

}  // namespace molt
