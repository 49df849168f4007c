// BaseMovieOutput: the writer of movies and image sequences. Callers make one with
// NewMovieOutputOfType (mediaio/factory/writer_factory.h) and drive it in this order:
//   EditSettings (optional, with the settings text the caller keeps)
//   CanWrite / CanWriteAlpha for the request
//   Open once
//   frames in order: WriteFrame (an image buffer to a named file), or WriteFloatMask and/or
//   WriteRGBA32 (a raw frame to the writer's own next file)
//   Close once; false means data may be lost
//   delete
//
// A 32-bit RGBA frame is width x height pixels of 4 bytes red, green, blue, alpha, with the
// bottom image row first in memory (as read back from OpenGL); a float plane has the same
// layout with one float a pixel.
//
// The slot order of the 14 virtual operations is one contract with the writer libraries, which
// compile the same interface: keep it. Results are int (non-zero = success) for that reason.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "imaging/buffers/img_buffer.h"
#include "mediaio/output/output_spec.h"

namespace molt {

class BaseMovieOutput {
 public:
  BaseMovieOutput() = default;
  BaseMovieOutput(const BaseMovieOutput&) = delete;
  BaseMovieOutput& operator=(const BaseMovieOutput&) = delete;

  // 0
  virtual ~BaseMovieOutput();
  // 1: whether this combination of colour, depth and alpha can be written.
  virtual int32_t CanWrite(const OutputSpec& spec) = 0;
  // 2: whether the alpha request can be honoured.
  virtual int32_t CanWriteAlpha(const OutputSpec& spec) = 0;
  // 3: takes the request; movie writers create their file here.
  virtual int32_t Open(const OutputSpec& spec) = 0;
  // 4: writes one raw frame (see above).
  virtual int32_t WriteRGBA32(const uint8_t* pixels) = 0;
  // 5: writes one image buffer to exactly `file_name`; changes no state of the writer, so
  // writers whose ParallelSafe is 1 take calls from several threads at once.
  virtual int32_t WriteFrame(const char* file_name, const ImgBuffer* image) = 0;
  // 6: a depth plane: base: written as a grey frame through WriteRGBA32, depth 0 white and
  // 1 black.
  virtual int32_t WriteFloatMask(const float* plane);
  // 7: finishes the output.
  virtual int32_t Close() = 0;
  // 8: parses the settings text into the writer; with a parent window it also asks the user
  // and, unless cancelled, rewrites the text and makes the values the type's default. Base:
  // nothing.
  virtual void EditSettings(void* parent_window, StringBuf& settings);
  // 9: whether EditSettings asks anything. Base: 0.
  virtual int32_t HasSettings();
  // 10: one file for all frames. Base: 0.
  virtual int32_t IsMovie();
  // 11: WriteFrame may run on several threads at once. Base: 1.
  virtual int32_t ParallelSafe();
  // 12: 0 no alpha, 1 alpha with colour, 2 alpha also without colour. Base: 0.
  virtual int32_t AlphaSupport();
  // 13: the file extension, without dot.
  virtual const char* Extension() = 0;

  int32_t width = 0;
  int32_t height = 0;
};

// The grey RGBA frame that the base WriteFloatMask writes: each of red, green and blue is the
// complement of the low byte of round(255 x v), alpha 255; frame row k from plane row
// height - 1 - k. `frame` holds width x height x 4 bytes.
void FloatMaskToRGBA32(const float* plane, int32_t width, int32_t height, uint8_t* frame);

}  // namespace molt
