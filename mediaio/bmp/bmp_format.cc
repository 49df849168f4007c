// Writing and reading Windows bitmaps in memory.
#include "mediaio/bmp/bmp_format.h"

#include <cstring>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"

namespace molt {
namespace {

// The 14-byte file header plus the 40-byte info header; when written, pixel data starts right
// after them.
constexpr int kHeadersBytes = 54;

// Rows are padded to a multiple of 4 bytes: 5 pixels at 3 bytes make 15, rounded to 16, and at 4
// bytes they make 20.
uint64_t RowBytes(int64_t width, int bpp) { return (uint64_t(width) * bpp + 3) / 4 * 4; }

}  // namespace

std::string EncodeBmp(const ImgBuffer& image, bool alpha) {
  const int32_t w = image.Wid(), h = image.Hei();
  const int bpp = alpha ? 4 : 3;
  const uint64_t row_bytes = RowBytes(w, bpp);
  std::string s = "BM";
  // The file-size field counts the headers plus the padded rows; this field and the dimensions are
  // cut to 32 bits.
  PutU32(s, uint32_t(kHeadersBytes + uint64_t(h) * row_bytes), false);
  PutU32(s, 0, false);
  PutU32(s, kHeadersBytes, false);
  PutU32(s, 40, false);
  PutU32(s, uint32_t(w), false);
  PutU32(s, uint32_t(h), false);
  PutU16(s, 1, false);
  PutU16(s, uint16_t(bpp * 8), false);
  // Zeroes the rest of the info header, including the compression field, which the reader requires
  // to be 0.
  s.append(24, '\0');
  s.reserve(s.size() + h * row_bytes);
  std::vector<uint8_t> bgr(size_t(w) * 3), a(w);
  std::string row;
  // Rows are written from the bottom, which a positive height tells readers.
  for (int32_t y = h - 1; y >= 0; --y) {
    image.GetRowRGB24(0, y, w, bgr.data());
    if (alpha) AlphaRowOrOpaque(image, y, a.data());
    row.clear();
    for (int32_t x = 0; x < w; ++x) {
      row.append(reinterpret_cast<const char*>(&bgr[3 * x]), 3);
      if (alpha) row.push_back(char(a[x]));
    }
    row.resize(row_bytes, '\0');
    s += row;
  }
  return s;
}

int32_t BMPMovieOutput::CanWrite(const OutputSpec& spec) {
  return ((spec.wantColour != 0) != (spec.wantDepth != 0)) && spec.wantAlpha == 0;
}

bool BMPMovieOutput::WriteImage(const char* file_name, const ImgBuffer& image) {
  std::string error;
  if (!SaveBytes(file_name, EncodeBmp(image, alphaFlag != 0), &error)) {
    return ReportWriteFailure(kBmpWriterTitle, error.c_str(), file_name);
  }
  return true;
}

int32_t BMPMovieOutput::WriteRGBA32(const uint8_t* pixels) {
  // alphaFlag is restored afterwards, so later WriteImage calls still honour it.
  const int32_t keep = alphaFlag;
  alphaFlag = 0;
  const int32_t ok = ImageSequenceOutput::WriteRGBA32(pixels);
  alphaFlag = keep;
  return ok;
}

ImgBuffer* ReadBMPImage(const char* path, const FrameReadParams& params) {
  return ReadFileWith(path, params, &ReadBMPMemory, kBmpReaderTitle);
}

ImgBuffer* ReadBMPMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  ByteSource src(data, size);
  if (!src.Has(0, kHeadersBytes) || std::memcmp(data, "BM", 2) != 0) {
    return ReportReadFailure(kBmpReaderTitle, "Not a bitmap file", name);
  }
  const uint64_t offset = src.U32At(10, false);
  const int32_t w = int32_t(src.U32At(18, false));
  const int32_t h_signed = int32_t(src.U32At(22, false));
  const int bits = src.U16At(28, false);
  // The compression field at byte 30 must be 0, and only 24 or 32 bits per pixel are accepted.
  if (src.U32At(30, false) != 0 || (bits != 24 && bits != 32)) {
    return ReportReadFailure(kBmpReaderTitle, "Only uncompressed 24- and 32-bit bitmaps are read", name);
  }
  // A negative height marks rows stored from the top: -3 gives h = 3, with row r placed at y = r.
  const bool top_down = h_signed < 0;
  const int64_t h = top_down ? -int64_t(h_signed) : h_signed;
  BufferHold image(NewReaderBuffer(w, h, params.depthMode, 0));
  if (!image) return ReportReadFailure(kBmpReaderTitle, "Image has no size", name);
  const int bpp = bits / 8;
  const uint64_t row_bytes = RowBytes(w, bpp);
  // Every row's bytes are checked before any are copied, so the loop below reads only inside data.
  if (!src.Has(offset, row_bytes * uint64_t(h))) {
    return ReportReadFailure(kBmpReaderTitle, "Error while reading image data", name);
  }
  const bool alpha = params.wantAlpha != 0 && bpp == 4;
  // The alpha mode is 0 when alpha is not wanted, 1 when the file has it, and -1 when it is wanted
  // but the file is 24-bit.
  image->SetAlphaMode(params.wantAlpha == 0 ? 0 : alpha ? 1 : -1);
  std::vector<uint8_t> bgr(size_t(w) * 3), a(w);
  for (int64_t r = 0; r < h; ++r) {
    const uint8_t* row = data + offset + r * row_bytes;
    for (int32_t x = 0; x < w; ++x) {
      std::memcpy(&bgr[3 * x], row + x * bpp, 3);
      // The fourth byte of a 32-bit pixel is alpha; it is stored only when wanted.
      if (bpp == 4) a[x] = row[4 * x + 3];
    }
    const int32_t y = int32_t(top_down ? r : h - 1 - r);
    image->SetRowRGB24(0, y, w, bgr.data());
    if (alpha) image->SetAlphaRow(0, y, w, a.data());
  }
  return image.release();
}

}  // namespace molt
