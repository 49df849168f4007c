// Display bitmaps of a frame for the views: bottom-up device-independent bitmaps of 24 bits
// (blue, green, red) or 32 bits a pixel, converted row by row on the thread pool. For
// interlaced shots (field modes 1 to 4) each kept row of the field is shown twice
// (work_images.h tells which rows are kept).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/buffers/img_buffer.h"

namespace molt {

struct DisplayBitmap {
  BitmapInfoHeader header{};
  // The rows to draw: `storage`, or the pixels of a frame that is itself a 24-bit bitmap.
  const uint8_t* bits = nullptr;
  // Kept between frames: the block is reused while it is large enough.
  std::vector<uint8_t> storage;
};

// Flags of MakeDIB32.
inline constexpr int32_t kDibWindowsOrder = 1;  // blue, green, red, alpha (else red first)
inline constexpr int32_t kDibFrameAlpha = 2;    // the fourth byte from the frame's alpha

// The header of a w x h bitmap of 24 or 32 bits: size 40, positive height (bottom-up rows),
// one plane, uncompressed, every other field 0.
BitmapInfoHeader DibHeader(int32_t width, int32_t height, int32_t bits);

// The 24-bit bitmap of the frame into `out` (rows padded to 4 bytes).
void MakeDIB24(const ImgBuffer& frame, int32_t frame_number, int32_t field_mode,
               DisplayBitmap* out);
// The 32-bit bitmap: 4 bytes a pixel, the fourth 255 or, with kDibFrameAlpha, the frame's
// alpha.
void MakeDIB32(const ImgBuffer& frame, int32_t frame_number, int32_t field_mode, int32_t flags,
               DisplayBitmap* out);

}  // namespace molt
