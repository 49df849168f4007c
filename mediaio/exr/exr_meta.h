// The header attributes of an OpenEXR file as metadata keys: "pixelAspect", then one pair
// "<type>_<name>" per attribute, and the camera keys the other readers use (exposure,
// fnumber, iso, focus, shootDate, shootTime, timecode) from the attributes that carry them.
#pragma once

#include <ImfHeader.h>
#include <ImfTimeCode.h>

#include <string>

#include "imaging/buffers/img_buffer.h"

namespace molt {

void AddExrMetadata(const Imf::Header& header, ImgBuffer* image);

// "hh:mm:ss:ff" (";" before the frame for drop frame), and with `flags` the letters d, c, f,
// F0, F1, F2 of the flags that are set.
std::string TimecodeText(const Imf::TimeCode& tc, bool flags);

}  // namespace molt
