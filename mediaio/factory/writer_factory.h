// The writer factory: an output type ("png", "exr", "dpx", ...) to a new writer, and saving one
// image buffer to one file through the writer its extension selects. Both run on any thread
// (distortion-map and lens-map tasks save in parallel).
#pragma once

#include "foundation/string_buf.h"
#include "imaging/buffers/img_buffer.h"
#include "mediaio/output/movie_output.h"

namespace molt {

// A new writer of the type, owned by the caller, or null for a type without a writer here. A
// leading '.' is skipped and case is ignored; the three-letter types alone are known
// ("bmp", "sgi", "tga", "jpg", "png", "tif", "mov", "avi", "asf", "3gp", "mp3", "mp4", "m4v",
// "wmv", "exr", "cin", "dpx"; not "jpeg" or "tiff").
BaseMovieOutput* NewMovieOutputOfType(const char* type);

// Writes the image to the file through the writer of the file's extension (Open, WriteFrame,
// Close; a failure skips the rest), with the settings text (null: the type's default) and
// pixel aspect. Alpha is written only when the image has an alpha plane. False for a missing
// name or image, a name without extension or without writer, or any failed step.
bool SaveImageFile(const char* file_name, const ImgBuffer* image, const char* settings,
                   double pixel_aspect);

// The writer maker of one type; the table in writer_factory.cc lists one per format.
using WriterMaker = BaseMovieOutput* (*)();

}  // namespace molt
