// ImageSequenceOutput: the base of the writers that write one file per frame (PNG, Targa, SGI,
// TIFF, DPX, EXR, JPEG, BMP, Cineon). It keeps the current output name in a 260-character
// buffer, the pixel aspect and the alpha flag, and turns the raw frames of WriteRGBA32 into
// image buffers, so that each format writes image buffers only (WriteImage).
//
// WriteRGBA32 writes to the stored name with its extension replaced by the writer's own (the
// EXR writer keeps the name as it is), then steps the number before the extension, so that
// consecutive calls write consecutive files. WriteFrame writes exactly the name it is given
// and changes nothing in the writer: that is what makes it safe on several threads.
#pragma once

#include <cstdint>

#include "imaging/sequences/file_numbers.h"
#include "mediaio/common/read_support.h"
#include "mediaio/output/movie_output.h"

namespace molt {

class ImageSequenceOutput : public BaseMovieOutput {
 public:
  // Exactly one of colour and depth.
  int32_t CanWrite(const OutputSpec& spec) override;
  // No alpha asked for, or colour wanted.
  int32_t CanWriteAlpha(const OutputSpec& spec) override;
  // Takes name, size, pixel aspect, the alpha request (for writers with alpha support) and a
  // non-empty settings text. False for a name that does not fit the name buffer or a size
  // that is not positive.
  int32_t Open(const OutputSpec& spec) override;
  int32_t WriteRGBA32(const uint8_t* pixels) override;
  int32_t WriteFrame(const char* file_name, const ImgBuffer* image) override;
  // Nothing to finish: every frame is a complete file.
  int32_t Close() override;

  const char* Path() const { return path; }
  float PixelAspect() const { return pixelAspect; }
  int32_t AlphaFlag() const { return alphaFlag; }
  void SetAlphaFlag(int32_t flag) { alphaFlag = flag; }
  void SetPixelAspect(float aspect) { pixelAspect = aspect; }

  // The format's own writing of one image to one file; false (after its message) when the
  // file could not be written completely, in which case nothing replaced an existing file.
  virtual bool WriteImage(const char* file_name, const ImgBuffer& image) = 0;
  // Parses a settings text into the writer (writers without settings: nothing).
  virtual void ParseSettings(const char* text);

 protected:
  // The file the next raw frame goes to: the stored name, with the writer's extension unless
  // it keeps the name's own. False when it does not fit the name buffer.
  bool RawFrameName(char* name) const;
  // A raw frame (bottom row first) as an 8-bit buffer, with an alpha plane of its fourth
  // bytes when `alpha`; null when the memory cannot be had.
  BufferHold RawFrameImage(const uint8_t* pixels, bool alpha) const;
  // Whether WriteRGBA32 keeps the stored name's extension instead of putting its own.
  virtual bool KeepsNameExtension() const { return false; }

  char path[kNameBufferSize] = {0};
  float pixelAspect = 1.0f;
  int32_t alphaFlag = 0;
};

// A writer whose one option is a flag (compression, squished 10-bit) under the settings text
// "<ext>: %d", with the exact text "none" for 0, remembered per type (writer_defaults.h).
class FlagSequenceOutput : public ImageSequenceOutput {
 public:
  // "none" gives 0; "<ext>: %d" its number; anything else the type's remembered default.
  void ParseSettings(const char* text) override;
  // Parses the text; with a parent window asks `Question()` followed by "(yes)" or "(no)"
  // (Yes, No, Cancel); unless cancelled sets the flag, rewrites the text "<ext>: <flag>" and
  // makes the flag the type's remembered default.
  void EditSettings(void* parent_window, StringBuf& settings) override;
  int32_t HasSettings() override { return 1; }

  int32_t Flag() const { return flag; }
  void SetFlag(int32_t value) { flag = value; }

 protected:
  // The question's text (with its trailing blank) and the box's title.
  virtual const char* Question() const = 0;
  virtual const char* WriterTitle() const = 0;

  int32_t flag = 1;
};

}  // namespace molt
