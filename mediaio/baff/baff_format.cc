/*
 * Plans, writes and reads the header of a .baff cache file. Plan derives every size and offset
 * from a pixel layout and a frame count, Write stores them at fixed byte offsets in little-endian
 * order, and Read loads the same offsets back and then rejects any header whose sizes disagree
 * with its own layout or with the real file size.
 */
#include "mediaio/baff/baff_format.h"

#include <algorithm>
#include <cstring>

namespace molt {

namespace {

// Byte by byte, lowest byte first, so the file is little-endian whatever the host's byte order.
void Put32(uint8_t* at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}
void Put64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t Get32(const uint8_t* at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{at[i]} << (8 * i);
  return static_cast<int32_t>(u);
}
uint64_t Get64(const uint8_t* at) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t{at[i]} << (8 * i);
  return u;
}
// The double's bit pattern passes through a 64-bit integer, so the value is stored exactly.
void PutDouble(uint8_t* at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  Put64(at, u);
}
double GetDouble(const uint8_t* at) {
  uint64_t u = Get64(at);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// The sample width of each depth code: 8-bit, 16-bit, half, float.
constexpr int32_t kSampleBytes[4] = {1, 2, 2, 4};

}  // namespace

bool BaffHeader::Plan(const PixelAccess& access, int32_t frames) {
  layout = access;
  frameCount = frames;
  const int64_t pixels = int64_t{access.rowStride} * access.height;
  const int64_t alpha = access.hasAlpha ? int64_t{access.height} * access.alphaStride : 0;
  // Pixels are padded to a page so the alpha plane starts on a page boundary, then the record is
  // padded again. Example: 1920×1080, three 8-bit channels, stride 5760 gives 6,220,800 bytes,
  // rounded to 6,221,824; without alpha that is the record size.
  const int64_t record = RoundPage(RoundPage(pixels) + alpha);
  // One presence byte per frame from offset 4096; records start at the next page, e.g. 8192 for
  // 100 frames.
  const int64_t first = RoundPage(int64_t{kBaffTableOffset} + frames);
  // The sizes are computed in 64 bits and checked here, so a file too large for the int32 fields
  // is refused instead of wrapping.
  if (frames < 0 || pixels <= 0 || alpha < 0 || record > INT32_MAX || first > INT32_MAX) return false;
  tableOffset = kBaffTableOffset;
  firstRecord = static_cast<int32_t>(first);
  recordSize = static_cast<int32_t>(record);
  pixelBytes = static_cast<int32_t>(pixels);
  alphaOffset = static_cast<int32_t>(RoundPage(pixels));
  alphaBytes = static_cast<int32_t>(alpha);
  return true;
}

void BaffHeader::Write(uint8_t* b) const {
  std::memset(b, 0, kBaffHeaderSize);
  std::memcpy(b, "Baff", 4);
  const int32_t fields[8] = {layout.sampleType, layout.bytesPerSample, layout.channels, layout.width,
                             layout.height,     layout.rowStride,      layout.hasAlpha, layout.alphaStride};
  for (int i = 0; i < 8; ++i) Put32(b + 4 + 4 * i, fields[i]);
  Put32(b + 292, tableOffset);
  Put32(b + 296, firstRecord);
  Put32(b + 300, recordSize);
  Put32(b + 304, frameCount);
  PutDouble(b + 312, frameRate);
  PutDouble(b + 320, aspect);
  Put32(b + 328, firstFileNumber);
  Put32(b + 336, pixelBytes);
  Put32(b + 340, alphaOffset);
  Put32(b + 344, alphaBytes);
  Put64(b + 604, sourceTime);
  // The header was zeroed first, so a shorter path is NUL-padded; a path of 2044 bytes or more is
  // cut with no terminator, and Read's strnlen bounds it.
  std::memcpy(b + kBaffPathOffset, sourcePath.data(), std::min<size_t>(sourcePath.size(), kBaffPathSize));
}

bool BaffHeader::Read(const uint8_t* b, int64_t file_size) {
  if (file_size < kBaffHeaderSize || std::memcmp(b, "Baff", 4) != 0) return false;
  int32_t f[8];
  for (int i = 0; i < 8; ++i) f[i] = Get32(b + 4 + 4 * i);
  layout = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
  tableOffset = Get32(b + 292);
  firstRecord = Get32(b + 296);
  recordSize = Get32(b + 300);
  frameCount = Get32(b + 304);
  frameRate = GetDouble(b + 312);
  aspect = GetDouble(b + 320);
  firstFileNumber = Get32(b + 328);
  pixelBytes = Get32(b + 336);
  alphaOffset = Get32(b + 340);
  alphaBytes = Get32(b + 344);
  sourceTime = Get64(b + 604);
  const char* path = reinterpret_cast<const char*>(b + kBaffPathOffset);
  sourcePath.assign(path, strnlen(path, kBaffPathSize));

  const PixelAccess& l = layout;
  // The range test comes first so kSampleBytes is only indexed with 0 to 3.
  if (l.sampleType < 0 || l.sampleType > 3 || l.bytesPerSample != kSampleBytes[l.sampleType]) return false;
  if ((l.channels != 1 && l.channels != 3) || l.width <= 0 || l.height <= 0) return false;
  if (l.hasAlpha != 0 && l.hasAlpha != 1) return false;
  // Widened to 64 bits so the product cannot overflow.
  if (int64_t{l.rowStride} < int64_t{l.channels} * l.width * l.bytesPerSample) return false;
  if (l.hasAlpha ? l.alphaStride < l.width : l.alphaStride != 0) return false;
  // The sizes must be the ones the layout gives, so that a record holds a whole buffer.
  const int64_t pixels = int64_t{l.rowStride} * l.height;
  const int64_t alpha = l.hasAlpha ? int64_t{l.height} * l.alphaStride : 0;
  if (pixelBytes != pixels || alphaBytes != alpha || alphaOffset != RoundPage(pixels)) return false;
  if (int64_t{recordSize} < int64_t{alphaOffset} + alphaBytes) return false;
  if (tableOffset != kBaffTableOffset || frameCount < 0) return false;
  if (int64_t{firstRecord} < int64_t{tableOffset} + frameCount) return false;
  // A truncated or extended file fails here.
  return FileSize() == file_size;
}

}  // namespace molt
