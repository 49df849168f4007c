// Reading Targa files from memory. Run-length packets may cross row ends (some writers do
// that although the format says not to): the pixels are decoded as one stream, never past
// width x height pixels.
#include <cstring>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/read_support.h"
#include "mediaio/tga/targa_format.h"

namespace molt {
namespace {

constexpr int kHeaderBytes = 18;
constexpr int kFooterBytes = 26;
constexpr int kExtensionBytes = 495;

// Decodes the run-length stream into `out` (width x height pixels of bpp bytes).
bool DecodeRle(ByteSource& src, uint8_t* out, uint64_t pixels, int bpp) {
  uint64_t done = 0;
  while (done < pixels) {
    uint8_t head = 0;
    if (!src.Byte(&head)) return false;
    const uint64_t count = std::min<uint64_t>((head & 0x7F) + 1, pixels - done);
    if (head & 0x80) {
      const uint8_t* px = src.Take(bpp);
      if (px == nullptr) return false;
      for (uint64_t i = 0; i < count; ++i) std::memcpy(out + (done + i) * bpp, px, bpp);
    } else {
      // A raw packet that would run past the image is cut there; its rest is not needed.
      const uint8_t* px = src.Take(count * bpp);
      if (px == nullptr) return false;
      std::memcpy(out + done * bpp, px, count * bpp);
    }
    done += count;
  }
  return true;
}

}  // namespace

ImgBuffer* ReadTargaImage(const char* path, const FrameReadParams& params) {
  return ReadFileWith(path, params, &ReadTargaMemory, kTargaReaderTitle);
}

ImgBuffer* ReadTargaMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                           const char* name) {
  ByteSource src(data, size);
  // A file too short for a footer can still be an older Targa file of a few pixels.
  const bool v2 = size >= kFooterBytes &&
                  std::memcmp(data + size - kFooterBytes + 8, "TRUEVISION-XFILE.", 18) == 0;
  if (!src.Has(0, kHeaderBytes)) return ReportReadFailure(kTargaReaderTitle, "Could not read header", name);
  if (v2) {
    const uint32_t ext = src.U32At(size - kFooterBytes, false);
    if (ext != 0 && !src.Has(ext, kExtensionBytes)) {
      return ReportReadFailure(kTargaReaderTitle, "Could not read extension area", name);
    }
  }
  const uint8_t id_length = data[0], map_type = data[1], type = data[2];
  const int32_t w = src.U16At(12, false), h = src.U16At(14, false);
  const uint8_t depth = data[16], descriptor = data[17];
  if (type != 2 && type != 10) return ReportReadFailure(kTargaReaderTitle, "Not a true color image", name);
  if (map_type != 0) {
    return ReportReadFailure(kTargaReaderTitle, "Can't read images with color map, not true color", name);
  }
  if (depth != 24 && depth != 32) {
    return ReportReadFailure(kTargaReaderTitle, "Image does not have 24 or 32 bits per pixel", name);
  }
  if (descriptor & 0x10) return ReportReadFailure(kTargaReaderTitle, "Image runs right to left?", name);
  BufferHold image(NewReaderBuffer(w, h, params.depthMode, 0));
  if (!image) return ReportReadFailure(kTargaReaderTitle, "Image has no size", name);
  const int32_t alpha_mode = params.wantAlpha == 0 ? 0 : depth == 32 ? 1 : -1;
  image->SetAlphaMode(alpha_mode);
  const int bpp = depth / 8;
  const uint64_t pixels = uint64_t(w) * h;
  src.Seek(kHeaderBytes + id_length);
  const uint8_t* stored = nullptr;
  std::vector<uint8_t> decoded;
  if (type == 2) {
    stored = src.Take(pixels * bpp);
  } else {
    decoded.resize(pixels * bpp);
    if (DecodeRle(src, decoded.data(), pixels, bpp)) stored = decoded.data();
  }
  if (stored == nullptr) return ReportReadFailure(kTargaReaderTitle, "Error while reading image data", name);
  std::vector<uint8_t> bgr(size_t(w) * 3), alpha(w);
  const bool top_first = (descriptor & 0x20) != 0;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = stored + uint64_t(r) * w * bpp;
    for (int32_t x = 0; x < w; ++x) {
      std::memcpy(&bgr[3 * x], row + x * bpp, 3);
      if (bpp == 4) alpha[x] = row[4 * x + 3];
    }
    const int32_t y = top_first ? r : h - 1 - r;
    image->SetRowRGB24(0, y, w, bgr.data());
    if (alpha_mode == 1) image->SetAlphaRow(0, y, w, alpha.data());
  }
  return image.release();
}

}  // namespace molt
