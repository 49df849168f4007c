// Magnified tracking images: for sub-pixel tracking a shot can be tracked on its frames
// magnified k = 4 or 8 times, either bilinearly in integer steps or with a 2-D resampling
// kernel table (Lanczos-2, Lanczos-3, Mitchell; kernels/resample_tables.h). Magnified pixel
// (k i, k j) is frame pixel (i, j). Only the window asked for is computed, from a frame window
// just large enough for it (with a margin of the kernel's half-width).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/buffers/pixel_types.h"
#include "imaging/kernels/resample_tables.h"
#include "imaging/working/work_images.h"

namespace molt {

// Gives the 16-bit working image of a window of the frame (frame coordinates).
using FrameWindowSource = std::function<std::unique_ptr<RGB16Image>(const ImgRect& window)>;

// Bilinear magnification of `window` (magnified coordinates, right and bottom exclusive) of a
// width x height frame by k (4 or 8). Between samples a and b the position t / k is
// ((k - t) a + t b) >> log2 k, the middle (a + b) >> 1 and t = 0 a itself. The result covers
// the magnified frame window the interpolation needed, narrowed to `window`; a window reaching
// beyond the magnified frame is a failed check (the result is then left un-narrowed).
std::unique_ptr<RGB16Image> MagnifyLinear(const FrameWindowSource& source, const ImgRect& window,
                                          int32_t k, int32_t width, int32_t height,
                                          std::unique_ptr<RGB16Image> reuse);

// Magnification by k (4 or 8) with a kernel table: each magnified pixel is the weighted sum of
// the n x n frame pixels around it (edge pixels repeat at the frame border), with the table
// entry of its phase ((x mod k) 64 / k, (y mod k) 64 / k). The result is exactly the window.
std::unique_ptr<RGB16Image> MagnifyFiltered(const FrameWindowSource& source, const ImgRect& window,
                                            int32_t k, ResampleKernel kernel, int32_t width,
                                            int32_t height, std::unique_ptr<RGB16Image> reuse);

}  // namespace molt
