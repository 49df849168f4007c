// Luma and chroma blur: blurring the luminance and the colour of a frame by different amounts
// (to calm chroma noise while keeping detail, for example). The frame is split into BT.709
// luma and two colour-difference planes, each plane is blurred by a separable Gaussian whose
// vertical width is the horizontal one divided by the pixel aspect, and the planes are
// recombined into R, G, B. Integer frames are brought back into 0..1 by moving each pixel
// toward its own luminance just enough to fit; float and half frames keep values outside 0..1
// (high-dynamic-range footage).
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "imaging/buffers/img_buffer.h"

namespace molt {

// A kernel radius beyond this many pixels is cut to it: wider blurs are meaningless on any
// frame and would only make the padded rows and the passes unbounded.
inline constexpr int32_t kMaxBlurRadius = 4096;

// The normalised Gaussian of width s (the distance at which the weight falls to 1/e): radius
// r = 3.1 s rounded to nearest (ties to even), 2r + 1 taps exp(-((i - r) / s)^2) computed in
// double and stored as float, then each multiplied by 1 / (their float sum). A width of 0 (or
// a negative or undefined one) gives one tap of weight 1.
void GaussianKernel(double s, Tab<float>* taps);

// Moves a pixel (R, G, B) toward its BT.709 luminance just enough to lie in 0..1, in single
// precision: a pixel with a negative component is desaturated until none is negative (black
// when its luminance is negative), then one brighter than white is scaled down to luminance 1
// and desaturated until no component exceeds 1.
void FitIntoUnitRange(float rgb[3]);

// One plane (Y, U or V) of the blur. Its rows live in a ring of a few rows (row y in slot
// y mod the ring's size): the vertical pass of an output row needs only the rows within its
// kernel's reach, so the planes stay small and in cache however large the frame is. Rows are
// padded to 16 floats; the scratch rows are aligned to 64 bytes.
class BlurPlane {
 public:
  // False when the memory cannot be had.
  bool Init(int32_t width, int32_t height, int32_t ring_rows, const Tab<float>& horizontal);
  ~BlurPlane();

  float* Row(int32_t y) { return plane_ + static_cast<int64_t>(y % ring_) * stride_; }
  // Blurs row y in place with the horizontal kernel, the row's ends replicated.
  void BlurRow(int32_t y);
  // Row y blurred vertically with `kernel` (count taps, count odd; rows beyond the top and the
  // bottom of the plane replicated; the rows within reach must be in the ring), added to the
  // planar R, G, B rows with the coefficients cr, cg, cb.
  void AccumulateColumn(int32_t y, const float* kernel, int32_t count, float* r, float* g, float* b,
                        float cr, float cg, float cb);

 private:
  int32_t radius_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t ring_ = 1;
  int32_t stride_ = 0;
  float* plane_ = nullptr;
  const float* kernel_centre_ = nullptr;
  float* padded_ = nullptr;
  float* accum_ = nullptr;
};

// Blurs the frame's luma by lumaWidth and its chroma by chromaWidth pixels along a row (the
// vertical widths divided by pixelAspect, the picture aspect x height / width). keepSource
// non-zero: src is shared and left alone; the result is a new GenericFloat of src's white
// scale with src's metadata and alpha. Otherwise src itself is changed in place and returned.
// src is never freed here.
ImgBuffer* LumaChromaBlur(ImgBuffer* src, double lumaWidth, double chromaWidth, double pixelAspect,
                          int32_t keepSource);

}  // namespace molt
