// Areal block matching: the displacement of an image region from image A to image B, by the
// sum of absolute differences (SAD) over 8-bit RGB pixels of a patch of A laid on a search
// window of B. PyramidBlockMatch searches coarse to fine over halved copies (the fixed grid
// of areal maps); WindowBlockMatch searches one level with configurable patch sizes.
//
// Positions are pixels; cell centres and displacements are normalised (a coordinate c is the
// pixel rint((c + 1) * 0.5 * size - 0.5)). Patches are 16 pixels wide or a multiple of it, so
// the SAD runs on whole vector groups.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/working/work_images.h"

namespace molt {

// An 8-bit RGB image cut out of a working image: 3 bytes a pixel, rows of `stride` pixels
// (width rounded up to 16). The pixel buffer is reused when large enough.
struct RgbPatch {
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0, stride = 0;

  const uint8_t* Row(int32_t y) const { return pixels.data() + 3 * int64_t{y} * stride; }
  uint8_t* Row(int32_t y) { return pixels.data() + 3 * int64_t{y} * stride; }
};

// The matchers' buffers, kept between calls: the patch pyramid of image A and the window
// pyramid of image B (level 0 first).
struct BlockPyramids {
  std::vector<RgbPatch> patch, window;
};

// Copies width x height pixels of `image` from (left, top) into *out.
void CopyRgbWindow(const RGB8Image& image, int32_t left, int32_t top, int32_t width,
                   int32_t height, RgbPatch* out);
// *out = `in` at half the width and height (rounded down): each channel the sum of its 2 x 2
// block shifted right by 2.
void HalveRgb(const RgbPatch& in, RgbPatch* out);

// The best place of the patch on the window among offsets (x0 + dx, y0 + dy), dx < nx,
// dy < ny: the smallest SAD, the first in the order dy, dx among equals. Returns 0 for an
// empty range, 2 when the best offset lies on the range's border, else 1.
int32_t SadSearch(const RgbPatch& patch, const RgbPatch& window, int32_t x0, int32_t y0,
                  int32_t nx, int32_t ny, int32_t* best_x, int32_t* best_y);

// Coarse-to-fine match of the cell at (cx, cy) with search extents ex, ey (normalised) and the
// image aspect w. False (displacement 0) when the patch or window does not fit the image.
bool PyramidBlockMatch(const RGB8Image& a, const RGB8Image& b, double w, double ex, double ey,
                       double cx, double cy, double disp[2], BlockPyramids* state);
// One-level match with the patch as fractions rx, ry of the image width and height.
bool WindowBlockMatch(const RGB8Image& a, const RGB8Image& b, double rx, double ry, double ex,
                      double ey, double cx, double cy, double disp[2], BlockPyramids* state);

}  // namespace molt
