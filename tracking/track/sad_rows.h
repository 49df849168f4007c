// Row sums of absolute differences over the red, green and blue of n 16-bit pixels (four
// samples a pixel, the fourth ignored): the baseline form and its AVX2 twin, which give the same
// exact integer. SadPixels16 picks the twin when the processor has AVX2.
#pragma once

#include <cstdint>

namespace molt {

uint64_t SadPixels16Sse2(const uint16_t* a, const uint16_t* b, int32_t n);
uint64_t SadPixels16Avx2(const uint16_t* a, const uint16_t* b, int32_t n);
uint64_t SadPixels16(const uint16_t* a, const uint16_t* b, int32_t n);

}  // namespace molt
