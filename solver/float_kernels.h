// Single-precision row kernels for image filters: scale and multiply-add sweeps over whole rows
// of floats. Multiplies and adds are separate instructions, never fused, so every element
// equals its scalar formula exactly. A count n <= 0 does nothing; source and destination may be
// the same run but must not overlap otherwise.
#pragma once

#include <cstdint>

namespace molt {

// dst[i] = a * src[i].
void ScaleF32(float* dst, float a, const float* src, int64_t n);
// dst[i] += a * src[i].
void AxpyF32(float* dst, float a, const float* src, int64_t n);

}  // namespace molt
