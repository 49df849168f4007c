// Kodak Cineon 4.5 files of one flavour: three interleaved 10-bit channels packed into one
// 32-bit big-endian word a pixel, read in either row order and written top row first.
#pragma once

#include <string>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kCineonReaderTitle = "Moltrave Cineon File Format Reader";
inline constexpr const char* kCineonWriterTitle = "Moltrave Cineon File Format Writer";

// The "defaultPlateWidth" preference (sensor width in millimetres) of the x pitch written.
inline constexpr int32_t kDefaultPlateWidthPref = 5;

ImgBuffer* ReadCineonImage(const char* path, const FrameReadParams& params);
ImgBuffer* ReadCineonMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                            const char* name);

// The whole file for an image: 1024 header bytes, 1024 zero bytes, the rows from the top.
std::string EncodeCineon(const ImgBuffer& image, const char* file_name, float pixel_aspect,
                         double plate_width_mm);

class CineonMovieOutput : public ImageSequenceOutput {
 public:
  // Colour, no depth, no alpha.
  int32_t CanWrite(const OutputSpec& spec) override;
  int32_t CanWriteAlpha(const OutputSpec& spec) override { return spec.wantAlpha == 0; }
  const char* Extension() override { return "cin"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override;
};

}  // namespace molt
