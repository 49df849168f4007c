// The 16-bit application of a table's 3-D grid: per pixel, the optional curves, then the
// trilinear blend of the eight grid entries around the colour in integer steps of 1/65536.
// Two forms with bit-identical results: the scalar rule and an AVX2 kernel that processes
// blocks of eight pixels (ColorLut::Apply16 picks one by the processor).
#pragma once

#include <cstdint>

namespace molt {

// What a blend needs of a table. Strides count uint16 words (four per grid entry).
struct LutGrid16 {
  const uint16_t* grid = nullptr;
  int32_t strideR = 0, strideG = 0;
  uint32_t lastR = 0, lastG = 0, lastB = 0;
  const uint16_t* samples[3] = {nullptr, nullptr, nullptr};  // per-channel curves, or null
};

// Maps count pixels of four uint16 (the fourth is neither read nor written); src and dst may
// be the same.
void BlendLut16Scalar(const LutGrid16& lut, const uint16_t* src, uint16_t* dst, int32_t count);
void BlendLut16Avx2(const LutGrid16& lut, const uint16_t* src, uint16_t* dst, int32_t count);

}  // namespace molt
