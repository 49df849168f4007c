// Truevision Targa: true-colour files of 24 or 32 bits a pixel, uncompressed or run-length
// encoded, read in either row order, and written top row first with the 2.0 extension area
// (software name, pixel aspect) and footer.
#pragma once

#include <string>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kTargaReaderTitle = "Moltrave Targa File Format Reader";
inline constexpr const char* kTargaWriterTitle = "Moltrave Targa File Format Writer";

ImgBuffer* ReadTargaImage(const char* path, const FrameReadParams& params);
ImgBuffer* ReadTargaMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                           const char* name);

// The file for width x height pixels of 4 bytes red, green, blue, alpha, top row first.
std::string EncodeTarga(const uint8_t* rgba, int32_t width, int32_t height, bool alpha,
                        bool compress, float pixel_aspect);
// One row's run-length packets (pixels of 4 bytes; `bpp` 3 or 4 bytes written a pixel).
void EncodeTargaRow(const uint8_t* rgba, int32_t width, int bpp, std::string* out);

class TargaMovieOutput : public FlagSequenceOutput {
 public:
  TargaMovieOutput();
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "tga"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override;

 protected:
  const char* Question() const override { return "Write compressed Targa files? "; }
  const char* WriterTitle() const override { return kTargaWriterTitle; }
};

}  // namespace molt
