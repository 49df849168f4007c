// Writing Targa files: header, rows (run-length packets when compressing), extension area
// and footer, saved whole through SafeSave.
#include <cmath>
#include <cstring>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/output/writer_defaults.h"
#include "mediaio/tga/targa_format.h"

namespace molt {
namespace {

// Upper bound on pixels in one packet: the count is stored less one in the header's low seven
// bits, so 128 is the most it can hold.
constexpr int kMaxPacket = 128;

// Takes the first three bytes in reverse order, so the RGBA input is written as blue, green, red,
// with alpha after them only when bpp is 4.
void PutPixel(const uint8_t* p, int bpp, std::string* out) {
  out->push_back(char(p[2]));
  out->push_back(char(p[1]));
  out->push_back(char(p[0]));
  if (bpp == 4) out->push_back(char(p[3]));
}

// Compares all four bytes, alpha included, so pixels that differ only in alpha never share a run,
// even when bpp is 3 and alpha is not written.
bool Same(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 4) == 0; }

void ExtensionArea(float pixel_aspect, bool alpha, std::string* out) {
  std::string area(495, '\0');
  area[0] = char(495 & 0xFF);
  area[1] = char(495 >> 8);
  std::memcpy(&area[426], "Moltrave", 8);
  area[469] = ' ';
  // Stored as a ratio over 1000; for example, an aspect of 0.9 becomes 900/1000.
  const long num = std::lround(pixel_aspect * 1000.0);
  area[474] = char(num & 0xFF);
  area[475] = char((num >> 8) & 0xFF);
  area[476] = char(1000 & 0xFF);
  area[477] = char(1000 >> 8);
  area[494] = alpha ? 3 : 0;
  out->append(area);
}

}  // namespace

void EncodeTargaRow(const uint8_t* rgba, int32_t width, int bpp, std::string* out) {
  int32_t x = 0;
  while (x < width) {
    const uint8_t* p = rgba + 4 * x;
    // A run needs at least two equal neighbours. For example, 300 equal pixels give runs of 128,
    // 128 and 44, each stored as one header byte and one pixel.
    if (x + 1 < width && Same(p, p + 4)) {
      int32_t n = 2;
      while (x + n < width && n < kMaxPacket && Same(p, rgba + 4 * (x + n))) ++n;
      // The high bit marks a run. A run of 3 gives the header 0x82.
      out->push_back(char(0x80 | (n - 1)));
      PutPixel(p, bpp, out);
      x += n;
      continue;
    }
    // A raw packet stops before a pixel that equals the one after it, so a run can start
    // there; the row's last pixel always joins it.
    int32_t n = 1;
    while (x + n < width && n < kMaxPacket &&
           !(x + n + 1 < width && Same(rgba + 4 * (x + n), rgba + 4 * (x + n + 1)))) {
      ++n;
    }
    out->push_back(char(n - 1));
    for (int32_t i = 0; i < n; ++i) PutPixel(rgba + 4 * (x + i), bpp, out);
    x += n;
  }
}

std::string EncodeTarga(const uint8_t* rgba, int32_t width, int32_t height, bool alpha,
                        bool compress, float pixel_aspect) {
  const int bpp = alpha ? 4 : 3;
  std::string out;
  // Header, uncompressed pixels, and room for the extension area and footer, which take 521 bytes.
  out.reserve(18 + size_t(width) * height * bpp + 600);
  out.append(2, '\0');
  // The image type field: 10 marks run-length true-colour data and 2 uncompressed data.
  out.push_back(compress ? 10 : 2);
  out.append(9, '\0');
  // The size is stored in 16 bits, which is why WriteImage refuses any side above 0xFFFF.
  PutU16(out, uint16_t(width), false);
  PutU16(out, uint16_t(height), false);
  out.push_back(char(alpha ? 32 : 24));
  // The 0x20 bit marks rows stored top row first, which is the order the loop below writes them
  // in.
  out.push_back(char(alpha ? 0x28 : 0x20));
  for (int32_t y = 0; y < height; ++y) {
    // Input rows always hold 4 bytes a pixel, whatever bpp is written.
    const uint8_t* row = rgba + size_t(y) * width * 4;
    if (compress) {
      EncodeTargaRow(row, width, bpp, &out);
    } else {
      for (int32_t x = 0; x < width; ++x) PutPixel(row + 4 * x, bpp, &out);
    }
  }
  // The footer points back to this offset, so it must be taken before the area is appended.
  const uint32_t ext_offset = static_cast<uint32_t>(out.size());
  ExtensionArea(pixel_aspect, alpha, &out);
  PutU32(out, ext_offset, false);
  PutU32(out, 0, false);
  out.append("TRUEVISION-XFILE.", 17);
  out.push_back('\0');
  return out;
}

// The flag chosen here later decides compression in WriteImage.
TargaMovieOutput::TargaMovieOutput() { flag = WriterDefault("tga"); }

bool TargaMovieOutput::WriteImage(const char* file_name, const ImgBuffer& image) {
  const int32_t w = image.Wid(), h = image.Hei();
  if (w > 0xFFFF || h > 0xFFFF) {
    return ReportWriteFailure(kTargaWriterTitle, "Image too large for the format", file_name);
  }
  std::vector<uint8_t> rgba(size_t(w) * h * 4), scratch(size_t(w) * 4);
  // Converts the image row by row into packed 8-bit RGBA, using one row of scratch space.
  for (int32_t y = 0; y < h; ++y) PackedRow8(image, y, true, &rgba[size_t(y) * w * 4], scratch.data());
  const std::string bytes = EncodeTarga(rgba.data(), w, h, alphaFlag != 0, flag != 0, pixelAspect);
  std::string error;
  if (!SaveBytes(file_name, bytes, &error)) {
    return ReportWriteFailure(kTargaWriterTitle, error.c_str(), file_name);
  }
  return true;
}

}  // namespace molt
