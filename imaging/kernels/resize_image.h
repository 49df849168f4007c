// Resizing images of four 16-bit samples a pixel (R, G, B, A rows as RGBA64) with the
// resampling kernels of resample_tables.h (Lanczos-2, Lanczos-3, Mitchell-Netravali). Output
// pixel x samples the source at (x + 0.5) x sw / dw - 0.5, quantised to 1/64 pixel as the
// tables are, so a resize and a table lookup at the same position weigh the same taps; taps
// beyond the border repeat the edge pixels. The kernel is separable, so the work runs as a
// horizontal pass into float rows (kept in a small ring per task) and a vertical pass that
// rounds to nearest and clamps to 0 .. 65535. Output rows are spread over the thread pool.
#pragma once

#include <cstdint>

#include "imaging/kernels/resample_tables.h"

namespace molt {

struct Rgba16Image {
  uint16_t* pixels;  // 4 samples a pixel
  int32_t width;
  int32_t height;
  int64_t stride;  // pixels from one row to the next
};

// Resizes src into dst (both sizes given by the images; each at least 1 x 1).
void ResizeRgba16(const Rgba16Image& src, const Rgba16Image& dst, ResampleKernel kernel);

}  // namespace molt
