// TIFF stills and sequences through libtiff. 16-bit and 32-bit float RGB(A) files are read
// scanline by scanline; every other layout libtiff can turn into RGBA (8-bit, grey, palette,
// other depths) goes through its RGBA image reading. The writer writes 8-bit, 16-bit or float
// RGB(A), LZW-compressed when its flag is set, and stores the image's camera metadata as TIFF
// and EXIF tags, which the reader turns back into metadata keys.
#pragma once

#include <tiffio.h>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/output/sequence_output.h"

namespace molt {

inline constexpr const char* kTiffReaderTitle = "Moltrave TIFF File Format Reader";
inline constexpr const char* kTiffWriterTitle = "Moltrave TIFF File Format Writer";

// A new buffer with the file's metadata keys, or null when libtiff cannot open the file or
// its layout is not one of the above (reported in the error log).
ImgBuffer* ReadTIFFImage(const char* path, const FrameReadParams& params);
// The same from bytes in memory (fuzz target, tests); `name` labels reports.
ImgBuffer* ReadTIFFMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                          const char* name);

// Reads the main-directory and EXIF tags of an open file into metadata keys.
void ReadTIFFExif(TIFF* tif, ImgBuffer* image);
// Writes the main-directory tags, the main directory and the EXIF directory; false when a
// directory could not be written.
bool WriteTIFFExif(TIFF* tif, const ImgBuffer& image);

// Writes the image (8, 16 or 32 bits a sample by its kind) through SafeSave, with EXIF tags
// from its metadata. False, with an existing file untouched, on any failure.
bool WriteTIFFImage(const char* path, const ImgBuffer& image, bool alpha, bool compress);

// Installs, once, libtiff handlers that send its errors to the error log and drop warnings.
void InstallTiffHandlers();

class TIFFMovieOutput : public FlagSequenceOutput {
 public:
  TIFFMovieOutput();
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "tif"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override {
    return WriteTIFFImage(file_name, image, alphaFlag != 0, flag != 0);
  }

 protected:
  const char* Question() const override { return "Write compressed(LZW) TIFF files? "; }
  const char* WriterTitle() const override { return kTiffWriterTitle; }
};

}  // namespace molt
