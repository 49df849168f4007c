// Writing PNG files through SafeSave. As in reading, the function with the long-jump target
// keeps only plain pointers; the save itself lives in the caller.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "foundation/safe_save.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/png/png_format.h"

namespace molt {
namespace {

// Encodes an image as a non-interlaced 8- or 16-bit RGB or RGBA PNG into a SafeSave stream.
// WritePNGImage refuses empty sizes, begins the save, has EncodePng write every row, and commits
// only after encoding succeeded. libpng errors reach OnError, which copies the text into PngSink
// and long-jumps back to EncodePng's cleanup branch, so WritePNGImage can report that message.
struct PngSink {
  char message[160] = {0};
};

void OnError(png_structp png, png_const_charp text) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", text ? text : "write failed");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool EncodePng(std::FILE* file, const ImgBuffer& image, bool alpha, PngSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Declared volatile so values assigned after setjmp are still seen after the long jump; both
  // start null, so freeing them on an early error does nothing.
  uint8_t* volatile row = nullptr;
  uint8_t* volatile scratch = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_infop info_copy = info;
    png_destroy_write_struct(&png, info_copy ? &info_copy : nullptr);
    std::free(row);
    std::free(scratch);
    return false;
  }
  if (info == nullptr) png_error(png, "Out of memory");
  png_init_io(png, file);
  const int32_t w = image.Wid();
  const int32_t h = image.Hei();
  const bool wide = HasWideSamples(image);
  png_set_IHDR(png, info, w, h, wide ? 16 : 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Set after png_write_info so the header is not affected; PackedRow16 fills rows with host-order
  // samples, and libpng swaps the bytes of each into the file's big-endian order.
  if (wide) png_set_swap(png);  // rows hold native (little-endian) samples
  // Eight bytes a pixel fits the widest row, four 16-bit RGBA samples, so one allocation serves
  // every depth and alpha choice.
  row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * 8));
  scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * 8));
  if (row == nullptr || scratch == nullptr) png_error(png, "Out of memory");
  for (int32_t y = 0; y < h; ++y) {
    if (wide) {
      PackedRow16(image, y, alpha, reinterpret_cast<uint16_t*>(row),
                  reinterpret_cast<uint16_t*>(scratch));
    } else {
      PackedRow8(image, y, alpha, row, scratch);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::free(row);
  std::free(scratch);
  return true;
}

}  // namespace

bool WritePNGImage(const char* path, const ImgBuffer& image, bool alpha) {
  if (image.Wid() <= 0 || image.Hei() <= 0) {
    return ReportWriteFailure(kPngWriterTitle, "Image has no size", path);
  }
  SafeSave save;
  if (!save.Begin(path)) return ReportWriteFailure(kPngWriterTitle, save.error(), path);
  std::FILE* file = save.Stream();
  PngSink sink;
  // A null stream or a failed encode returns before Commit, so a partly written file never takes
  // the place of the one at the path.
  if (file == nullptr || !EncodePng(file, image, alpha, &sink)) {
    return ReportWriteFailure(kPngWriterTitle,
                              sink.message[0] ? sink.message : "Could not write image", path);
  }
  if (!save.Commit()) return ReportWriteFailure(kPngWriterTitle, save.error(), path);
  return true;
}

}  // namespace molt
