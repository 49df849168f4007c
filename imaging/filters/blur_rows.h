// The row sweeps of the luma/chroma blur (internal to luma_chroma_blur.cc), in AVX. Each
// computes every element exactly as the scalar formula written beside it (the same operations
// in the same order, without fused multiply-adds).
#pragma once

#include <cstdint>

namespace molt {

// The BT.709 coefficients of the split into luma and colour differences, and of the way back.
inline constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;
inline constexpr float kUR = -0.09991f, kUG = -0.33609f, kUB = 0.436f;
inline constexpr float kVR = 0.615f, kVG = -0.55861f, kVB = -0.05639f;
inline constexpr float kUToG = -0.21482f, kUToB = 2.12798f;
inline constexpr float kVToR = 1.28033f, kVToG = -0.38059f;

// acc[i] = (acc[i] + k a[i]) + k b[i].
void AxpyPairF32(float* acc, float k, const float* a, const float* b, int64_t n);

// From n R, G, B pixels: y[i] = (kLumaR R + kLumaG G) + kLumaB B, and u, v alike.
void SplitYuv(const float* rgb, float* y, float* u, float* v, int64_t n);

// The planar rows r, g, b interleaved into n R, G, B pixels.
void InterleaveRgb(const float* r, const float* g, const float* b, float* rgb, int64_t n);

}  // namespace molt
