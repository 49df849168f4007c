// Conversions between half floats and floats, bytes and 16-bit samples, used by the half
// buffers, the EXR writer, the reader-server client and the planar tracker's sampler.
//
// Every conversion has two paths with the same results for every value that is not a NaN:
// with the processor's F16C instructions (float to half rounding to nearest even), or without
// them through OpenEXR's half type (its half-to-float table and its rounding float-to-half
// conversion). The path is chosen by the processor's F16C flag, tested once per call.
// Conversions from half to 8-bit go through a 65,536-byte table per white scale.
#pragma once

#include <cstdint>

namespace molt {

// Three half values R, G, B: the pixel layout the EXR writer packs.
struct HalfRGB {
  uint16_t r, g, b;
};
static_assert(sizeof(HalfRGB) == 6, "HalfRGB is 6 bytes per pixel");

// ---- Single values (the same path choice as the rows)
float HalfToFloat(uint16_t h);
uint16_t FloatToHalf(float f);

// ---- Rows, n values (none allocates)
void HalfToFloatRow(const uint16_t* src, float* dst, int32_t n);
void FloatToHalfRow(const float* src, uint16_t* dst, int32_t n);
// dst[i] = half(src[i x step] x 0.003921569), the constant being the float nearest 1/255.
void BytesToHalf(const uint8_t* src, int32_t step, uint16_t* dst, int32_t n);
// From 4 bytes per pixel (R, G, B, skipped): half(byte x scale) per channel.
void RGBA8ToHalfRGB(const uint8_t* src, float scale, HalfRGB* dst, int32_t n);
// From 3 bytes per pixel B, G, R: half(byte x scale) into R, G, B.
void BGR24ToHalfRGB(const uint8_t* src, float scale, HalfRGB* dst, int32_t n);
// From 4 uint16 per pixel (R, G, B, skipped): half(sample x scale) per channel.
void RGBA64ToHalfRGB(const uint16_t* src, float scale, HalfRGB* dst, int32_t n);

// ---- Half to 8-bit tables

// A new table (from malloc, freed by the caller with free): entry h = the half value of bit
// pattern h x (255 x white), clamped to [0, 255] (NaN gives 0), rounded to nearest even.
uint8_t* BuildHalfTo8Table(float white);
// The table for white scale 1.0 that all such buffers share. Start-up builds it before the
// first half buffer is made; a use before that builds it then (once, thread-safe).
const uint8_t* SharedHalfTo8Table();

// ---- Plane extraction for the planar tracker's sampler. The sampler task carries these
// fields, in this order, right after its table of virtual operations; each routine converts
// row `row` of the source into row `row` of the destination.
struct HalfPlaneRows {
  const uint16_t* src;  // half samples of row 0
  int32_t srcStep;      // samples from one source row to the next
  float* dst;           // floats of row 0 of plane 0
  int32_t count;        // pixels per row
  int32_t planeOffset;  // floats from one destination plane to the next
  int32_t dstStep;      // floats from one destination row to the next
};
// R, G, B halves into the row of planes 0, 1 and 2.
void HalfRowToPlanes(const HalfPlaneRows* task, int32_t row);
// One channel of R, G, B halves.
void HalfRowRedToFloat(const HalfPlaneRows* task, int32_t row);
void HalfRowGreenToFloat(const HalfPlaneRows* task, int32_t row);
void HalfRowBlueToFloat(const HalfPlaneRows* task, int32_t row);
// 0.2126 R + 0.7152 G + 0.0722 B of R, G, B halves.
void HalfRowLumaToFloat(const HalfPlaneRows* task, int32_t row);
// Grey halves.
void HalfGreyRowToFloat(const HalfPlaneRows* task, int32_t row);

// ---- Path choice
// Whether the F16C path is in use.
bool HalfUsesF16c();
// For tests: force the table path (false) or the F16C path where the processor has it (true);
// ResetHalfPathForTest goes back to the processor's choice.
void ForceHalfPathForTest(bool use_f16c);
void ResetHalfPathForTest();

}  // namespace molt
