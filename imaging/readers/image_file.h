// Reading a single image file into a buffer, whatever its format: the seam through which
// imaging code (separate alpha, image lists) reads images while the format readers live in the
// footage subsystem, which installs its dispatcher by extension at start-up.
#pragma once

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"

namespace molt {

// Reads the image at `path`; a new buffer (count 0) or null when it cannot be read.
using ImageFileReader = ImgBuffer* (*)(const char* path, const FrameReadParams& params);

// Installs the dispatcher (null: none) and returns the previous one.
ImageFileReader SetImageFileReader(ImageFileReader reader);

// The installed dispatcher's image, or null when none is installed or it cannot read the file.
ImgBuffer* ReadImageFile(const char* path, const FrameReadParams& params);

}  // namespace molt
