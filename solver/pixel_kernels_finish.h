// The last step of both tap-convolution bodies (pixel_kernels.h), shared by their files:
// four 32-bit channel sums of biased samples to four unsigned 16-bit channels.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace molt {

// clamp(sum >> 14, -32768, 32767) XOR 0x8000 per channel, packed channel 0 lowest.
uint64_t FinishConvolveTaps(__m128i sums);

}  // namespace molt
