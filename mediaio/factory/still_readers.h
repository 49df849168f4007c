// The table of still-image readers by type, and telling a file's type from its first bytes
// when its name has no extension.
#pragma once

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"

namespace molt {

// A format's reader: (path, request) to a new buffer or null.
using StillReader = ImgBuffer* (*)(const char* path, const FrameReadParams& params);

// The reader of a type given as an extension with its dot (".png", ".TIF", ".jpeg"; case
// ignored), or null for a type without one.
StillReader StillReaderForType(const char* ext);

// The type of a file without a usable extension, from its name's extension or its bytes: the
// Targa 2.0 footer, else the first bytes (".sgi", ".bmp", ".cin", ".dpx", ".jpg", ".tif",
// ".png", ".exr", ".psd"); "" when none matches or the file cannot be read. An unidentified
// file is reported once per path in the error log.
const char* IdentifyImageType(const char* path);

// The same test on bytes in memory: the first `head_size` bytes of the file and its last
// `tail_size` bytes (either may be short).
const char* IdentifyImageBytes(const unsigned char* head, int head_size,
                               const unsigned char* tail, int tail_size);

}  // namespace molt
