// Reading TIFF files: the 16-bit and float scanline branches and the RGBA branch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/error_log.h"
#include "imaging/buffers/pixel_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

// The message is cut at 511 characters. It is prefixed with the reader's title and, when libtiff
// gives one, the module name.
void OnTiffError(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  StringBuf line;
  line.Format("%s: %s%s%s", kTiffReaderTitle, module ? module : "", module ? ": " : "", text);
  LogError(line.Text());
}

// Bytes in memory as a libtiff client file.
struct MemoryFile {
  // pos can move past size after a seek; reads then return nothing instead of failing.
  const uint8_t* data;
  toff_t size;
  toff_t pos;
};

tsize_t MemRead(thandle_t h, tdata_t out, tsize_t n) {
  auto* m = static_cast<MemoryFile*>(h);
  if (n < 0) return -1;
  // Nothing is left to read when pos is at or beyond the end.
  const toff_t left = m->pos < m->size ? m->size - m->pos : 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), left);
  std::memcpy(out, m->data + m->pos, count);
  m->pos += count;
  return static_cast<tsize_t>(count);
}
// Writing is refused, since the memory is only ever opened for reading.
tsize_t MemWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(h);
  // Any whence other than SEEK_CUR or SEEK_END counts from the start.
  toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  m->pos = base + off;
  return m->pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Returns 0, so libtiff never maps the memory and uses MemRead instead.
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

struct Header {
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, planar = 1;
};

// 0 when alpha is not wanted, 1 when it is wanted and the file has four samples, and -1 when it is
// wanted but the file has none.
int32_t AlphaModeFor(const FrameReadParams& params, int samples) {
  if (params.wantAlpha == 0) return 0;
  return samples == 4 ? 1 : -1;
}

// The scanline branches: contiguous samples, 3 or 4 a pixel, of 16 bits, 32-bit floats, or
// 8 bits in RGB (libtiff's RGBA reading would premultiply an unassociated alpha and so change
// the colours of every pixel that is not opaque).
ImgBuffer* ReadScanlines(TIFF* tif, const Header& h, const FrameReadParams& params,
                         const char* name) {
  // Bytes a sample: 1, 2 or 4 for 8, 16 or 32 bits.
  const int bytes = h.bits / 8;
  if (h.planar != PLANARCONFIG_CONTIG || (h.samples != 3 && h.samples != 4)) {
    return ReportReadFailure(kTiffReaderTitle, "Unsupported sample layout", name);
  }
  const uint64_t line = TIFFScanlineSize64(tif);
  // The scanline size must equal samples x width x bytes. For example, 29 RGB pixels at 16 bits
  // must give 174 bytes, or the layout is refused.
  if (line == 0 || line != uint64_t{h.samples} * h.width * bytes) {
    return ReportReadFailure(kTiffReaderTitle, "Unsupported sample layout", name);
  }
  const bool is_float = h.bits == 32;
  const bool is_byte = h.bits == 8;
  BufferHold image(
      NewReaderBuffer(h.width, h.height, params.depthMode, is_float ? 3 : is_byte ? 0 : 1));
  if (!image) return ReportReadFailure(kTiffReaderTitle, "Image too large", name);
  const int32_t alpha_mode = AlphaModeFor(params, h.samples);
  image->SetAlphaMode(alpha_mode);
  if (is_float) {
    // Float data gets a white scale of 2 to the power rangeAdjust / 2, so a rangeAdjust of 2 gives
    // 2.0 and 0 gives 1.
    image->SetWhiteScale(params.rangeAdjust != 0 ? std::pow(2.0f, float(params.rangeAdjust) * 0.5f)
                                                 : 1.0f);
  }
  std::vector<uint8_t> raw(line);
  std::vector<uint16_t> rgba(static_cast<size_t>(h.width) * 4);
  std::vector<float> rgb(static_cast<size_t>(h.width) * 3);
  std::vector<uint8_t> alpha(h.width);
  std::vector<uint8_t> bgr(static_cast<size_t>(h.width) * 3);
  PixelAccess access{};
  void* memory = nullptr;
  // Decoding straight into the buffer's memory needs a 16-bit, non-float colour buffer that
  // exposes three 2-byte channels.
  const bool native16 = h.bits == 16 && image->Is16Bit() && image->FloatKind() == 0 &&
                        image->IsMono() == 0 &&
                        image->GetPixelAccess(&access, &memory, nullptr) == 1 &&
                        access.channels == 3 && access.bytesPerSample == 2;
  auto* pixels = static_cast<uint8_t*>(memory);
  const int32_t w = static_cast<int32_t>(h.width);
  for (uint32_t y = 0; y < h.height; ++y) {
    uint16_t* row16 = native16 ? reinterpret_cast<uint16_t*>(pixels + size_t{y} * access.rowStride)
                               : nullptr;
    // Three 16-bit samples a pixel have the size of the buffer's own row: the library decodes
    // straight into it and the swap to blue first runs in place.
    const bool direct = native16 && h.samples == 3;
    if (TIFFReadScanline(tif, direct ? static_cast<void*>(row16) : raw.data(), y, 0) < 0) {
      // Returning here lets BufferHold free the partly filled image.
      return ReportReadFailure(kTiffReaderTitle, "Error while reading image data", name);
    }
    if (is_float) {
      const auto* s = reinterpret_cast<const float*>(raw.data());
      for (int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = s[h.samples * x + c];
        if (h.samples == 4) {
          // 1.5 scales to 382.5 and clamps to 255. A NaN passes through std::clamp unchanged, so
          // the next line turns it into 0.
          const float a = std::clamp(s[4 * x + 3] * 255.0f, 0.0f, 255.0f);
          alpha[x] = static_cast<uint8_t>(std::lround(std::isnan(a) ? 0.0f : a));
        }
      }
      image->SetRowFloat(0, y, w, rgb.data());
    } else if (is_byte) {
      const uint8_t* s = raw.data();
      for (int32_t x = 0; x < w; ++x) {
        // Reverses red, green, blue into the blue-first order that SetRowRGB24 takes.
        for (int c = 0; c < 3; ++c) bgr[3 * x + 2 - c] = s[h.samples * x + c];
        if (h.samples == 4) alpha[x] = s[4 * x + 3];
      }
      image->SetRowRGB24(0, y, w, bgr.data());
    } else if (direct) {
      SwapRgb16(row16, row16, w);
    } else if (native16) {
      // Into the buffer's own rows (blue, green, red 16-bit samples), the alpha aside.
      const auto* s = reinterpret_cast<const uint16_t*>(raw.data());
      Rgba16ToBgr16(s, row16, w);
      // Only the high byte of the 16-bit alpha is kept; 0xABCD becomes 0xAB.
      for (int32_t x = 0; x < w; ++x) alpha[x] = static_cast<uint8_t>(s[4 * x + 3] >> 8);
    } else {
      const auto* s = reinterpret_cast<const uint16_t*>(raw.data());
      for (int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) rgba[4 * x + c] = s[h.samples * x + c];
        // The colour row is given full alpha here; the real alpha goes to SetAlphaRow below.
        rgba[4 * x + 3] = 0xFFFF;
        if (h.samples == 4) alpha[x] = static_cast<uint8_t>(s[4 * x + 3] >> 8);
      }
      image->SetRowRGBA64(0, y, w, rgba.data());
    }
    if (alpha_mode == 1) image->SetAlphaRow(0, y, w, alpha.data());
  }
  // Ownership of the image passes to the caller.
  return image.release();
}

// Every other layout through libtiff's RGBA reading (bottom row first).
ImgBuffer* ReadRgba(TIFF* tif, const Header& h, const FrameReadParams& params, const char* name) {
  BufferHold image(NewReaderBuffer(h.width, h.height, params.depthMode, 0));
  if (!image) return ReportReadFailure(kTiffReaderTitle, "Image too large", name);
  std::vector<uint32_t> raster;
  // A huge width x height can throw bad_alloc, which is reported as too large instead of escaping.
  try {
    raster.resize(static_cast<size_t>(h.width) * h.height);
  } catch (const std::bad_alloc&) {
    return ReportReadFailure(kTiffReaderTitle, "Image too large", name);
  }
  // The last argument of 0 asks libtiff to keep going past errors in the data instead of stopping
  // at the first one.
  if (!TIFFReadRGBAImage(tif, h.width, h.height, raster.data(), 0)) {
    return ReportReadFailure(kTiffReaderTitle, "Could not read image", name);
  }
  const int32_t alpha_mode = AlphaModeFor(params, h.samples);
  image->SetAlphaMode(alpha_mode);
  const int32_t w = static_cast<int32_t>(h.width);
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * 3), alpha(w);
  for (uint32_t y = 0; y < h.height; ++y) {
    // The raster holds the bottom row first, so image row y comes from raster row h - 1 - y; with
    // a height of 4, row 0 comes from raster row 3.
    const auto* px = reinterpret_cast<const uint8_t*>(&raster[size_t{h.height - 1 - y} * w]);
    for (int32_t x = 0; x < w; ++x) {
      bgr[3 * x + 0] = px[4 * x + 2];
      bgr[3 * x + 1] = px[4 * x + 1];
      bgr[3 * x + 2] = px[4 * x + 0];
      alpha[x] = px[4 * x + 3];
    }
    image->SetRowRGB24(0, y, w, bgr.data());
    if (alpha_mode == 1) image->SetAlphaRow(0, y, w, alpha.data());
  }
  return image.release();
}

// Reads the header fields, refuses impossible sizes and sample counts, sends the layout to one of
// the two branches, and adds the EXIF keys last.
ImgBuffer* ReadOpen(TIFF* tif, const FrameReadParams& params, const char* name, uint64_t total) {
  Header h;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &h.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &h.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &h.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &h.planar);
  if (h.width == 0 || h.height == 0) return ReportReadFailure(kTiffReaderTitle, "Image has no size", name);
  // The data cannot be larger than the file times kMaxCompressionRatio. A bits value of 0 is
  // refused too, since it would let any size through.
  if (h.bits == 0 || uint64_t(h.width) * h.height * h.samples * h.bits / 8 / kMaxCompressionRatio > total) {
    return ReportReadFailure(kTiffReaderTitle, kSizeMismatch, name);
  }
  const bool grey8 = h.samples == 1 && h.bits == 8;
  if (!grey8 && h.samples != 3 && h.samples != 4) {
    return ReportReadFailure(kTiffReaderTitle, "Unsupported sample count", name);
  }
  ImgBuffer* image = nullptr;
  uint16_t photometric = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // Only contiguous 8-bit RGB goes to the scanline branch; other 8-bit layouts, grey among them,
  // go through RGBA reading.
  const bool rgb8 = h.bits == 8 && h.samples >= 3 && photometric == PHOTOMETRIC_RGB &&
                    h.planar == PLANARCONFIG_CONTIG;
  if (h.bits == 16 || h.bits == 32 || rgb8) {
    image = ReadScanlines(tif, h, params, name);
  } else {
    image = ReadRgba(tif, h, params, name);
  }
  // EXIF is read after the pixels because ReadTIFFExif leaves the EXIF directory current.
  if (image != nullptr) ReadTIFFExif(tif, image);
  return image;
}

}  // namespace

void InstallTiffHandlers() {
  static std::once_flag once;
  // call_once installs the handlers a single time even when readers start on several threads; a
  // null warning handler silences warnings.
  std::call_once(once, [] {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(OnTiffError);
  });
}

ImgBuffer* ReadTIFFImage(const char* path, const FrameReadParams& params) {
  InstallTiffHandlers();
  TIFF* tif = TIFFOpen(path, "r");
  if (tif == nullptr) return ReportReadFailure(kTiffReaderTitle, "Could not open file", path);
  // The file's byte count feeds the size check in ReadOpen.
  ImgBuffer* image = ReadOpen(tif, params, path, FileByteCount(path));
  TIFFClose(tif);
  return image;
}

ImgBuffer* ReadTIFFMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                          const char* name) {
  InstallTiffHandlers();
  // The MemoryFile lives on the stack, so it must outlast the TIFFClose call below.
  MemoryFile file{data, size, 0};
  TIFF* tif = TIFFClientOpen(name, "rm", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                             MemMap, MemUnmap);
  if (tif == nullptr) return ReportReadFailure(kTiffReaderTitle, "Could not open file", name);
  ImgBuffer* image = ReadOpen(tif, params, name, size);
  TIFFClose(tif);
  return image;
}

}  // namespace molt
