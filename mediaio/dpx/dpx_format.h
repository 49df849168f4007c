// DPX image files (version 1.0 headers): one image element of RGB or RGBA in ten sample
// layouts, either byte order, read; six layouts written, chosen from the image's samples, the
// alpha request and the "squished" flag (10-bit RGB instead of 16-bit or float without alpha).
#pragma once

#include <string>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kDpxReaderTitle = "Moltrave DPX File Format Reader";
inline constexpr const char* kDpxWriterTitle = "Moltrave DPX File Format Writer";

ImgBuffer* ReadDPXImage(const char* path, const FrameReadParams& params);
ImgBuffer* ReadDPXMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name);

// The written layouts.
enum class DpxLayout { kRgbaFloat, kRgbFloat, kRgba16, kRgb16, kRgba8, kRgb10 };

// The layout WriteFrame chooses.
DpxLayout ChooseDpxLayout(const ImgBuffer& image, bool alpha, bool squished);

// The whole file: 2048 header bytes and the rows from the top. `description` replaces the
// layout's own text when not null.
std::string EncodeDpx(const ImgBuffer& image, DpxLayout layout, bool big_endian,
                      const char* file_name, float pixel_aspect, const char* description);

class DPXMovieOutput : public FlagSequenceOutput {
 public:
  DPXMovieOutput();
  // Colour, no depth, no alpha.
  int32_t CanWrite(const OutputSpec& spec) override;
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "dpx"; }
  // Raw frames are written big-endian as 10-bit RGB ("8b RGB(A)"; alpha is not kept).
  int32_t WriteRGBA32(const uint8_t* pixels) override;
  bool WriteImage(const char* file_name, const ImgBuffer& image) override;

 protected:
  const char* Question() const override { return "Write squished 10-bit DPX files? "; }
  const char* WriterTitle() const override { return kDpxWriterTitle; }
};

}  // namespace molt
