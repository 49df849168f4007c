// Writing DPX files: the 2048 header bytes and the rows of the chosen layout, saved whole.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/dpx/dpx_format.h"
#include "mediaio/output/writer_defaults.h"

namespace molt {
namespace {

// Builds a complete DPX file in memory and saves it in one piece. ChooseDpxLayout picks one of six
// layouts from the image's sample kind, the alpha request and the squish flag. Info maps that
// layout to its header numbers and its bytes per pixel. Header starts from a 2048-byte block of
// 0xFF and patches fields into it with Set32, Set16, SetFloat and SetText in the chosen byte
// order, and EncodeDpx then appends the pixel rows, top row first. DPXMovieOutput's WriteImage
// saves a little-endian file in the chosen layout, while WriteRGBA32 saves raw frames as
// big-endian 10-bit RGB and then advances the sequence number.
constexpr int kHeaderBytes = 2048;
// The version text the headers carry.
constexpr const char* kProgramVersion = "2023.04.1056";

// Per-layout header values: the bit depth and descriptor bytes, the packing field, the default
// description, the high code value, and the bytes per pixel used for the file size and the
// reserve.
struct LayoutInfo {
  uint8_t depth, descriptor;
  uint16_t packing;
  const char* text;
  uint32_t high_code;
  int bytes_per_pixel;
};

// Layouts with alpha get descriptor 51 and those without get 50. Only the 10-bit layout has
// packing 1 and high code 1023, and it needs 4 bytes per pixel like 8-bit RGBA because its three
// samples share one 32-bit word. The default branch serves kRgb10 and any other value.
LayoutInfo Info(DpxLayout layout) {
  switch (layout) {
    case DpxLayout::kRgbaFloat: return {32, 51, 0, "32b F RGBA", 65535, 16};
    case DpxLayout::kRgbFloat: return {32, 50, 0, "32b F RGB", 65535, 12};
    case DpxLayout::kRgba16: return {16, 51, 0, "16b RGBA", 65535, 8};
    case DpxLayout::kRgb16: return {16, 50, 0, "16b RGB", 65535, 6};
    case DpxLayout::kRgba8: return {8, 51, 0, "8b RGBA", 255, 4};
    default: return {10, 50, 1, "10b RGB", 1023, 4};
  }
}

// Writes a number at `at` of the header in the file's order.
void Set32(std::string& h, size_t at, uint32_t v, bool big) {
  std::string s;
  PutU32(s, v, big);
  h.replace(at, 4, s);
}
void Set16(std::string& h, size_t at, uint16_t v, bool big) {
  std::string s;
  PutU16(s, v, big);
  h.replace(at, 2, s);
}
// Copies the float's bit pattern into an integer so that Set32's byte ordering applies to it
// unchanged.
void SetFloat(std::string& h, size_t at, float f, bool big) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Set32(h, at, bits, big);
}
// A text and its NUL at `at`, cut to `room` bytes in all.
void SetText(std::string& h, size_t at, const char* text, size_t room) {
  // Bytes after the NUL keep the header's 0xFF fill. For example, "16b RGB" with room 32 writes 7
  // bytes and puts the NUL at offset 7.
  const size_t n = std::min(std::strlen(text), room - 1);
  h.replace(at, n, text, n);
  h[at + n] = '\0';
}

std::string Header(const LayoutInfo& L, int32_t w, int32_t h, bool big, const char* file_name,
                   float aspect, const char* description) {
  // Every field not written below keeps 0xFF, and the test checks this at one reserved byte.
  std::string hd(kHeaderBytes, char(0xFF));
  // The magic is written as plain bytes, so its order alone tells a reader which byte order the
  // numbers use.
  hd.replace(0, 4, big ? "SDPX" : "XPDS", 4);
  Set32(hd, 4, kHeaderBytes, big);
  hd.replace(8, 5, "V1.0\0", 5);
  // Header plus pixels: a 100 x 50 16-bit RGB image gives 2048 + 100 x 50 x 6 = 32048.
  Set32(hd, 16, uint32_t(kHeaderBytes + uint64_t(w) * h * L.bytes_per_pixel), big);
  Set32(hd, 20, 1, big);
  Set32(hd, 24, 1664, big);
  Set32(hd, 28, 384, big);
  Set32(hd, 32, 0, big);
  // The name goes into a 99-byte zero-filled block, so shorter names end in zeros and longer ones
  // are cut at 99 bytes.
  std::string name(99, '\0');
  std::memcpy(&name[0], file_name, std::min<size_t>(99, std::strlen(file_name)));
  hd.replace(36, 99, name);
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The time text has 23 characters, so with its NUL it exactly fills the 24-byte fields at 136
  // and 1532.
  std::strftime(when, sizeof when, "%Y:%m:%d:%H:%M:%S:GMT", &utc);
  SetText(hd, 136, when, 24);
  SetText(hd, 160, "Moltrave", 100);
  // The reader refuses a file whose four bytes here hold 1, which is the test's "encrypted" case.
  Set32(hd, 660, 0xFFFFFFFF, big);
  // Orientation 0 matches the top-first row order EncodeDpx writes. The tests show that 1 reads
  // the rows flipped and 2 is refused.
  Set16(hd, 768, 0, big);
  Set16(hd, 770, 1, big);
  Set32(hd, 772, uint32_t(w), big);
  Set32(hd, 776, uint32_t(h), big);
  // Offsets from e belong to the single image element counted at 770; the tests patch e, e + 20, e
  // + 24, e + 26 and e + 32.
  const size_t e = 780;
  Set32(hd, e, 0, big);
  Set32(hd, e + 4, 0, big);
  SetFloat(hd, e + 8, 0.0f, big);
  Set32(hd, e + 12, L.high_code, big);
  SetFloat(hd, e + 16, 2.047f, big);
  hd[e + 20] = char(L.descriptor);
  hd[e + 21] = 3;
  hd[e + 22] = 1;
  hd[e + 23] = char(L.depth);
  // Only the 10-bit layout sets packing 1, and the reader refuses 10-bit data whose packing is 0.
  Set16(hd, e + 24, L.packing, big);
  Set16(hd, e + 26, 0, big);
  // Pixel data starts right after the header; the padding field at e + 32 stays 0.
  Set32(hd, e + 28, kHeaderBytes, big);
  Set32(hd, e + 32, 0, big);
  Set32(hd, e + 36, 0, big);
  // The same description goes into the element's 32-byte text and into the 100-byte field at 1432.
  SetText(hd, e + 40, description, 32);
  SetText(hd, 1432, description, 100);
  SetText(hd, 1532, when, 24);
  SetText(hd, 1556, "Moltrave", 32);
  SetText(hd, 1588, kProgramVersion, 32);
  // Aspect is stored as a ratio over 1000: 0.9f gives lround(899.99997...) = 900, as the test
  // expects.
  Set32(hd, 1628, uint32_t(std::lround(aspect * 1000.0)), big);
  Set32(hd, 1632, 1000, big);
  return hd;
}

// The appending counterpart of SetFloat, used for the sample data.
void PutFloat(std::string& s, float f, bool big) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(s, bits, big);
}

}  // namespace

// Squished without alpha clears both flags, so 10-bit RGB is chosen; with alpha the squish flag
// has no effect. Float and half images get the float layouts, and 8-bit images without alpha also
// get 10-bit RGB, because there is no 8-bit RGB layout. Example: a half image with no alpha and
// squish set gives kRgb10.
DpxLayout ChooseDpxLayout(const ImgBuffer& image, bool alpha, bool squished) {
  bool is_float = image.FloatKind() != 0;
  bool is16 = image.Is16Bit() != 0;
  if (squished && !alpha) is_float = is16 = false;
  if (is_float) return alpha ? DpxLayout::kRgbaFloat : DpxLayout::kRgbFloat;
  if (is16) return alpha ? DpxLayout::kRgba16 : DpxLayout::kRgb16;
  return alpha ? DpxLayout::kRgba8 : DpxLayout::kRgb10;
}

std::string EncodeDpx(const ImgBuffer& image, DpxLayout layout, bool big, const char* file_name,
                      float pixel_aspect, const char* description) {
  const LayoutInfo L = Info(layout);
  const int32_t w = image.Wid(), h = image.Hei();
  // A null description falls back to the layout's text, such as "16b RGB".
  std::string out = Header(L, w, h, big, file_name, pixel_aspect, description ? description : L.text);
  // Reserving for the header plus every row lets the appends below proceed without growing the
  // string.
  out.reserve(out.size() + size_t(w) * h * L.bytes_per_pixel);
  std::vector<float> rgb(size_t(w) * 3);
  std::vector<uint16_t> rgba(size_t(w) * 4), scratch16(size_t(w) * 4);
  std::vector<uint8_t> bytes(size_t(w) * 4), scratch8(size_t(w) * 4), a(w);
  // Rows go out from y = 0 upward, which matches orientation 0 in the header.
  for (int32_t y = 0; y < h; ++y) {
    switch (layout) {
      case DpxLayout::kRgbaFloat:
      case DpxLayout::kRgbFloat: {
        const bool alpha = layout == DpxLayout::kRgbaFloat;
        image.GetRowFloat(0, y, w, rgb.data());
        if (alpha) AlphaRowOrOpaque(image, y, a.data());
        for (int32_t x = 0; x < w; ++x) {
          for (int c = 0; c < 3; ++c) PutFloat(out, rgb[3 * x + c], big);
          // Alpha bytes from AlphaRowOrOpaque are scaled to 0..1, so 255 is written as 1.0.
          if (alpha) PutFloat(out, a[x] / 255.0f, big);
        }
        break;
      }
      case DpxLayout::kRgba16:
      case DpxLayout::kRgb16: {
        const bool alpha = layout == DpxLayout::kRgba16;
        PackedRow16(image, y, alpha, rgba.data(), scratch16.data());
        // Writes w x 4 or w x 3 samples of 2 bytes each in the file's byte order; without alpha
        // the row's stride is 3.
        for (int32_t i = 0; i < w * (alpha ? 4 : 3); ++i) PutU16(out, rgba[i], big);
        break;
      }
      case DpxLayout::kRgba8:
        // Bytes red, green, blue, alpha: the order the format (and this reader) gives them.
        PackedRow8(image, y, true, bytes.data(), scratch8.data());
        // Single bytes need no byte-order step, so the row is appended as it is.
        out.append(reinterpret_cast<const char*>(bytes.data()), size_t(w) * 4);
        break;
      case DpxLayout::kRgb10:
        PackedRow16(image, y, false, rgba.data(), scratch16.data());
        for (int32_t x = 0; x < w; ++x) {
          // Dividing a 16-bit sample by 64 keeps its top 10 bits, so 65535 becomes 1023. Red lands
          // in bits 22 to 31, green in 12 to 21 and blue in 2 to 11, with the low two bits zero; r
          // = 1023 and g = b = 0 gives 0xFFC00000.
          const uint32_t r = rgba[3 * x] / 64, g = rgba[3 * x + 1] / 64, b = rgba[3 * x + 2] / 64;
          PutU32(out, r << 22 | g << 12 | b << 2, big);
        }
        break;
    }
  }
  return out;
}

// The flag from WriterDefault("dpx") serves as WriteImage's squish choice; the test shows that
// settings "dpx: 1" set it to 1.
DPXMovieOutput::DPXMovieOutput() { flag = WriterDefault("dpx"); }

int32_t DPXMovieOutput::CanWrite(const OutputSpec& spec) {
  // Accepts colour-only requests and declines any request for depth or alpha.
  return spec.wantColour != 0 && spec.wantDepth == 0 && spec.wantAlpha == 0;
}

bool DPXMovieOutput::WriteImage(const char* file_name, const ImgBuffer& image) {
  // alphaFlag and flag choose the layout; the file is little-endian and carries the layout's own
  // description.
  const DpxLayout layout = ChooseDpxLayout(image, alphaFlag != 0, flag != 0);
  std::string error;
  if (!SaveBytes(file_name, EncodeDpx(image, layout, false, file_name, pixelAspect, nullptr), &error)) {
    return ReportWriteFailure(kDpxWriterTitle, error.c_str(), file_name);
  }
  return true;
}

int32_t DPXMovieOutput::WriteRGBA32(const uint8_t* pixels) {
  // Requires pixels, a positive size and a non-empty path.
  if (pixels == nullptr || width <= 0 || height <= 0 || path[0] == 0) return 0;
  char name[kNameBufferSize];
  if (!RawFrameName(name)) return 0;
  BufferHold image = RawFrameImage(pixels, false);
  if (!image) return 0;
  // 8-bit values become 10-bit ones as v x 4 + v / 64, which the 16-bit rows give exactly.
  std::string error;
  // Raw frames are always big-endian 10-bit RGB, so any alpha in the frame is not stored.
  const bool ok = SaveBytes(name, EncodeDpx(*image, DpxLayout::kRgb10, true, name, pixelAspect, "8b RGB(A)"), &error);
  if (!ok) {
    // The number stays, so that the frame can be written again.
    ReportWriteFailure(kDpxWriterTitle, error.c_str(), name);
    return 0;
  }
  // Success advances the name, for example from out0009.dpx to out0010.dpx.
  IncrementFileNumberInPlace(path, sizeof path);
  return 1;
}

}  // namespace molt
