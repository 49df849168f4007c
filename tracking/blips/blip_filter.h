// The blip image filter: a separable Gaussian over a 16-bit grey image whose horizontal and
// vertical extents follow the blip size, in 16-bit fixed point (taps summing to at most
// 65536, each product truncated on its own). Blip detection looks for local extrema of the
// result. The output keeps the input's size and place, with a zero border of (nh - 1) / 2
// columns at each side and (nv - 1) / 2 rows at the top and bottom.
//
// Only one horizontal pass runs per source row: a ring buffer keeps the last nv filtered rows.
// A FilterCache keeps kernels, ring buffer and output from frame to frame (one per blip size
// and thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/working/work_images.h"

namespace molt {

// The fixed-point Gaussian of a blip size: s = (floor((size - 1) / 2) + 1) * 2 / 3, half-width
// rint(3.1 s) with the depth flag, else rint(2.8 s + 0.499); weights exp(-((i - h) / s)^2)
// scaled to 65536 (each at most 65535; an excess over 65536 comes off the centre tap). *size
// becomes the length 2h + 1; the taps are padded with zeros to (length + 7) & ~7.
std::vector<uint16_t> MakeBlipKernel(int32_t* size, int32_t depth_flag);

struct FilterCache {
  Grey16Image output;
  std::vector<uint16_t> ring;    // 2^k rows of the inner width rounded up to 8, plus 8 spare
  int32_t ring_rows = 0;
  int32_t ring_stride = 0;
  std::vector<uint16_t> htaps, vtaps;
  int32_t hlen = 0, vlen = 0;
  // What the kernels were made for; other sizes remake them.
  int32_t hsize = -1, vsize = -1, depth = -1;
};

// A cache with an output image of width x height (stride rounded up to 8).
std::unique_ptr<FilterCache> NewFilterCache(int32_t width, int32_t height);

// Smooths `in` into the cache's output image and returns it; null (after a failed check) when
// the image has no inner area for the kernels.
const Grey16Image* FilterBlipImage(const Grey16Image& in, int32_t hsize, int32_t vsize,
                                   int32_t depth_flag, FilterCache* cache);

// A 24-bit bottom-up device-independent bitmap of a grey image for display: the header's
// fields and rows padded to 4 bytes, each pixel's three bytes the high byte of its value.
struct Dib24 {
  int32_t header_size = 40;
  int32_t width = 0;
  int32_t height = 0;
  int16_t planes = 1;
  int16_t bit_count = 24;
  std::vector<uint8_t> pixels;
};
Dib24 ImageToDib24(const Grey16Image& image);

}  // namespace molt
