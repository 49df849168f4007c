// Passing a frame through the colour lookup table its request names (the shot's colour map),
// through the colour-table services that the footage subsystem installs: 8- and 16-bit frames
// as 16-bit rows, half and float frames as float rows.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"
#include "imaging/requests/fetch_request.h"

namespace molt {

// Whether the request names a table that the installed services can apply.
bool CanApplyColorTable(const FetchRequest& request);

// As ApplyKurves (apply_kurves.h): keep_source non-zero leaves src intact and returns a new
// buffer; otherwise src is changed in place or released.
ImgBuffer* ApplyColorTable(bool parallel, ImgBuffer* src, int32_t* keep_source, const FetchRequest& request);

}  // namespace molt
