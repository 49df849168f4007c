// Reading OpenEXR files in strips of 16 rows into the sample type asked for.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfThreading.h>
#include <Iex.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "mediaio/common/read_support.h"
#include "mediaio/exr/exr_format.h"
#include "mediaio/exr/exr_meta.h"

namespace molt {
namespace {

// Rows per readPixels call; this caps the strip buffer at w x 16 x 4 samples whatever the image
// height.
constexpr int kStripRows = 16;

// Bytes in memory as an OpenEXR input stream.
class MemoryStream : public Imf::IStream {
 public:
  MemoryStream(const char* data, size_t size) : Imf::IStream("memory"), d_(data), n_(size) {}
  // Throws when fewer than n bytes remain: size 10, position 8 and n 4 throws. The pos_ > n_ test
  // covers a seekg past the end. Returns false once the last byte has been consumed.
  bool read(char c[], int n) override {
    if (n < 0 || pos_ > n_ || static_cast<uint64_t>(n) > n_ - pos_) {
      throw Iex::InputExc("Unexpected end of file");
    }
    std::memcpy(c, d_ + pos_, n);
    pos_ += n;
    return pos_ < n_;
  }
  uint64_t tellg() override { return pos_; }
  // The position is not checked here; read refuses any position past the end.
  void seekg(uint64_t pos) override { pos_ = pos; }

 private:
  const char* d_;
  uint64_t n_;
  uint64_t pos_ = 0;
};

// Maps 0..1 to a byte: 0.5 gives 127.5, which rounds to 128. std::clamp passes NaN through
// unchanged, so NaN is turned into 0 before rounding.
uint8_t AlphaByte(float a) {
  const float v = std::clamp(a * 255.0f, 0.0f, 255.0f);
  return static_cast<uint8_t>(std::lround(std::isnan(v) ? 0.0f : v));
}

// Reads every strip; `half` selects half samples (half results) or float (all others).
template <class Sample>
void ReadStrips(Imf::InputFile& file, const Imath::Box2i& dw, ImgBuffer* image, int32_t depth,
                float scale, bool alpha) {
  const int32_t w = image->Wid(), h = image->Hei();
  // Half samples for half results and float for all others; the library converts the file's
  // channel types into this one.
  const Imf::PixelType type = sizeof(Sample) == 2 ? Imf::HALF : Imf::FLOAT;
  // Four interleaved samples per pixel, R, G, B and A, for up to 16 rows.
  std::vector<Sample> strip(static_cast<size_t>(w) * kStripRows * 4);
  std::vector<float> rgb(static_cast<size_t>(w) * 3);
  std::vector<uint16_t> half_rgb(static_cast<size_t>(w) * 3);
  std::vector<uint16_t> rgb16(static_cast<size_t>(w) * 3);
  std::vector<uint8_t> rgb8(static_cast<size_t>(w) * 3), a(w);
  // xs steps one pixel and ys steps one strip row.
  const size_t xs = sizeof(Sample) * 4, ys = xs * w;
  for (int32_t i = 0; i < h; i += kStripRows) {
    // The last strip may be shorter: h = 40 gives strips of 16, 16 and 8 rows.
    const int32_t n = std::min(kStripRows, h - i);
    // Data-window pixel (x, y) lands at buffer pixel x - min.x of row y - (min.y + i).
    char* base = reinterpret_cast<char*>(strip.data()) -
                 (static_cast<ptrdiff_t>(dw.min.x) * xs) -
                 (static_cast<ptrdiff_t>(dw.min.y) + i) * static_cast<ptrdiff_t>(ys);
    Imf::FrameBuffer fb;
    const char* names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) {
      // A missing colour channel reads as 0 and a missing A reads as 1, so files without alpha
      // come out opaque.
      fb.insert(names[c], Imf::Slice(type, base + c * sizeof(Sample), xs, ys, 1, 1, c == 3 ? 1.0 : 0.0));
    }
    // The frame buffer is rebuilt for each strip because base shifts with i.
    file.setFrameBuffer(fb);
    // Rows are numbered in data-window space, so each strip is offset by the window's min.y.
    file.readPixels(dw.min.y + i, dw.min.y + i + n - 1);
    for (int32_t j = 0; j < n; ++j) {
      const Sample* row = strip.data() + static_cast<size_t>(j) * w * 4;
      for (int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          const float v = static_cast<float>(row[4 * x + c]);
          // Half and float results keep their samples unscaled. 16-bit and 8-bit results are
          // multiplied by scale, clamped and rounded: 0.5 at 8 bits with scale 255 gives 128.
          if (depth == 2) {
            half_rgb[3 * x + c] = static_cast<half>(row[4 * x + c]).bits();
          } else if (depth == 3) {
            rgb[3 * x + c] = v;
          } else if (depth == 1) {
            // The buffer's 16-bit native rows are blue first.
            rgb16[3 * x + 2 - c] = static_cast<uint16_t>(
                std::lround(std::clamp(v * scale, 0.0f, 65535.0f)));
          } else {
            // 8-bit rows are filled blue first, like the 16-bit ones.
            rgb8[3 * x + 2 - c] =
                static_cast<uint8_t>(std::lround(std::clamp(v * scale, 0.0f, 255.0f)));
          }
        }
        if (alpha) a[x] = AlphaByte(static_cast<float>(row[4 * x + 3]));
      }
      const int32_t y = i + j;
      if (depth == 2) {
        image->SetRowHalf(0, y, w, half_rgb.data());
      } else if (depth == 3) {
        image->SetRowFloat(0, y, w, rgb.data());
      } else if (depth == 1) {
        image->SetRow16(0, y, w, rgb16.data());
      } else {
        image->SetRowRGB24(0, y, w, rgb8.data());
      }
      if (alpha) image->SetAlphaRow(0, y, w, a.data());
    }
  }
}

ImgBuffer* ReadOpen(Imf::InputFile& file, const FrameReadParams& params, const char* name) {
  const Imf::Header& header = file.header();
  const Imath::Box2i dw = header.dataWindow();
  const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
  // The 64-bit arithmetic keeps the window's subtraction from overflowing int32 before the size
  // reaches NewReaderBuffer.
  const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
  const Imf::Channel* g = header.channels().findChannel("G");
  // A half G gives source depth 2; a float, other-typed or missing G gives 3.
  const int32_t src_depth = (g != nullptr && g->type == Imf::HALF) ? 2 : 3;
  // -1 takes the source depth and 100 means half. Any value outside 0..3 falls back to 8-bit, so 7
  // gives 0.
  int32_t depth = params.depthMode == -1 ? src_depth : params.depthMode;
  if (depth == 100) depth = 2;
  if (depth < 0 || depth > 3) depth = 0;
  BufferHold image(NewReaderBuffer(w, h, depth, src_depth));
  if (!image) return ReportReadFailure(kExrReaderTitle, "Image too large", name);
  const bool alpha = params.wantAlpha != 0 && header.channels().findChannel("A") != nullptr;
  // The mode is 0 when alpha was not asked for, 1 when it was asked for and A exists, and -1 when
  // it was asked for but the file has no A.
  image->SetAlphaMode(params.wantAlpha == 0 ? 0 : alpha ? 1 : -1);
  // The scale is 2^(rangeAdjust / 2), so 0 gives 1 and 2 gives 2.
  const float s = static_cast<float>(std::pow(2.0, params.rangeAdjust / 2));
  if (depth == 2) {
    ReadStrips<half>(file, dw, image.get(), depth, s, alpha);
  } else {
    // Integer results fold the scale into their 0..65535 or 0..255 range.
    ReadStrips<float>(file, dw, image.get(), depth, depth == 1 ? s * 65535 : s * 255, alpha);
  }
  // Half and float results keep unscaled values and record the scale as their white scale instead.
  if (depth >= 2) image->SetWhiteScale(s);
  // Metadata comes last; AddExrMetadata catches its own exceptions, so the pixels read so far are
  // kept.
  AddExrMetadata(header, image.get());
  return image.release();
}

}  // namespace

void EnsureExrLibrary() {
  static std::once_flag once;
  // call_once runs the library's setup only once, even when first calls happen at the same time.
  std::call_once(once, [] { Imf::staticInitialize(); });
}

ImgBuffer* ReadEXRImage(const char* path, const FrameReadParams& params) {
  EnsureExrLibrary();
  // The file is probed first, so a missing or empty file gets its own message rather than the
  // library's.
  std::FILE* probe = std::fopen(path, "rb");
  if (probe == nullptr) return ReportReadFailure(kExrReaderTitle, "Could not open file", path);
  const bool empty = std::fgetc(probe) == EOF;
  std::fclose(probe);
  if (empty) return ReportReadFailure(kExrReaderTitle, "The file is empty", path);
  try {
    Imf::InputFile file(path, Imf::globalThreadCount());
    return ReadOpen(file, params, path);
  } catch (const std::exception& e) {
    return ReportReadFailure(kExrReaderTitle, e.what(), path);
  }
}

ImgBuffer* ReadEXRMemory(const char* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  EnsureExrLibrary();
  try {
    MemoryStream stream(data, size);
    Imf::InputFile file(stream, 0);
    return ReadOpen(file, params, name);
  } catch (const std::exception& e) {
    // Library exceptions, including the stream's end-of-file, become a read failure carrying their
    // text.
    return ReportReadFailure(kExrReaderTitle, e.what(), name);
  }
}

}  // namespace molt
