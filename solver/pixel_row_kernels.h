// Integer kernels over rows of 16-bit (and 8-bit) samples: the blip image filter's
// multiply-accumulate, difference images, scaling to bytes, horizontal taps over four-channel
// pixels, and plain additions and comparisons.
//
// Each kernel exists as a 128-bit body (SSE-class operations in AVX encoding, the plain name),
// an AVX2 twin (...Avx2) and a scalar twin (...Scalar) that states the arithmetic; all three
// give identical results for every n and any alignment. Callers pick the AVX2 twin when the
// processor has AVX2 (RowKernelsUseAvx2), per call or per row. Nothing here allocates.
//
// Conventions: 16-bit additions wrap around; unsigned weights count in 1/65536 and are applied
// as (w * s) >> 16, each product truncated on its own; counts are 32-bit ints (n <= 0 does
// nothing).
#pragma once

#include <cstdint>

namespace molt {

// Whether this processor runs the AVX2 twins (probed once).
bool RowKernelsUseAvx2();

// v[i] = 0.
void ZeroI16(int16_t* v, int32_t n);

// dst[i] += (w * src[i]) >> 16, unsigned.
void MulHiAccU16(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n);
void MulHiAccU16Avx2(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n);
void MulHiAccU16Scalar(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n);

// dst[i] += (w * src[i]) >> 16, signed, shifted arithmetically.
void MulHiAccI16(int16_t* dst, int16_t w, const int16_t* src, int32_t n);
void MulHiAccI16Avx2(int16_t* dst, int16_t w, const int16_t* src, int32_t n);
void MulHiAccI16Scalar(int16_t* dst, int16_t w, const int16_t* src, int32_t n);

// dst[i] = src[i] XOR 0x8000: unsigned to biased (signed) form.
void BiasU16ToI16(int16_t* dst, const uint16_t* src, int32_t n);
void BiasU16ToI16Avx2(int16_t* dst, const uint16_t* src, int32_t n);
void BiasU16ToI16Scalar(int16_t* dst, const uint16_t* src, int32_t n);

// dst[i] = clamp(dst[i] - src[i] + 32768, 0, 65535): a difference image with 32768 as zero.
void DiffBiasedU16(uint16_t* dst, const uint16_t* src, int32_t n);
void DiffBiasedU16Avx2(uint16_t* dst, const uint16_t* src, int32_t n);
void DiffBiasedU16Scalar(uint16_t* dst, const uint16_t* src, int32_t n);

// dst8[i] = (w * src16[i]) >> 16, kept to its low 8 bits (callers choose w so that it fits).
void ScaleU16ToU8(uint8_t* dst8, const uint16_t* src16, uint16_t w, int32_t n);
void ScaleU16ToU8Avx2(uint8_t* dst8, const uint16_t* src16, uint16_t w, int32_t n);
void ScaleU16ToU8Scalar(uint8_t* dst8, const uint16_t* src16, uint16_t w, int32_t n);

// dst16[i] += src8[i] (AVX2 and scalar only).
void AddU8ToU16Avx2(uint16_t* dst16, const uint8_t* src8, int32_t n);
void AddU8ToU16Scalar(uint16_t* dst16, const uint8_t* src8, int32_t n);

// dst[i] += src[i] over 32-bit ints (wrapping).
void AddI32(int32_t* dst, const int32_t* src, int32_t n);
void AddI32Avx2(int32_t* dst, const int32_t* src, int32_t n);
void AddI32Scalar(int32_t* dst, const int32_t* src, int32_t n);

// One tap of a horizontal filter over n four-channel pixels with edge clamping:
// dst[i] += (w * src[clamp(i - shift, 0, n - 1)]) >> 16 per channel.
void AccumulateTapU16x4(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n, int32_t shift);
void AccumulateTapU16x4Avx2(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n,
                            int32_t shift);
void AccumulateTapU16x4Scalar(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n,
                              int32_t shift);

// Sum over i of |a[i] - b[i]| for n bytes (the block matcher's SAD), in 32 bits.
uint32_t SumAbsDiffU8(const uint8_t* a, const uint8_t* b, int32_t n);
uint32_t SumAbsDiffU8Avx2(const uint8_t* a, const uint8_t* b, int32_t n);
uint32_t SumAbsDiffU8Scalar(const uint8_t* a, const uint8_t* b, int32_t n);

// 1 when the n bytes are equal, else 0.
int BytesEqual(const void* a, const void* b, int64_t n);
int BytesEqualScalar(const void* a, const void* b, int64_t n);

// The multiply-accumulate of the blip filter through the twin this processor runs.
inline void MulHiAccU16Best(uint16_t* dst, uint16_t w, const uint16_t* src, int32_t n) {
  if (RowKernelsUseAvx2())
    MulHiAccU16Avx2(dst, w, src, n);
  else
    MulHiAccU16(dst, w, src, n);
}

}  // namespace molt
