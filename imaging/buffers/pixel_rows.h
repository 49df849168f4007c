// The row conversion kernels behind every image buffer: runs of n pixels (or samples) between
// the storage of a buffer and a caller's row format. The rules are the program's one set:
//
//   rule 1  8-bit to 16-bit:  v x 257
//   rule 2  16-bit to 8-bit:  the high byte (v >> 8), no rounding
//   rule 3  integer to float: v x r, r the single-precision reciprocal of (max x white scale),
//           which the caller forms once per row
//   rule 4  float to integer: t = v x scale (scale = max x white scale, formed in single
//           precision by the caller), clamped to [0, max] (NaN gives 0), rounded to nearest
//           with ties to even
//
// Pixel orders in the names: Bgr8 and Bgr16 are three samples B, G, R (8-bit colour storage and
// the RGB24 row format, 16-bit colour storage); Rgba16 is the RGBA64 row format (R, G, B, A),
// whose fourth sample a read never writes and a write never reads; RgbF is three floats R, G,
// B; Grey is one sample per pixel. Source and destination must not overlap. The kernels use
// the AVX instructions every supported processor has; their results equal the scalar rules
// bit for bit.
#pragma once

#include <cstdint>

namespace molt {

// ---- Colour to colour
void Bgr8ToRgba16(const uint8_t* src, uint16_t* dst, int32_t n);
void Rgba16ToBgr8(const uint16_t* src, uint8_t* dst, int32_t n);
void Bgr16ToRgba16(const uint16_t* src, uint16_t* dst, int32_t n);
void Rgba16ToBgr16(const uint16_t* src, uint16_t* dst, int32_t n);
// Three 16-bit samples a pixel with the first and third exchanged (RGB to Bgr16 and back). Unlike
// the other kernels this one may run in place (src == dst).
void SwapRgb16(const uint16_t* src, uint16_t* dst, int32_t n);
void Bgr8ToRgbF(const uint8_t* src, float* dst, int32_t n, float r);
void RgbFToBgr8(const float* src, uint8_t* dst, int32_t n, float scale);
void Bgr16ToRgbF(const uint16_t* src, float* dst, int32_t n, float r);
void RgbFToBgr16(const float* src, uint16_t* dst, int32_t n, float scale);
void Rgba16ToRgbF(const uint16_t* src, float* dst, int32_t n, float r);
void RgbFToRgba16(const float* src, uint16_t* dst, int32_t n, float scale);

// ---- Sample by sample (count samples, any channel layout that both sides share)
void Widen8To16(const uint8_t* src, uint16_t* dst, int32_t count);
void Narrow16To8(const uint16_t* src, uint8_t* dst, int32_t count);
void U8ToF(const uint8_t* src, float* dst, int32_t count, float r);
void FToU8(const float* src, uint8_t* dst, int32_t count, float scale);
void U16ToF(const uint16_t* src, float* dst, int32_t count, float r);
void FToU16(const float* src, uint16_t* dst, int32_t count, float scale);

// ---- Colour to grey on reads (rule 6 in each storage's own arithmetic)
// (B + 2G + R) x r, with r the reciprocal of (4 x max x white scale).
void Bgr8ToGreyF(const uint8_t* src, float* dst, int32_t n, float r);
void Bgr16ToGreyF(const uint16_t* src, float* dst, int32_t n, float r);
// (R + B) x 0.25 + 0.5 x G (float storage).
void RgbFToGreyF(const float* src, float* dst, int32_t n);
// (R + 2G + B) x 0.25 (half storage, after conversion to float).
void RgbFToGreyQuarter(const float* src, float* dst, int32_t n);

// ---- Grey to colour (rule 7: the value in all three channels)
void Grey8ToBgr8(const uint8_t* src, uint8_t* dst, int32_t n);
void Grey8ToRgba16(const uint8_t* src, uint16_t* dst, int32_t n);
void Grey8ToRgbF(const uint8_t* src, float* dst, int32_t n, float r);
void Grey16ToBgr8(const uint16_t* src, uint8_t* dst, int32_t n);
void Grey16ToRgba16(const uint16_t* src, uint16_t* dst, int32_t n);
void Grey16ToRgbF(const uint16_t* src, float* dst, int32_t n, float r);
void GreyFToBgr8(const float* src, uint8_t* dst, int32_t n, float scale);
void GreyFToRgba16(const float* src, uint16_t* dst, int32_t n, float scale);
void GreyFToRgbF(const float* src, float* dst, int32_t n);

// ---- Colour rows written into grey storage (rule 8: the green channel alone)
void Bgr8GreenTo8(const uint8_t* src, uint8_t* dst, int32_t n);
void Bgr8GreenTo16(const uint8_t* src, uint16_t* dst, int32_t n);
void Bgr8GreenToF(const uint8_t* src, float* dst, int32_t n, float r);
void Rgba16GreenTo8(const uint16_t* src, uint8_t* dst, int32_t n);
void Rgba16GreenTo16(const uint16_t* src, uint16_t* dst, int32_t n);
void Rgba16GreenToF(const uint16_t* src, float* dst, int32_t n, float r);
void RgbFGreenTo8(const float* src, uint8_t* dst, int32_t n, float scale);
void RgbFGreenTo16(const float* src, uint16_t* dst, int32_t n, float scale);
void RgbFGreenToF(const float* src, float* dst, int32_t n);

// Rule 4 on one value, for code outside the row loops (scale = max x white scale).
int32_t FloatToInt(float v, float scale, float max);

}  // namespace molt
