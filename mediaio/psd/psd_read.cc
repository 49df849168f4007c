// Reading Photoshop documents from memory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/read_support.h"
#include "mediaio/psd/psd_format.h"

namespace molt {
namespace {

// Reads the merged RGB image of a Photoshop document from memory. The 26-byte header is checked by
// offset, and the three length-prefixed sections after it are skipped. The pixel planes are then
// taken raw, or expanded by ReadPackBits with one DecodePackBitsRow call per row. The planes, one
// per channel in file order, are interleaved row by row into the buffer's 8-bit, 16-bit or float
// row setters, with an alpha row when a fourth channel is wanted.
constexpr int kHeaderBytes = 26;

// Reads a 4-byte big-endian length and moves past that many bytes; a length that Seek refuses
// fails the read.
bool SkipSection(ByteSource& src) {
  const uint8_t* len = src.Take(4);
  if (len == nullptr) return false;
  const uint64_t n = uint64_t(len[0]) << 24 | uint64_t(len[1]) << 16 | len[2] << 8 | len[3];
  return src.Seek(src.pos() + n);
}

// Every channel plane, one after another (channels x height rows of width bytes).
bool ReadPackBits(ByteSource& src, int32_t width, uint64_t rows, std::vector<uint8_t>* out) {
  const uint8_t* table = src.Take(2 * rows);
  if (table == nullptr) return false;
  // Longest packed row accepted: width 2 gives 2 * 129 / 128 + 10 = 12, so counts 1 to 11 pass.
  const uint64_t limit = uint64_t(width) * 129 / 128 + 10;
  out->resize(rows * width);
  for (uint64_t r = 0; r < rows; ++r) {
    const uint64_t count = uint64_t(table[2 * r]) << 8 | table[2 * r + 1];
    if (count == 0 || count >= limit) return false;
    const uint8_t* row = src.Take(count);
    if (row == nullptr || !DecodePackBitsRow(row, count, out->data() + r * width, width)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The header byte h is read as signed: -128 is skipped, 0..127 copies the next h + 1 bytes, and
// -1..-127 repeats the next byte 1 - h times; e.g. 0xFE (-2) followed by 7 gives 7, 7, 7.
bool DecodePackBitsRow(const uint8_t* in, size_t count, uint8_t* out, int32_t width) {
  size_t i = 0;
  int32_t x = 0;
  while (x < width) {
    if (i >= count) return false;
    const int8_t h = static_cast<int8_t>(in[i++]);
    if (h == -128) continue;
    if (h >= 0) {
      const int32_t n = std::min<int32_t>(h + 1, width - x);
      if (i + n > count) return false;
      std::memcpy(out + x, in + i, n);
      i += h + 1;
      x += n;
    } else {
      if (i >= count) return false;
      // Runs are cut at the row end: 0x81 (-127) asks for 128 copies, of which only width - x are
      // written.
      const int32_t n = std::min<int32_t>(1 - h, width - x);
      std::memset(out + x, in[i++], n);
      x += n;
    }
  }
  return true;
}

ImgBuffer* ReadPSDImage(const char* path, const FrameReadParams& params) {
  return ReadFileWith(path, params, &ReadPSDMemory, kPsdReaderTitle);
}

ImgBuffer* ReadPSDMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  ByteSource src(data, size);
  if (!src.Has(0, kHeaderBytes)) return ReportReadFailure(kPsdReaderTitle, "Could not read header", name);
  if (std::memcmp(data, "8BPS", 4) != 0 || src.U16At(4, true) != 1 || src.U16At(24, true) != 3) {
    return ReportReadFailure(kPsdReaderTitle, "Not an RGB document of version 1", name);
  }
  const int channels = src.U16At(12, true);
  const uint32_t h = src.U32At(14, true), w = src.U32At(18, true);
  const int bits = src.U16At(22, true);
  if (bits != 8 && bits != 16 && bits != 32) {
    return ReportReadFailure(kPsdReaderTitle, "Unsupported bits a channel", name);
  }
  // Red, green and blue planes are read in every case: fewer than three cannot be an image.
  if (channels < 3) return ReportReadFailure(kPsdReaderTitle, "Fewer than three channels", name);
  BufferHold image(NewReaderBuffer(w, h, params.depthMode, bits == 8 ? 0 : bits == 16 ? 1 : 3));
  if (!image) return ReportReadFailure(kPsdReaderTitle, "Image has no size", name);
  // Alpha is read only when it is asked for and there are exactly four channels; when it is asked
  // for but unavailable, the alpha mode becomes -1.
  const bool alpha = params.wantAlpha != 0 && channels == 4;
  image->SetAlphaMode(params.wantAlpha == 0 ? 0 : alpha ? 1 : -1);
  src.Seek(kHeaderBytes);
  for (int s = 0; s < 3; ++s) {
    if (!SkipSection(src)) return ReportReadFailure(kPsdReaderTitle, "Damaged section length", name);
  }
  const uint8_t* code = src.Take(2);
  if (code == nullptr) return ReportReadFailure(kPsdReaderTitle, "Could not read the compression", name);
  const int compression = code[0] << 8 | code[1];
  const int bytes = bits / 8;
  const uint64_t plane = uint64_t(w) * h * bytes;
  const uint8_t* planes = nullptr;
  std::vector<uint8_t> unpacked;
  if (compression == 0) {
    planes = src.Take(plane * channels);
  } else if (compression == 1 && bits == 8) {
    if (ReadPackBits(src, int32_t(w), uint64_t(channels) * h, &unpacked)) planes = unpacked.data();
  } else {
    return ReportReadFailure(kPsdReaderTitle, "Unsupported compression", name);
  }
  if (planes == nullptr) return ReportReadFailure(kPsdReaderTitle, "Error while reading image data", name);
  std::vector<uint8_t> bgr(size_t(w) * 3), a(w);
  std::vector<uint16_t> rgba(size_t(w) * 4, 0);
  std::vector<float> rgb(size_t(w) * 3);
  const ByteSource px(planes, plane * channels);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Sample c of pixel (x, y) sits at c * plane + (y * w + x) * bytes; e.g. a 2 x 1 image at 8
      // bits has plane 2, so the alpha of pixel 1 is byte 7.
      const uint64_t at = (uint64_t(y) * w + x) * bytes;
      for (int c = 0; c < 3 + (alpha ? 1 : 0); ++c) {
        const uint64_t p = c * plane + at;
        if (bits == 8) {
          const uint8_t v = planes[p];
          if (c < 3) bgr[3 * x + 2 - c] = v; else a[x] = v;
        } else if (bits == 16) {
          const uint16_t v = px.U16At(p, true);
          // The fourth slot of each rgba quad stays 0 from construction; 16-bit alpha keeps only
          // its high byte.
          if (c < 3) rgba[4 * x + c] = v; else a[x] = uint8_t(v >> 8);
        } else {
          const float v = px.F32At(p, true);
          if (c < 3) {
            rgb[3 * x + c] = v;
          } else {
            // Alpha 1.2 scales to 306 and clamps to 255; NaN passes through clamp unchanged, hence
            // the isnan test.
            const float s = std::clamp(v * 255.0f, 0.0f, 255.0f);
            a[x] = uint8_t(std::lround(std::isnan(s) ? 0.0f : s));
          }
        }
      }
    }
    if (bits == 8) {
      image->SetRowRGB24(0, y, w, bgr.data());
    } else if (bits == 16) {
      image->SetRowRGBA64(0, y, w, rgba.data());
    } else {
      image->SetRowFloat(0, y, w, rgb.data());
    }
    if (alpha) image->SetAlphaRow(0, y, w, a.data());
  }
  if (bits == 32 && params.rangeAdjust != 0) {
    // The white scale is 2 to the power rangeAdjust / 2; e.g. rangeAdjust -2 gives 0.5.
    image->SetWhiteScale(std::pow(2.0f, float(params.rangeAdjust) * 0.5f));
  }
  return image.release();
}

}  // namespace molt
