// JPEG stills and sequences through libjpeg, with the camera facts of the EXIF block as
// metadata keys. libjpeg's errors (which by default end the process) and its warnings (corrupt
// or truncated data) both end the read with no image; a failed write is reported as one.
#pragma once

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/jpeg/exif_parser.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kJpegReaderTitle = "Moltrave JPEG File Format Reader";
inline constexpr const char* kJpegWriterTitle = "Moltrave JPEG File Format Writer";

ImgBuffer* ReadJPEGImage(const char* path, const FrameReadParams& params);
// The same from bytes in memory (fuzz target, tests); `name` labels reports.
ImgBuffer* ReadJPEGMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                          const char* name);
// Sets the metadata keys of the EXIF facts on the image.
void SetExifMeta(const ExifInfo& info, ImgBuffer* image);

// Writes the image as an 8-bit RGB JPEG of the quality (clamped to 1..100) through SafeSave.
bool WriteJPEGImage(const char* path, const ImgBuffer& image, int quality);

class JPEGMovieOutput : public ImageSequenceOutput {
 public:
  JPEGMovieOutput();
  // Exactly one of colour and depth, and no alpha.
  int32_t CanWrite(const OutputSpec& spec) override;
  int32_t CanWriteAlpha(const OutputSpec& spec) override { return spec.wantAlpha == 0; }
  // "none" gives 100; "jpg: %d" its number; anything else the remembered quality.
  void ParseSettings(const char* text) override;
  // Parses the text. The quality dialog belongs to the Win32 front end; without it the text
  // is only parsed.
  void EditSettings(void* parent_window, StringBuf& settings) override;
  int32_t HasSettings() override { return 1; }
  const char* Extension() override { return "jpg"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override {
    return WriteJPEGImage(file_name, image, quality);
  }
  int32_t Quality() const { return quality; }
  // Sets the quality (the dialog's OK): also the rewritten text and the remembered default.
  void SetQuality(int32_t value, StringBuf* settings);

 private:
  int32_t quality = 85;
};

}  // namespace molt
