// Weighted sums of gathered taps with one float entry of a resampling table
// (resample_tables.h): the inner step of the float samplers. `taps` holds n R, G, B float
// triples in the entry's row-major order, `alpha` n alpha bytes; n is 16 for the 4 x 4
// kernels and 36 for Lanczos-3.
//
// Colour sums are clamped below at 0 and not above, so the kernels' negative lobes can darken
// to black but never give negative colour, while values above 1 pass. The alpha sum is
// clamped to 0 .. 255. A table entry's float weights sum to 1 only within about 1e-7, so an
// opaque neighbourhood sums to a hair under 255: alpha within 1/1024 of 255 counts as 255, and
// the byte form rounds to nearest, so that opaque stays opaque.
#pragma once

#include <cstdint>

namespace molt {

void WeightedTapSum(float out_rgb[3], const float* taps, const uint8_t* alpha, float* out_alpha,
                    const float* weights, int32_t n);
void WeightedTapSumAlpha8(float out_rgb[3], const float* taps, const uint8_t* alpha,
                          uint8_t* out_alpha, const float* weights, int32_t n);

}  // namespace molt
