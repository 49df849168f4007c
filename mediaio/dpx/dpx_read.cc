// Reading DPX files from memory: the headers' checks, the ten layouts, rows checked against
// the file before they are decoded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/read_support.h"
#include "mediaio/dpx/dpx_format.h"

namespace molt {
namespace {

// The file and image headers end at byte 1664 (1408 + 256).
constexpr int kHeaderBytes = 1664;
// The first image element's fields start at byte 780 of the file.
constexpr uint64_t kElement = 780;

// What Classify finds for a descriptor, bit depth and packing: layout code, bytes of one row
// before padding, alpha, and the buffer's source depth.
struct Element {
  int code = -1;       // layout code 0..9
  uint64_t row_bytes;  // before padding
  bool has_alpha;
  int src_depth;       // 0 8-bit, 1 16-bit, 3 float
};

// Descriptor 50 is RGB and 51 RGBA; the first matching table row wins. No match returns code -1
// with the other fields unset, so callers check code first.
Element Classify(uint8_t descriptor, uint8_t depth, uint16_t packing, int32_t w) {
  Element e;
  const uint64_t W = uint64_t(w);
  struct Row {
    int code;
    uint8_t desc, depth;
    int packing;  // -1 any
    uint64_t bytes;
    int src;
  } table[] = {
      {0, 50, 10, 1, 4 * W, 1},  {1, 51, 8, 0, 4 * W, 0},   {2, 51, 16, -1, 8 * W, 1},
      {3, 50, 16, -1, 6 * W, 1}, {4, 51, 32, -1, 16 * W, 3}, {5, 50, 32, -1, 12 * W, 3},
      {6, 51, 12, 1, 8 * W, 1},  {7, 50, 12, 1, 6 * W, 1},
      {8, 51, 12, 0, 4 * ((48 * W + 31) / 32), 1}, {9, 50, 12, 0, 4 * ((36 * W + 31) / 32), 1},
  };
  // The packed 12-bit layouts round a row up to whole 32-bit words: code 8 at width 3 is 144 bits,
  // 5 words, 20 bytes; code 9 at width 3 is 108 bits, 4 words, 16 bytes.
  for (const Row& r : table) {
    if (r.desc == descriptor && r.depth == depth && (r.packing < 0 || r.packing == packing)) {
      e.code = r.code;
      e.row_bytes = r.bytes;
      e.has_alpha = descriptor == 51;
      e.src_depth = r.src;
      return e;
    }
  }
  return e;
}

// Bits [bit, bit + 12) of a row of 32-bit words, least significant bit first.
uint16_t Packed12(const ByteSource& src, uint64_t row, uint64_t bit, bool big) {
  // Bit 24 gives word 0, shift 24; as 24 + 12 exceeds 32, the next word is joined above, and bits
  // 24..31 of word 0 and 0..3 of word 1 form the sample.
  const uint64_t word = bit / 32, shift = bit % 32;
  uint64_t v = src.U32At(row + 4 * word, big);
  if (shift + 12 > 32) v |= uint64_t(src.U32At(row + 4 * (word + 1), big)) << 32;
  return uint16_t((v >> shift) & 0xFFF);
}

// Negative signed samples become 0 and others double, e.g. 16384 becomes 32768.
uint16_t Signed16(uint16_t v, bool is_signed) {
  if (!is_signed) return v;
  const int16_t s = int16_t(v);
  return s < 0 ? 0 : uint16_t(std::min(65535, 2 * int(s)));
}

// clamp passes NaN through, so it is caught afterwards and made 0; 0.5 gives 127.5, rounded to
// 128.
uint8_t AlphaFromFloat(float a) {
  const float v = std::clamp(a * 255.0f, 0.0f, 255.0f);
  return uint8_t(std::lround(std::isnan(v) ? 0.0f : v));
}

void DecodeRow(const ByteSource& src, uint64_t at, const Element& e, int32_t w, bool big,
               bool is_signed, bool eight_bit_out, ImgBuffer* image, int32_t y, bool alpha,
               std::vector<uint16_t>& rgba, std::vector<uint8_t>& bgr, std::vector<float>& rgb,
               std::vector<uint8_t>& a) {
  // Code 1 reads p directly because ReadDPXMemory has already checked that every row lies in the
  // file.
  const uint8_t* p = src.data() + at;
  for (int32_t x = 0; x < w; ++x) {
    const uint64_t px = uint64_t(x);
    switch (e.code) {
      case 0: {
        const uint32_t word = src.U32At(at + 4 * px, big);
        // Three 10-bit samples share one word: red bits 22..31, green 12..21, blue 2..11.
        const uint16_t r = (word >> 22) & 0x3FF, g = (word >> 12) & 0x3FF, b = (word >> 2) & 0x3FF;
        if (eight_bit_out) {
          // 8-bit output keeps the top 8 of the 10 bits.
          bgr[3 * x] = uint8_t(b >> 2);
          bgr[3 * x + 1] = uint8_t(g >> 2);
          bgr[3 * x + 2] = uint8_t(r >> 2);
        } else {
          // r x 64 + r / 16 repeats the top bits below: 1023 becomes 65472 + 63 = 65535.
          rgba[4 * x] = uint16_t(r * 64 + r / 16);
          rgba[4 * x + 1] = uint16_t(g * 64 + g / 16);
          rgba[4 * x + 2] = uint16_t(b * 64 + b / 16);
        }
        break;
      }
      case 1:
        // File bytes are red, green, blue, alpha, reordered into the blue-first row SetRowRGB24
        // takes.
        bgr[3 * x] = p[4 * px + 2];
        bgr[3 * x + 1] = p[4 * px + 1];
        bgr[3 * x + 2] = p[4 * px];
        a[x] = p[4 * px + 3];
        break;
      case 2:
      case 3: {
        const int n = e.code == 2 ? 4 : 3;
        for (int c = 0; c < n; ++c) rgba[4 * x + c] = Signed16(src.U16At(at + 2 * (n * px + c), big), is_signed);
        // RGBA alpha is the top byte of the sign-adjusted fourth sample.
        if (n == 4) a[x] = uint8_t(rgba[4 * x + 3] >> 8);
        break;
      }
      case 4:
      case 5: {
        const int n = e.code == 4 ? 4 : 3;
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = src.F32At(at + 4 * (n * px + c), big);
        // The fourth float becomes an alpha byte rather than a colour sample.
        if (n == 4) a[x] = AlphaFromFloat(src.F32At(at + 4 * (n * px + 3), big));
        break;
      }
      case 6:
      case 7: {
        const int n = e.code == 6 ? 4 : 3;
        for (int c = 0; c < n; ++c) {
          const uint16_t v = src.U16At(at + 2 * (n * px + c), big);
          // 12 bits held high in 16: the top 4 bits fill the low 4, e.g. 0xABC0 becomes 0xABCA.
          rgba[4 * x + c] = uint16_t((v & 0xFFF0) + v / 4096);
        }
        // Alpha is read again raw, keeping only its top byte.
        if (n == 4) a[x] = uint8_t(src.U16At(at + 2 * (4 * px + 3), big) >> 8);
        break;
      }
      default: {
        const int n = e.code == 8 ? 4 : 3;
        for (int c = 0; c < n; ++c) {
          // Each pixel takes 12 x n bits and each channel 12 after the last.
          const uint16_t v = Packed12(src, at, uint64_t(12 * n) * px + 12 * c, big);
          // v x 16 + v / 256 widens 12 bits to 16: 0xFFF becomes 0xFFFF; alpha keeps v's top 8
          // bits.
          rgba[4 * x + c] = uint16_t(v * 16 + v / 256);
          if (c == 3) a[x] = uint8_t(v / 16);
        }
        break;
      }
    }
  }
  // The row goes in at the type it was decoded to: bytes for code 1 and 8-bit code 0, floats for 4
  // and 5, 16-bit samples otherwise.
  if (e.code == 1 || (e.code == 0 && eight_bit_out)) {
    image->SetRowRGB24(0, y, w, bgr.data());
  } else if (e.code == 4 || e.code == 5) {
    image->SetRowFloat(0, y, w, rgb.data());
  } else {
    image->SetRowRGBA64(0, y, w, rgba.data());
  }
  if (alpha) image->SetAlphaRow(0, y, w, a.data());
}

}  // namespace

ImgBuffer* ReadDPXImage(const char* path, const FrameReadParams& params) {
  return ReadFileWith(path, params, &ReadDPXMemory, kDpxReaderTitle);
}

ImgBuffer* ReadDPXMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  ByteSource src(data, size);
  // The three header sections must all be in the file before any field is read; together they end
  // at byte 1664, as kHeaderBytes says.
  if (!src.Has(0, 768)) return ReportReadFailure(kDpxReaderTitle, "Could not read header", name);
  if (!src.Has(768, 640)) return ReportReadFailure(kDpxReaderTitle, "Could not read image info", name);
  if (!src.Has(1408, 256)) return ReportReadFailure(kDpxReaderTitle, "Could not read orientation data", name);
  bool big;
  // The magic's byte order sets the byte order of every later field.
  if (std::memcmp(data, "SDPX", 4) == 0) {
    big = true;
  } else if (std::memcmp(data, "XPDS", 4) == 0) {
    big = false;
  } else {
    return ReportReadFailure(kDpxReaderTitle, "Bad magic number, not a DPX file", name);
  }
  const uint32_t key = src.U32At(660, big);
  // Only 0 and all ones count as unencrypted.
  if (key != 0 && key != 0xFFFFFFFF) return ReportReadFailure(kDpxReaderTitle, "Image is encrypted", name);
  const uint16_t orientation = src.U16At(768, big);
  // Orientation 0 is stored top to bottom and 1 bottom to top, flipped below; others are refused.
  if (orientation >= 2) return ReportReadFailure(kDpxReaderTitle, "Unsupported image orientation", name);
  if (src.U16At(770, big) != 1) return ReportReadFailure(kDpxReaderTitle, "More than 1 channel", name);
  const uint32_t w32 = src.U32At(772, big), h32 = src.U32At(776, big);
  // All ones means undefined and is taken as unsigned; encoding and padding below treat all ones
  // as 0 likewise.
  uint32_t sign = src.U32At(kElement, big);
  if (sign == 0xFFFFFFFF) sign = 0;
  // Descriptor and bit depth are single bytes, so byte order does not apply.
  const uint8_t descriptor = data[kElement + 20], depth = data[kElement + 23];
  const uint16_t packing = src.U16At(kElement + 24, big);
  uint16_t encoding = src.U16At(kElement + 26, big);
  if (encoding == 0xFFFF) encoding = 0;
  const uint64_t offset = src.U32At(kElement + 28, big);
  uint64_t padding = src.U32At(kElement + 32, big);
  if (padding == 0xFFFFFFFF) padding = 0;
  if (sign != 0 && depth != 16 && depth != 32) return ReportReadFailure(kDpxReaderTitle, "Pixels are signed", name);
  // Sides are checked before the int32 casts; too-large sides share the no-size message.
  if (w32 == 0 || h32 == 0 || w32 > kMaxImageSide || h32 > kMaxImageSide) {
    return ReportReadFailure(kDpxReaderTitle, "Image has no size", name);
  }
  const int32_t w = int32_t(w32), h = int32_t(h32);
  const Element e = Classify(descriptor, depth, packing, w);
  if (e.code < 0) return ReportReadFailure(kDpxReaderTitle, "Unrecognized data format", name);
  if (encoding != 0) return ReportReadFailure(kDpxReaderTitle, "Data is run-length-coded", name);
  // Every row must be in the file: a truncated file is refused, not read past its end.
  const uint64_t stride = e.row_bytes + padding;
  // The last row needs no padding after it: code 0 at width 100 with padding 8 gives stride 408,
  // so height 2 needs 408 + 400 = 808 bytes from offset.
  if (!src.Has(offset, stride * (h - 1) + e.row_bytes)) {
    return ReportReadFailure(kDpxReaderTitle, "Error while reading image data", name);
  }
  // Only 10-bit RGB is decoded straight to bytes, and only when depth mode 0 is asked for.
  const bool eight_bit_out = e.code == 0 && params.depthMode == 0;
  BufferHold image(NewReaderBuffer(w, h, params.depthMode, e.src_depth));
  if (!image) return ReportReadFailure(kDpxReaderTitle, "Image too large", name);
  const bool alpha = params.wantAlpha != 0 && e.has_alpha;
  // Alpha mode -1: the file has no alpha; 0: it has alpha not asked for; 1: alpha kept.
  image->SetAlphaMode(!e.has_alpha ? -1 : alpha ? 1 : 0);
  if ((e.code == 4 || e.code == 5) && params.rangeAdjust != 0) {
    // Float layouts with a range adjustment get white scale 2 to the power of half of it: 2 gives
    // 2.0, -2 gives 0.5.
    image->SetWhiteScale(std::pow(2.0f, float(params.rangeAdjust) * 0.5f));
  }
  // 0xFFFF leaves the fourth slot full for RGB layouts, which never write it.
  std::vector<uint16_t> rgba(size_t(w) * 4, 0xFFFF);
  std::vector<uint8_t> bgr(size_t(w) * 3), a(w);
  std::vector<float> rgb(size_t(w) * 3);
  for (int32_t j = 0; j < h; ++j) {
    // Orientation 1 sends file row j to image row h - 1 - j.
    const int32_t y = orientation == 1 ? h - 1 - j : j;
    DecodeRow(src, offset + stride * j, e, w, big, sign != 0, eight_bit_out, image.get(), y,
              alpha, rgba, bgr, rgb, a);
  }
  // BufferHold gives up the buffer here, so the caller owns it.
  return image.release();
}

}  // namespace molt
