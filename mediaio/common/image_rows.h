// Rows of an image buffer as the writers put them in files. Alpha comes only from an alpha
// plane: a buffer without one (alpha mode 0 or -1) is opaque, never transparent where it
// happens to be black.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

// Whether the buffer's samples need more than 8 bits (16-bit, half or float).
bool HasWideSamples(const ImgBuffer& image);

// Row y's alpha bytes: the plane's when the buffer has one, else 255.
void AlphaRowOrOpaque(const ImgBuffer& image, int32_t y, uint8_t* alpha);

// Row y as bytes red, green, blue and, with `alpha`, an alpha byte (AlphaRowOrOpaque): 3 or 4
// bytes a pixel. `scratch` holds at least width x 4 bytes.
void PackedRow8(const ImgBuffer& image, int32_t y, bool alpha, uint8_t* out, uint8_t* scratch);

// Row y as 16-bit samples red, green, blue and, with `alpha`, the alpha byte x 257: 3 or 4
// samples a pixel. `scratch` holds at least width x 4 samples.
void PackedRow16(const ImgBuffer& image, int32_t y, bool alpha, uint16_t* out,
                 uint16_t* scratch);

// Row y as normalised floats (stored value x white scale) red, green, blue.
void NormalisedRowFloat(const ImgBuffer& image, int32_t y, float* out);

}  // namespace molt
