// Reading SGI files from memory; every row offset, length and packet is checked against the
// file and the row.
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/read_support.h"
#include "mediaio/sgi/sgi_format.h"

namespace molt {
namespace {

constexpr int kHeaderBytes = 512;

// Describes the file as its header gives it. channels is the count stored in the file, which can
// exceed the count actually read, and it sizes the row tables.
struct Layout {
  int32_t width, height, channels;  // channels stored in the file
  int bytes;                        // a sample
  bool rle;
};

// Channel row (file row y, channel c) into `out` (width samples); false when damaged.
bool ReadChannelRow(const ByteSource& src, const Layout& f, int32_t y, int c, uint16_t* out) {
  // Rows are stored channel-major: all rows of channel 0, then all rows of channel 1, and so on.
  // So file row y of channel c is entry y + c * height, both in the verbatim planes and in the RLE
  // tables.
  const uint64_t index = uint64_t(y) + uint64_t(c) * f.height;
  const bool wide = f.bytes == 2;
  if (!f.rle) {
    // Verbatim data follows the header with no tables. For example, with 8-bit samples, width 4
    // and height 3, row 2 of channel 1 (index 5) starts at 512 + 20.
    const uint64_t at = kHeaderBytes + index * f.width * f.bytes;
    if (!src.Has(at, uint64_t(f.width) * f.bytes)) return false;
    for (int32_t x = 0; x < f.width; ++x) {
      out[x] = wide ? src.U16At(at + 2 * uint64_t(x), true) : src.data()[at + x];
    }
    return true;
  }
  const uint64_t entries = uint64_t(f.height) * f.channels;
  // The offset table starts right after the header, and the length table follows it after height *
  // channels entries. The caller checks that both tables are present before any row is read, so
  // these reads stay inside the file.
  const uint64_t offset = src.U32At(kHeaderBytes + 4 * index, true);
  const uint64_t length = src.U32At(kHeaderBytes + 4 * (entries + index), true);
  if (!src.Has(offset, length)) return false;
  uint64_t at = offset;
  const uint64_t end = offset + length;
  int32_t x = 0;
  // Takes one sample of packet data and refuses to read past this row's stored length, even where
  // the file goes on.
  auto next = [&](uint16_t* v) {
    if (at + f.bytes > end) return false;
    *v = wide ? src.U16At(at, true) : src.data()[at];
    at += f.bytes;
    return true;
  };
  for (;;) {
    uint16_t control = 0;
    if (!next(&control)) return false;
    // The low 7 bits are the count. If the top bit is set, that many literal samples follow;
    // otherwise one sample follows and is repeated n times. A count of 0 ends the row.
    const int32_t n = control & 0x7F;
    if (n == 0) break;
    if (n > f.width - x) return false;  // a packet that would fill past the row
    if (control & 0x80) {
      for (int32_t i = 0; i < n; ++i) {
        if (!next(&out[x++])) return false;
      }
    } else {
      uint16_t v = 0;
      if (!next(&v)) return false;
      for (int32_t i = 0; i < n; ++i) out[x++] = v;
    }
  }
  // A row that ends early leaves its remaining samples at 0.
  for (; x < f.width; ++x) out[x] = 0;
  return true;
}

}  // namespace

ImgBuffer* ReadSGIImage(const char* path, const FrameReadParams& params) {
  return ReadFileWith(path, params, &ReadSGIMemory, kSgiReaderTitle);
}

ImgBuffer* ReadSGIMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  ByteSource src(data, size);
  if (!src.Has(0, kHeaderBytes)) return ReportReadFailure(kSgiReaderTitle, "Could not read header", name);
  // The header must start with the format's magic number, read big-endian like every other field.
  if (src.U16At(0, true) != 474) return ReportReadFailure(kSgiReaderTitle, "Not SGI RGB File", name);
  Layout f;
  // A nonzero byte 2 selects RLE. Byte 3 gives the sample size, and any value other than 2 is
  // taken as 1.
  f.rle = data[2] != 0;
  f.bytes = data[3] == 2 ? 2 : 1;
  f.width = src.U16At(6, true);
  f.height = src.U16At(8, true);
  f.channels = src.U16At(10, true);
  // The dimension field must be 3 and the word at byte 104 must be zero; the writer leaves it zero
  // by padding the header with zero bytes.
  if (src.U16At(4, true) != 3 || (f.channels != 3 && f.channels != 4) || src.U32At(104, true) != 0) {
    return ReportReadFailure(kSgiReaderTitle, "Only RGB or RGBA files accepted", name);
  }
  const bool wide = f.bytes == 2;
  BufferHold image(NewReaderBuffer(f.width, f.height, params.depthMode, wide ? 1 : 0));
  if (!image) return ReportReadFailure(kSgiReaderTitle, "Image has no size", name);
  // Both tables take 4 bytes per entry for height * channels entries. They are checked once here
  // so ReadChannelRow can read them without its own bounds checks.
  if (f.rle && !src.Has(kHeaderBytes, uint64_t(8) * f.height * f.channels)) {
    return ReportReadFailure(kSgiReaderTitle, "Could not read the row tables", name);
  }
  const bool alpha = params.wantAlpha != 0 && f.channels == 4;
  // The alpha mode is 0 when alpha was not asked for, 1 when it was asked for and the file has
  // four channels, and -1 when it was asked for but is absent.
  image->SetAlphaMode(params.wantAlpha == 0 ? 0 : alpha ? 1 : -1);
  const int read = alpha ? 4 : 3;
  const int32_t w = f.width;
  // rgba starts at 0xFFFF so that a 16-bit file read without alpha keeps its alpha full.
  std::vector<uint16_t> channel(w), rgba(size_t(w) * 4, 0xFFFF);
  std::vector<uint8_t> bgr(size_t(w) * 3), a(w);
  for (int32_t y = 0; y < f.height; ++y) {
    for (int c = 0; c < read; ++c) {
      if (!ReadChannelRow(src, f, y, c, channel.data())) {
        return ReportReadFailure(kSgiReaderTitle, "Error while reading image data", name);
      }
      for (int32_t x = 0; x < w; ++x) {
        if (wide) {
          rgba[4 * x + c] = channel[x];
          if (c == 3) a[x] = uint8_t(channel[x] >> 8);
        } else if (c < 3) {
          // 8-bit rows go to SetRowRGB24 in blue, green, red order, so red (c 0) lands at index 2.
          bgr[3 * x + 2 - c] = uint8_t(channel[x]);
        } else {
          a[x] = uint8_t(channel[x]);
        }
      }
    }
    // File row 0 is the bottom row of the image.
    const int32_t row = f.height - 1 - y;
    if (wide) {
      image->SetRowRGBA64(0, row, w, rgba.data());
    } else {
      image->SetRowRGB24(0, row, w, bgr.data());
    }
    if (alpha) image->SetAlphaRow(0, row, w, a.data());
  }
  return image.release();
}

}  // namespace molt
