// Reading PNG files. libpng reports errors by a long jump back into DecodePng, so that
// function keeps only plain pointers (released in one place) and nothing with a destructor.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mediaio/common/read_support.h"
#include "mediaio/png/png_format.h"

namespace molt {
namespace {

struct PngSource {
  // Either a file or bytes in memory.
  std::FILE* file = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char message[160] = {0};
};

void OnError(png_structp png, png_const_charp text) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", text ? text : "damaged file");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->pos) png_error(png, "Unexpected end of file");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

struct Layout {
  bool wide;       // 16-bit samples stay 16-bit
  bool has_alpha;  // the rows carry a fourth (alpha) sample
  int alpha_mode;  // 1 plane, -1 asked for but absent, 0 not asked for
};

// Asks libpng for colour rows of 3 samples (4 with alpha kept): see png_format.h.
Layout SetTransforms(png_structp png, png_infop info, const FrameReadParams& params) {
  const int depth = png_get_bit_depth(png, info);
  const int colour = png_get_color_type(png, info);
  if (depth < 8) png_set_packing(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (trns) png_set_tRNS_to_alpha(png);
  Layout layout{false, false, 0};
  if (depth == 16) {
    if (params.depthMode == 0) {
      png_set_strip_16(png);
    } else {
      png_set_swap(png);
      layout.wide = true;
    }
  }
  if (!layout.wide) png_set_bgr(png);
  // Grey-with-alpha and transparency chunks deliver alpha as RGBA does: take it the same way.
  const bool file_alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  if (params.wantAlpha) {
    layout.alpha_mode = file_alpha ? 1 : -1;
    layout.has_alpha = file_alpha;
  } else if (file_alpha) {
    png_set_strip_alpha(png);
  }
  return layout;
}

// Hands row y (libpng's layout) to the image.
void StoreRow(ImgBuffer* image, const Layout& layout, int32_t y, const uint8_t* row,
              uint8_t* spread, uint8_t* alpha) {
  const int32_t w = image->Wid();
  if (layout.wide) {
    const auto* src = reinterpret_cast<const uint16_t*>(row);
    auto* rgba = reinterpret_cast<uint16_t*>(spread);
    const int step = layout.has_alpha ? 4 : 3;
    for (int32_t x = 0; x < w; ++x) {
      rgba[4 * x + 0] = src[step * x + 0];
      rgba[4 * x + 1] = src[step * x + 1];
      rgba[4 * x + 2] = src[step * x + 2];
      rgba[4 * x + 3] = layout.has_alpha ? src[4 * x + 3] : 0xFFFF;
      if (layout.has_alpha) alpha[x] = static_cast<uint8_t>(src[4 * x + 3] >> 8);
    }
    image->SetRowRGBA64(0, y, w, rgba);
  } else if (layout.has_alpha) {
    for (int32_t x = 0; x < w; ++x) {
      spread[3 * x + 0] = row[4 * x + 0];
      spread[3 * x + 1] = row[4 * x + 1];
      spread[3 * x + 2] = row[4 * x + 2];
      alpha[x] = row[4 * x + 3];
    }
    image->SetRowRGB24(0, y, w, spread);
  } else {
    image->SetRowRGB24(0, y, w, row);
  }
  if (layout.alpha_mode == 1) image->SetAlphaRow(0, y, w, alpha);
}

// The decode proper; null on any error, with the reason in source->message.
ImgBuffer* DecodePng(PngSource* source, const FrameReadParams& params) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source, OnError, OnWarning);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  ImgBuffer* volatile image = nullptr;
  uint8_t* volatile pixels = nullptr;   // every row (interlaced files) or one row
  uint8_t* volatile scratch = nullptr;  // spread row and alpha row
  if (setjmp(png_jmpbuf(png))) {
    png_infop info_copy = info;
    png_destroy_read_struct(&png, info_copy ? &info_copy : nullptr, nullptr);
    std::free(pixels);
    std::free(scratch);
    if (image) BufferHold drop(image);
    return nullptr;
  }
  if (info == nullptr) png_error(png, "Out of memory");
  if (source->file) {
    png_init_io(png, source->file);
  } else {
    png_set_read_fn(png, source, ReadFromMemory);
  }
  png_read_info(png, info);
  const Layout layout = SetTransforms(png, info, params);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const size_t sample = layout.wide ? 2 : 1;
  const size_t channels = layout.has_alpha ? 4 : 3;
  const size_t row_bytes = png_get_rowbytes(png, info);
  // What the transformations deliver must be what the row code expects.
  if (png_get_channels(png, info) != channels || row_bytes != w * channels * sample) {
    png_error(png, "Unsupported channel layout");
  }
  image = NewReaderBuffer(w, h, params.depthMode, layout.wide ? 1 : 0);
  if (image == nullptr) png_error(png, "Image too large");
  image->SetAlphaMode(layout.alpha_mode);
  const size_t rows_held = interlaced ? h : 1;
  pixels = static_cast<uint8_t*>(std::malloc(row_bytes * rows_held));
  scratch = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * 9));
  if (pixels == nullptr || scratch == nullptr) png_error(png, "Out of memory");
  if (interlaced) {
    // Each pass adds pixels to rows of the earlier passes: keep every row.
    png_bytep* rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + row_bytes * y;
    png_read_image(png, rows);
    png_free(png, rows);
    for (png_uint_32 y = 0; y < h; ++y) {
      StoreRow(image, layout, y, pixels + row_bytes * y, scratch, scratch + w * 8);
    }
  } else {
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, pixels, nullptr);
      StoreRow(image, layout, y, pixels, scratch, scratch + w * 8);
    }
  }
  png_read_end(png, nullptr);
  ImgBuffer* result = image;
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(pixels);
  std::free(scratch);
  return result;
}

ImgBuffer* Decode(PngSource* source, const FrameReadParams& params, const char* name) {
  ImgBuffer* image = DecodePng(source, params);
  if (image == nullptr) {
    return ReportReadFailure(kPngReaderTitle,
                             source->message[0] ? source->message : "Could not read image",
                             name);
  }
  return image;
}

}  // namespace

ImgBuffer* ReadPNGImage(const char* path, const FrameReadParams& params) {
  PngSource source;
  source.file = std::fopen(path, "rb");
  if (source.file == nullptr) return ReportReadFailure(kPngReaderTitle, "Could not open file", path);
  ImgBuffer* image = Decode(&source, params, path);
  std::fclose(source.file);
  return image;
}

ImgBuffer* ReadPNGMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  PngSource source;
  source.data = data;
  source.size = size;
  return Decode(&source, params, name);
}

}  // namespace molt
