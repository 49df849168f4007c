// Integer kernels over rows of four-channel 16-bit pixels (R, G, B and a fourth sample), used
// by the table-driven resamplers (tracker magnification, image resizing) and the grey working
// images.
//
// ConvolveTaps16x4 exists twice: a 128-bit body (SSE-class integer operations, built for AVX)
// and an AVX2 twin. They give identical results but read their weights in different orders
// (see below); the resampling tables are stored in the order of the twin the processor will
// run (ConvolveTapsNaturalOrder). Nothing here allocates.
#pragma once

#include <cstdint>

namespace molt {

// The weighted sum of n pixels of four unsigned 16-bit samples with signed 16-bit weights in
// 1/16384, as four unsigned 16-bit channels packed into 64 bits (channel 0 in the low bits).
// Samples are biased to signed form (XOR 0x8000), multiplied by their weights to 32-bit
// products and summed per channel in 32 bits; each channel is clamp(sum >> 14, -32768, 32767)
// XOR 0x8000. Weights that sum to 16384 therefore reproduce a flat image exactly. The taps
// are taken in groups of 8: n is rounded up to a multiple of 8, so both arrays must hold that
// many entries (padding weights 0). n <= 0 gives 32768 in every channel.
//
// Weight order within each group of 8: the 128-bit body expects the even taps' weights first
// (stored w0 w2 w4 w6 w1 w3 w5 w7), the AVX2 body natural order (w0 .. w7).
uint64_t ConvolveTaps16x4(const uint16_t* pixels, const int16_t* weights, int32_t n);
uint64_t ConvolveTaps16x4Avx2(const uint16_t* pixels, const int16_t* weights, int32_t n);

// Whether the processor runs the AVX2 twin, and so whether weight tables are stored in
// natural order.
bool ConvolveTapsNaturalOrder();
// The twin for this processor.
uint64_t ConvolveTaps16x4Best(const uint16_t* pixels, const int16_t* weights, int32_t n);

// grey[i] = (c0 + 2 c1 + c2) >> 2 from four-channel 16-bit pixels; the fourth sample is
// ignored.
void RgbaToGrey16(const uint16_t* src, uint16_t* grey, int32_t n);

}  // namespace molt
