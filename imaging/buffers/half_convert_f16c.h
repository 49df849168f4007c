// The F16C bodies of the half conversions (half_convert.h); internal to it. Callers make sure
// the processor has F16C.
#pragma once

#include <cstdint>

namespace molt {

float HalfToFloatF16c(uint16_t h);
uint16_t FloatToHalfF16c(float f);
void HalfToFloatRowF16c(const uint16_t* src, float* dst, int32_t n);
void FloatToHalfRowF16c(const float* src, uint16_t* dst, int32_t n);
// n values at src[i x src_step] into dst[i x dst_step].
void HalfToFloatStridedF16c(const uint16_t* src, int32_t src_step, float* dst, int32_t n);

}  // namespace molt
