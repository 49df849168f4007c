// Windows bitmaps: the sequence writer (24-bit, or 32-bit with the alpha plane in the fourth
// byte) and a reader of uncompressed 24- and 32-bit files, bottom-up or top-down.
#pragma once

#include <string>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kBmpReaderTitle = "Moltrave BMP File Format Reader";
inline constexpr const char* kBmpWriterTitle = "Moltrave BMP File Format Writer";

ImgBuffer* ReadBMPImage(const char* path, const FrameReadParams& params);
ImgBuffer* ReadBMPMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name);

// The whole file: headers, then rows from the bottom padded to 4 bytes.
std::string EncodeBmp(const ImgBuffer& image, bool alpha);

class BMPMovieOutput : public ImageSequenceOutput {
 public:
  // Exactly one of colour and depth, and no alpha.
  int32_t CanWrite(const OutputSpec& spec) override;
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "bmp"; }
  // Raw frames are written as 24-bit files.
  int32_t WriteRGBA32(const uint8_t* pixels) override;
  bool WriteImage(const char* file_name, const ImgBuffer& image) override;
};

}  // namespace molt
