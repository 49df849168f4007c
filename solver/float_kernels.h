// The single-precision kernels of the image, lens-grid, planar and drawing code: runs of floats,
// RGB float rows, point bounds, a denoising step, weighted image differences and face shading.
//
// Each kernel comes twice: the AVX form (namespace molt, bodies in the *_avx.cc files) and its
// scalar twin (namespace molt::scalar), written as the plain formula. The two give identical
// bits for every input: multiplies and adds are separate (never fused), sums and folds run in
// the same lane order, minima and maxima keep the same operand order (so NaNs and signed zeros
// come out the same), and the shading uses an exact square root rather than the processor's
// approximate one, whose bits differ between processor makers.
//
// Counts are 32-bit; loads and stores are unaligned; nothing allocates or calls out. The run
// kernels work in blocks of 32 floats (four 8-wide steps), then 8, then one 4-wide step, a pair
// and a single element, and never touch an element past n.
#pragma once

#include <cstdint>

namespace molt {

// Four floats returned by value (a shaded colour).
struct Float4 {
  float v[4];
};

// dst[i] += a * src[i].
void AxpyF32(float* dst, float a, const float* src, int32_t n);
// dst[i] = a * src[i].
void ScaleF32(float* dst, float a, const float* src, int32_t n);
// v[i] = a * v[i] + b.
void ScaleOffsetF32(float* v, float a, float b, int32_t n);
// dst[i] += a * (x[i] + y[i]).
void AxpySumF32(float* dst, float a, const float* x, const float* y, int32_t n);
// dst[i] = a * (x[i] + y[i]).
void ScaleSumF32(float* dst, float a, const float* x, const float* y, int32_t n);
// v[i] = min(1, max(0, v[i] + a)); a NaN sum gives 0.
void AddClampUnitF32(float* v, int32_t n, float a);
// One tap of a horizontal filter over n RGB pixels, the source clamped at the row's ends:
// dst[i] += w * src[clamp(i - shift, 0, n - 1)], per component.
void AccumulateTapF32x3(float* dst, float w, const float* src, int32_t n, int32_t shift);
// Three rows of 64 floats (first, second, third component of the packed colours a and b,
// bytes 0, 1, 2), each four repeats of 8 copies of a's component / 255 and 8 of b's.
void MakeTwoColourRows(uint32_t a, uint32_t b, float* r, float* g, float* bl);
// out = {min x, min y, min z, max x, max y, max z} over n points of three floats (NaN
// coordinates are skipped). The minima start at the float 1e20 and the maxima at its
// negative, so an empty run gives those, widened.
void BoundsF32x3(const float* points, int32_t n, double* out);
// The same over points of three doubles, starting at 1e20 and -1e20.
void BoundsF64x3(const double* points, int32_t n, double* out);
// One smoothing step of an interleaved RGB row of n floats (worked in groups of 8: rows
// carry padding to the group boundary and three floats before and after). For every
// element k, with m = row[k], its horizontal neighbours row[k -+ 3] and up[k], down[k],
// data[k]: t = ((4m - ((down + up) + (left + right))) * lambda + (m - data)) * f, with
// f = step / (4 lambda + 1) formed in double; out[k] = m - t. The first pixel is then
// copied to out[-3 .. -1] and the last to out[n .. n+2]. Returns the largest |t| of the n
// elements. out must not overlap the input rows.
double DenoiseRowStep(const float* up, const float* row, const float* down, int32_t n,
                      const float* data, double lambda, double step, float* out);
// Weighted absolute differences along one row of two images stored as a weight plane
// followed by value planes plane_offset elements apart. p = img1 + row * row_stride +
// start; q = the same element of img2, or img2 + img2_offset + start when img2_offset >= 0.
// Over ceil((end - start) / 8) groups of 8 (padding past end takes part): w = p[k] * q[k];
// |(p[k + plane_offset] - q[k + plane_offset]) * w| widened to double goes to lane k % 4 of
// two 4-lane sums (elements 0-3, 4-7 of the group), w to an 8-lane float sum. At the end
// diff_sums[l] += low[l] + high[l] and weight_sums[l] += double(w[l]) + double(w[l + 4]).
void WeightedAbsDiff1(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums);
// The same over three value planes at 1, 2 and 3 plane offsets from the weight plane; the
// three absolute weighted differences of an element are summed in float, in plane order,
// then widened.
void WeightedAbsDiff3(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums);
// Lambert shading of face `face`: the normal (three floats) is normalised (a zero vector
// stays); with lights (three floats each; a point light unless light_is_directional[i],
// its direction then the normalised light - position) the brightness g is the sum of
// max(0, normal . direction), divided by the count when above one; without lights
// g = -(normalised position . normal), the light from the viewer. The shaded colour g *
// colour (four floats) goes to colour_out[4 face ..] and the bytes round(shaded * 255),
// clamped to 0 .. 255, of its first three components to bytes 0-2 of packed_out[face],
// ORed with high_bits (either output may be null). Returns the shaded colour times 255.
// Dots sum as (x + y) + z.
Float4 ShadeFace(int32_t face, const float* position, const float* normal, const float* colour,
                 int32_t light_count, const float* lights, const uint8_t* light_is_directional,
                 uint32_t high_bits, float* colour_out, uint32_t* packed_out);

// The scalar twins: the same contracts, as plain loops.
namespace scalar {
void AxpyF32(float* dst, float a, const float* src, int32_t n);
void ScaleF32(float* dst, float a, const float* src, int32_t n);
void ScaleOffsetF32(float* v, float a, float b, int32_t n);
void AxpySumF32(float* dst, float a, const float* x, const float* y, int32_t n);
void ScaleSumF32(float* dst, float a, const float* x, const float* y, int32_t n);
void AddClampUnitF32(float* v, int32_t n, float a);
void AccumulateTapF32x3(float* dst, float w, const float* src, int32_t n, int32_t shift);
void MakeTwoColourRows(uint32_t a, uint32_t b, float* r, float* g, float* bl);
void BoundsF32x3(const float* points, int32_t n, double* out);
void BoundsF64x3(const double* points, int32_t n, double* out);
double DenoiseRowStep(const float* up, const float* row, const float* down, int32_t n,
                      const float* data, double lambda, double step, float* out);
void WeightedAbsDiff1(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums);
void WeightedAbsDiff3(int32_t row, const float* img1, const float* img2, int64_t img2_offset,
                      int64_t plane_offset, int64_t row_stride, int32_t start, int32_t end,
                      double* diff_sums, double* weight_sums);
Float4 ShadeFace(int32_t face, const float* position, const float* normal, const float* colour,
                 int32_t light_count, const float* lights, const uint8_t* light_is_directional,
                 uint32_t high_bits, float* colour_out, uint32_t* packed_out);
}  // namespace scalar

}  // namespace molt
