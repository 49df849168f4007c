// The still-image reader of uncompressed Windows bitmap files (".bmp"): 24-bit BGR or 32-bit
// BGR plus a fourth byte taken as alpha, bottom-up rows padded to 4 bytes, behind the
// 14-byte file header and the 40-byte info header (little-endian).
//
// Compressed, top-down, palette (1, 4 or 8 bits) and 16-bit files, and files whose headers do
// not fit the file (a size or pixel offset beyond its end, a frame larger than any working
// image), give none. A file that ends inside the pixel data gives a buffer whose remaining rows
// are as the buffer was made.
#pragma once

#include <string>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"

namespace molt {

// A new image buffer of the file (the caller owns it), of the depth the parameters ask for;
// null when the file is refused, with the reason in *why when given.
ImgBuffer* ReadBMPFile(const char* path, const FrameReadParams& params, std::string* why = nullptr);

}  // namespace molt
