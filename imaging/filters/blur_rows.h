// The row sweep of the blur passes (internal to luma_chroma_blur.cc): acc += k x a, then
// acc += k x b, element by element in that order, without fused multiply-adds, so that it
// equals two AxpyF32 sweeps exactly while reading and writing the accumulator once.
#pragma once

#include <cstdint>

namespace molt {

void AxpyPairF32(float* acc, float k, const float* a, const float* b, int64_t n);

}  // namespace molt
