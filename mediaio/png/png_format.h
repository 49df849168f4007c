// PNG stills and sequences through libpng. The reader maps every colour type onto colour rows
// (palette, grey and low depths expanded; 16-bit kept unless 8-bit is asked for) and takes
// alpha from any alpha the file has (an alpha channel or a transparency chunk) as an alpha
// plane when alpha is wanted. The writer writes 8-bit files from 8-bit buffers and 16-bit
// files from 16-bit, half and float ones, RGB or RGBA.
#pragma once

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kPngReaderTitle = "Moltrave PNG File Format Reader";
inline constexpr const char* kPngWriterTitle = "Moltrave PNG File Format Writer";

// A new buffer, or null when the file cannot be opened, is not a PNG, is damaged or truncated
// (reported in the error log), or its buffer cannot be made.
ImgBuffer* ReadPNGImage(const char* path, const FrameReadParams& params);

// The same from bytes in memory (the fuzz target and tests); `name` only labels reports.
ImgBuffer* ReadPNGMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name);

// Writes the image to the file (through SafeSave); with `alpha` an RGBA file whose alpha is
// the image's plane (opaque without one). False, with the old file untouched, on any error.
bool WritePNGImage(const char* path, const ImgBuffer& image, bool alpha);

class PNGMovieOutput : public ImageSequenceOutput {
 public:
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "png"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override {
    return WritePNGImage(file_name, image, alphaFlag != 0);
  }
};

}  // namespace molt
