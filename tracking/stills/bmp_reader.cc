// Reading a bitmap file: the headers checked against the file, then the rows bottom-up.
#include "tracking/stills/bmp_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "imaging/working/work_images.h"

namespace molt {
namespace {

// Both headers are read as one 54-byte block; fields are found at fixed offsets into it (signature
// at 0, pixel offset at 10, then width, height, planes, bits and compression at 4, 8, 12, 14 and
// 16 into the info header).
constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;

// Little-endian; p[3] is widened before the shift by 24 so its top bit does not land in a signed
// int.
uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Lets the unique_ptr close the file on every refusal return as well as on success.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ImgBuffer* ReadBMPFile(const char* path, const FrameReadParams& params, std::string* why) {
  auto refuse = [&](const char* reason) -> ImgBuffer* {
    if (why) *why = reason;
    return nullptr;
  };
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path, "rb"));
  if (!f) return refuse("cannot be opened");
  unsigned char head[kFileHeader + kInfoHeader];
  if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return refuse("headers cut short");
  // The file size comes from seeking to the end; the fseek before the pixel loop moves the
  // position back to the data.
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return refuse("cannot be read");
  const long file_size = std::ftell(f.get());
  const unsigned char* info = head + kFileHeader;
  const uint32_t offset = U32(head + 10);
  // Read as signed so that a negative height, meaning top-down rows, can be refused below.
  const int32_t width = static_cast<int32_t>(U32(info + 4));
  const int32_t height = static_cast<int32_t>(U32(info + 8));
  const uint16_t planes = U16(info + 12), bits = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  if (U16(head) != 0x4D42) return refuse("not a bitmap file");
  if (planes != 1 || compression != 0) return refuse("compressed or of several planes");
  if (bits != 24 && bits != 32) return refuse("not 24 or 32 bits a pixel");
  if (height < 0) return refuse("top-down rows");
  // The size and the data offset must fit a working image and the file.
  if (width <= 0 || height == 0 || int64_t{width} > kMaxWorkSide || height > kMaxWorkSide ||
      int64_t{width} * height > kMaxWorkPixels)
    return refuse("of a size no image can have");
  if (offset < kFileHeader + kInfoHeader || offset > static_cast<unsigned long>(file_size))
    return refuse("pixel data outside the file");

  ImgBuffer* image = NewImgBufferOfDepth(width, height, params.depthMode, 0);
  if (!image) return refuse("no memory for the image");
  const bool alpha = bits == 32 && params.wantAlpha;
  // Alpha mode is -1 for 24-bit files, 1 for 32-bit files when alpha is wanted, and 0 for 32-bit
  // files otherwise.
  image->SetAlphaMode(bits == 24 ? -1 : (alpha ? 1 : 0));

  const int32_t pixel_bytes = bits / 8;
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits gives (9 + 3) & ~3 = 12 bytes.
  const size_t row_bytes = (static_cast<size_t>(width) * pixel_bytes + 3) & ~size_t{3};
  std::vector<unsigned char> row(row_bytes), bgr(3 * static_cast<size_t>(width)), a(width);
  std::fseek(f.get(), static_cast<long>(offset), SEEK_SET);
  for (int32_t y = height - 1; y >= 0; --y) {
    // A short read stops the loop, and the partly filled image is still returned.
    if (std::fread(row.data(), 1, row_bytes, f.get()) != row_bytes) break;
    if (bits == 24) {
      image->SetRowRGB24(0, y, width, row.data());
      continue;
    }
    // Each 4-byte pixel is split into its 3 colour bytes and its fourth byte.
    for (int32_t x = 0; x < width; ++x) {
      std::memcpy(&bgr[3 * size_t(x)], &row[4 * size_t(x)], 3);
      a[x] = row[4 * size_t(x) + 3];
    }
    image->SetRowRGB24(0, y, width, bgr.data());
    if (alpha) image->SetAlphaRow(0, y, width, a.data());
  }
  return image;
}

}  // namespace molt
