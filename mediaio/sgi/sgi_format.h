// SGI image files: a 512-byte big-endian header, then red, green, blue (and alpha) planes of
// rows from the bottom of the image up, 1 or 2 bytes a sample, verbatim or run-length encoded
// with tables of row offsets and lengths.
#pragma once

#include <string>
#include <vector>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kSgiReaderTitle = "Moltrave SGIRGB File Format Reader";
inline constexpr const char* kSgiWriterTitle = "Moltrave SGIRGB Writer";

ImgBuffer* ReadSGIImage(const char* path, const FrameReadParams& params);
ImgBuffer* ReadSGIMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name);

// One channel row's packets (samples of 1 or 2 bytes, written big-endian), ending with 0.
void EncodeSgiRow(const uint16_t* samples, int32_t count, bool wide, std::string* out);

// The whole file for `channels` planes (3 or 4) of width x height samples, plane-major with
// rows from the bottom: planes[c][y * width + x].
std::string EncodeSgi(const std::vector<std::vector<uint16_t>>& planes, int32_t width,
                      int32_t height, bool wide, bool compress);

class SGIMovieOutput : public FlagSequenceOutput {
 public:
  SGIMovieOutput();
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "sgi"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override;

 protected:
  const char* Question() const override { return "Write compressed SGI files? "; }
  const char* WriterTitle() const override { return "Moltrave SGI File Format Writer"; }
};

}  // namespace molt
