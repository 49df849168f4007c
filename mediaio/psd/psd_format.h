// Photoshop documents: the merged image of RGB files, version 1, 8, 16 or 32 bits a channel,
// raw or (at 8 bits) PackBits-compressed. Layers, resources and colour-mode data are skipped.
#pragma once

#include <string>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"

namespace molt {

inline constexpr const char* kPsdReaderTitle = "Moltrave PSD File Format Reader";

ImgBuffer* ReadPSDImage(const char* path, const FrameReadParams& params);
ImgBuffer* ReadPSDMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name);

// Decodes one PackBits row of `count` bytes into `width` bytes; false when the packets run
// out before the row is full.
bool DecodePackBitsRow(const uint8_t* in, size_t count, uint8_t* out, int32_t width);

}  // namespace molt
