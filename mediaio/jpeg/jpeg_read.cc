// Reading JPEG files. libjpeg reports fatal errors through error_exit, which here jumps back
// to the decode function instead of ending the process; that function keeps only plain
// pointers, released in one place.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "mediaio/common/read_support.h"
#include "mediaio/jpeg/jpeg_error_jump.h"
#include "mediaio/jpeg/jpeg_format.h"

namespace molt {
namespace {

// APP1 markers are kept up to this size (the largest a marker can be).
constexpr unsigned kMaxApp1 = 65535;

// Warnings (level -1: corrupt or truncated data) are counted and checked after each read;
// nothing is shown.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;
}

void ExifFromMarkers(j_decompress_ptr cinfo, ImgBuffer* image) {
  ExifInfo info;
  bool any = false;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    any = true;
    ParseExif(m->data, m->data_length, &info);
  }
  if (any) SetExifMeta(info, image);
}

ImgBuffer* Decode(std::FILE* file, const uint8_t* data, size_t size,
                  const FrameReadParams& params, char* message) {
  const uint64_t total = file ? FileByteCount(file) : size;
  jpeg_decompress_struct cinfo;
  JpegErrorJump err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegJumpOnFatal;
  err.mgr.emit_message = OnMessage;
  err.message[0] = 0;
  ImgBuffer* volatile image = nullptr;
  uint8_t* volatile rows = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(rows);
    if (image) BufferHold drop(image);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  if (file) {
    jpeg_stdio_src(&cinfo, file);
  } else {
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  }
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, kMaxApp1);
  jpeg_read_header(&cinfo, TRUE);
  // Grey and YCbCr files become RGB; other colour spaces (CMYK) are refused below.
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE || cinfo.jpeg_color_space == JCS_YCbCr ||
      cinfo.jpeg_color_space == JCS_RGB) {
    // Blue first, the buffer's own row order, so that rows go in without a pass of their own.
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    std::snprintf(err.message, sizeof err.message, "Unsupported colour space");
    std::longjmp(err.jump, 1);
  }
  const int32_t w = cinfo.output_width;
  const int32_t h = cinfo.output_height;
  if (!SizeFitsData(w, h, 3, total, kMaxCompressionRatio)) {
    std::snprintf(err.message, sizeof err.message, "%s", kSizeMismatch);
    std::longjmp(err.jump, 1);
  }
  image = NewReaderBuffer(w, h, params.depthMode, 0);
  if (image == nullptr) {
    std::snprintf(err.message, sizeof err.message, "Image too large");
    std::longjmp(err.jump, 1);
  }
  const size_t stride = static_cast<size_t>(w) * 3;
  rows = static_cast<uint8_t*>(std::malloc(stride * 4));
  if (rows == nullptr) {
    std::snprintf(err.message, sizeof err.message, "Out of memory");
    std::longjmp(err.jump, 1);
  }
  JSAMPROW pointers[4];
  for (int i = 0; i < 4; ++i) pointers[i] = rows + stride * i;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t first = cinfo.output_scanline;
    const int32_t got = jpeg_read_scanlines(&cinfo, pointers, 4);
    if (cinfo.err->num_warnings != 0) {
      std::snprintf(err.message, sizeof err.message, "Corrupt or truncated data");
      std::longjmp(err.jump, 1);
    }
    for (int32_t i = 0; i < got; ++i) image->SetRowRGB24(0, first + i, w, pointers[i]);
  }
  ExifFromMarkers(&cinfo, image);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(rows);
  return image;
}

}  // namespace

ImgBuffer* ReadJPEGImage(const char* path, const FrameReadParams& params) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return ReportReadFailure(kJpegReaderTitle, "Could not open file", path);
  char message[JMSG_LENGTH_MAX] = {0};
  ImgBuffer* image = Decode(file, nullptr, 0, params, message);
  std::fclose(file);
  if (image == nullptr) return ReportReadFailure(kJpegReaderTitle, message, path);
  return image;
}

ImgBuffer* ReadJPEGMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                          const char* name) {
  char message[JMSG_LENGTH_MAX] = {0};
  ImgBuffer* image = Decode(nullptr, data, size, params, message);
  if (image == nullptr) return ReportReadFailure(kJpegReaderTitle, message, name);
  return image;
}

}  // namespace molt
