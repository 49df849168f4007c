// MFImage: a single-channel floating-point image of a rectangle of a frame (or of a frame's
// magnified grid), the working image of lighting-invariant matching. It keeps the rectangle it
// was allocated for and a window inside it; pixel access is relative to the window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/buffers/pixel_types.h"

namespace molt {

struct MFImage {
  // An image of `rect` of a full_width x full_height frame; window = the whole rectangle.
  // Pixels are not set.
  MFImage(int32_t full_width, int32_t full_height, const ImgRect& rect);

  std::vector<float> data;
  int32_t width = 0, height = 0;  // of the window
  int32_t stride = 0;             // floats per row: (allocated width + 16) rounded down to 16
  ImgRect window{0, 0, 0, 0};     // in full-frame coordinates
  ImgRect allocated{0, 0, 0, 0};
  int32_t full_width = 0, full_height = 0;
  int64_t origin = 0;  // floats from data to the window's first pixel

  float* Row(int32_t y) { return data.data() + origin + static_cast<int64_t>(y) * stride; }
  const float* Row(int32_t y) const {
    return data.data() + origin + static_cast<int64_t>(y) * stride;
  }
  // Row y of the allocated rectangle.
  const float* AllocatedRow(int32_t y) const {
    return data.data() + static_cast<int64_t>(y) * stride;
  }
  // Sets the window to (x, y, w, h) of the allocated rectangle; one that does not lie inside
  // is a failed check and changes nothing.
  void Crop(int32_t x, int32_t y, int32_t w, int32_t h);

  // The image on the grid of factor r (1, 2, 4 or 8) interpolated with the resampling filter
  // (0 linear, 1 Lanczos-2, 2 Lanczos-3, 3 Mitchell), windowed to `wanted` (grid coordinates)
  // as far as the source allows; null when nothing of it can be computed. Rows run on the
  // thread pool when it is free; the result does not depend on the number of workers.
  static std::unique_ptr<MFImage> Upsample(const MFImage& source, int32_t r, int32_t filter,
                                           const ImgRect& wanted);
};

// Pixels outside the frame each resampling filter reaches: 0, 1, 2, 1.
int32_t FilterMargin(int32_t filter);

}  // namespace molt
