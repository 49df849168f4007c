// The scalar twins of the row kernels (pixel_row_kernels.h): the arithmetic the vector bodies
// must reproduce exactly, and the tails of those bodies.
#include <algorithm>
#include <cstring>

#include "foundation/cpu_features.h"
#include "solver/pixel_row_kernels.h"

namespace molt {

// The function-local static is initialized once, on the first call, so the processor is probed a
// single time and later calls return the stored answer.
bool RowKernelsUseAvx2() {
  static const bool avx2 = (ProbeCpuFeatures() & kCpuAvx2) != 0;
  return avx2;
}

void ZeroI16(int16_t* v, int32_t n) {
  if (n > 0) std::memset(v, 0, sizeof(int16_t) * static_cast<size_t>(n));
}

// w and src[i] are at most 65535, so their product fits uint32; the cast wraps the sum modulo
// 65536.
void MulHiAccU16Scalar(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<uint16_t>(dst[i] + ((uint32_t{w} * src[i]) >> 16));
}

// The product of two int16 values fits int32, and >> 16 on a negative product shifts
// arithmetically, matching mulhi_epi16.
void MulHiAccI16Scalar(int16_t* dst, int16_t w, const int16_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<int16_t>(dst[i] + ((int32_t{w} * src[i]) >> 16));
}

void BiasU16ToI16Scalar(int16_t* dst, const uint16_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<int16_t>(src[i] ^ 0x8000);
}

// In int32 the value lies between -32767 and 98303 before the clamp, so nothing overflows.
void DiffBiasedU16Scalar(uint16_t* dst, const uint16_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<uint16_t>(std::clamp(int32_t{dst[i]} - src[i] + 32768, 0, 65535));
}

void ScaleU16ToU8Scalar(uint8_t* dst8, const uint16_t* src16, uint16_t w, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst8[i] = static_cast<uint8_t>((uint32_t{w} * src16[i]) >> 16);
}

void AddU8ToU16Scalar(uint16_t* dst16, const uint8_t* src8, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst16[i] = static_cast<uint16_t>(dst16[i] + src8[i]);
}

// Adding as uint32 gives the wrapping result without signed overflow.
void AddI32Scalar(int32_t* dst, const int32_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<int32_t>(static_cast<uint32_t>(dst[i]) + static_cast<uint32_t>(src[i]));
}

// The definition the vector bodies split up: j clamps i - shift into the row, in int64 so extreme
// shifts cannot overflow. n = 4 and shift = 2 give j = 0, 0, 0, 1.
void AccumulateTapU16x4Scalar(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n,
                              int32_t shift) {
  for (int32_t i = 0; i < n; ++i) {
    const int64_t j = std::clamp<int64_t>(int64_t{i} - shift, 0, n - 1);
    for (int c = 0; c < 4; ++c)
      dst[4 * i + c] =
          static_cast<uint16_t>(dst[4 * i + c] + ((uint32_t{w} * src[4 * j + c]) >> 16));
  }
}

// The uint32 sum wraps past 2^32, as the vector bodies do when they truncate their 64-bit totals.
uint32_t SumAbsDiffU8Scalar(const uint8_t* a, const uint8_t* b, int32_t n) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return sum;
}

int BytesEqualScalar(const void* a, const void* b, int64_t n) {
  const uint8_t* pa = static_cast<const uint8_t*>(a);
  const uint8_t* pb = static_cast<const uint8_t*>(b);
  for (int64_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return 0;
  return 1;
}

}  // namespace molt
