// The tests a local extremum of the smoothed image must pass to become a blip: it stands out
// from a ring around it in the unsmoothed image (RingContrast), and the least-squares quadratic
// through its 5 x 5 neighbourhood has the shape of a spot, not of an edge (FitSpotShape).
// The lens-grid analysis uses the same tests.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/working/work_images.h"

namespace molt {

// The ring kernel: odd width kw and height kh, rows padded with zeros to a multiple of 8.
// For row r = 1..kh and column c = 1..kw with y = 2r / (kh + 1) - 1, x = 2c / (kw + 1) - 1 and
// q = sqrt(x^2 + y^2), the tap is rint(32767 sin(-2 pi q)) for 0.5 <= q <= 1 and 0 elsewhere
// (a ring peaking at q = 0.75); scale = 65536 / (sum of the taps).
struct RingKernel {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint16_t> taps;
  double scale = 0;
};
RingKernel NewRingKernel(int32_t width, int32_t height);

// The ring's weighted mean around (x, y) of the grey image against the smoothed centre value:
// amplitude = |rint(S * scale) - centre| with S the sum of (tap * pixel) >> 16 over the window
// (per row in 32 bits, over rows in double). True when the amplitude is above 256. The window
// must lie inside the image.
bool RingContrast(uint16_t centre, const Grey16Image& grey, int32_t x, int32_t y,
                  const RingKernel& ring, int32_t* amplitude);

// Fills the 6 x 25 spot-fit table once (later calls do nothing): P = (A^T A)^-1 A^T for the
// quadratic a x^2 + 2b xy + c y^2 + 2d x + 2e y + f over the 5 x 5 window.
void BuildSpotFitTable();

// The shape test at (x, y) of the smoothed image (`at` points at that pixel, `stride` in
// values): the quadratic's stationary point must lie within 2 pixels and its two curvatures
// must have one sign, the smaller at least 0.2 of the larger. Pixels within 2 of the border
// pass at their centre. On success *pos is the stationary point, normalised.
bool FitSpotShape(const uint16_t* at, int32_t x, int32_t y, int32_t stride, int32_t width,
                  int32_t height, double pos[2]);

}  // namespace molt
