// The row kernels of the resizer (resize_image.h), built for AVX.
#pragma once

#include <cstdint>

namespace molt {

// One horizontal pass: out[4x + c] = sum over the taps l of w[x taps + l] x src[4 idx[x taps + l] +
// c].
void ResizeRowHorizontal(const uint16_t* src, const int32_t* idx, const float* w, int32_t taps,
                         int32_t n, float* out);
// One vertical pass over `taps` float rows: out = round(sum w_k row_k), clamped to 16 bits;
// n pixels of four samples.
void ResizeRowVertical(const float* const* rows, const float* w, int32_t taps, int32_t n,
                       uint16_t* out);

}  // namespace molt
