// GenericHalf and MonoHalf; see half_buffers.h. Conversions that are not plain copies run in
// chunks through a float row on the stack: halves to floats and then the float kernels of
// pixel_rows.h, or the other way round. That gives the same values as converting one sample at
// a time (rule 5 applied to the single-precision product) and lets both halves of the work run
// in bulk. The 8-bit reads look their samples up in tab8, except on the F16C path, where the
// table's own rule (the exact half value times 255 x white, rule 4) is computed in bulk
// instead: the same bytes, without a table lookup per sample.
#include "imaging/buffers/half_buffers.h"

#include <cstdlib>
#include <cstring>

#include "imaging/buffers/half_convert.h"
#include "imaging/buffers/half_convert_f16c.h"
#include "imaging/buffers/pixel_rows.h"
#include "imaging/buffers/pixel_store.h"

namespace molt {

namespace {

// Half buffers park their blocks in a slot of their own, apart from the integer and float classes.
constexpr ParkingSlotId kSlot = ParkingSlotId::kHalf;
// Bounds the stack row: colour passes use 3 × 256 floats (3 KiB) and grey passes use 256.
constexpr int32_t kChunk = 256;  // pixels per pass through the float row

// The table for a white scale: the shared one for exactly 1.0, else a new one.
uint8_t* TableFor(float white) {
  // The shared table is never freed. Any other scale builds a new table, and callers below handle
  // a null result.
  if (white == 1.0f) return const_cast<uint8_t*>(SharedHalfTo8Table());
  return BuildHalfTo8Table(white);
}
void FreeTable(uint8_t* table) {
  // Only tables built for a scale other than 1.0 are freed; null and the shared table are left
  // alone.
  if (table && table != SharedHalfTo8Table()) free(table);
}

// Runs body(done, m) over the row in chunks of kChunk pixels.
template <class Body>
void InChunks(int32_t n, Body body) {
  // Example: n = 600 runs body(0, 256), then body(256, 256), then body(512, 88); n = 0 runs
  // nothing.
  for (int32_t done = 0; done < n; done += kChunk)
    body(done, n - done < kChunk ? n - done : kChunk);
}

// Sample memory for a half buffer, refused (null, parked back) when its table cannot be had.
uint16_t* TakeHalfSamples(int32_t width, int32_t channels, int32_t height, uint16_t* memory,
                          const uint8_t* table, int32_t* stride, int32_t* owns) {
  // Without a table the 8-bit reads have nothing to look up, so the buffer is refused. A block
  // taken here is parked back, borrowed memory is left to its caller, and null pixels mark the
  // buffer as having no memory.
  int64_t bytes;
  uint16_t* pixels = TakeSamples(width, channels, height, memory, kSlot, stride, owns, &bytes);
  if (pixels && !table) {
    if (*owns) ParkSampleBlock(kSlot, pixels, bytes);
    pixels = nullptr;
  }
  return pixels;
}

}  // namespace

// ---- GenericHalf

GenericHalf::GenericHalf(int32_t width, int32_t height, float white_scale, uint16_t* memory)
    : ImgBuffer(width, height), white(white_scale), tab8(TableFor(white_scale)) {
  // tab8 is set by the initializer list before this body runs, so a failed table build refuses the
  // samples too.
  pixels = TakeHalfSamples(width, 3, height, memory, tab8, &stride, &ownsPixels);
}

GenericHalf::~GenericHalf() {
  // The sample size is 2 bytes. The table is freed after the samples, and only when it is not the
  // shared one.
  GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 2);
  FreeTable(tab8);
}

int32_t GenericHalf::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepthHalf, 2, 3, wid, hei, stride, pixels,
                         alpha);
}

void GenericHalf::MakePrivate() {
  // Borrowed samples are copied into a block of the buffer's own, and the alpha plane follows.
  CopySamplesPrivate(&pixels, &ownsPixels, stride, hei);
  MakeAlphaPrivate();
}

ImgBuffer* GenericHalf::Clone() const {
  return FinishClone(*this, new GenericHalf(wid, hei, white, pixels));
}

// Halves are stored as they are: 3 halves of 2 bytes each, so 6 bytes a pixel, with no white
// scale.
void GenericHalf::GetRowHalf(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  memcpy(row, At(x, y), 6 * static_cast<size_t>(n));
}
void GenericHalf::SetRowHalf(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  memcpy(At(x, y), row, 6 * static_cast<size_t>(n));
}
void GenericHalf::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // Float reads convert all 3n halves and ignore the white scale, as the float grey class does.
  HalfToFloatRow(At(x, y), row, 3 * n);
}
void GenericHalf::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  FloatToHalfRow(row, At(x, y), 3 * n);
}

void GenericHalf::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  const uint16_t* src = At(x, y);
  const float scale = 65535.0f * white;
  float f[3 * kChunk];
  // Each chunk is first widened to floats, then scaled by 65535 × white into RGBA64 by the float
  // kernel.
  InChunks(n, [&](int32_t done, int32_t m) {
    HalfToFloatRow(src + 3 * done, f, 3 * m);
    RgbFToRgba16(f, row + 4 * done, m, scale);
  });
}

void GenericHalf::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  uint16_t* dst = At(x, y);
  const float r = 1.0f / (65535.0f * white);
  float f[3 * kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    // The reverse order: RGBA64 is turned into floats scaled by 1/(65535 × white), then narrowed
    // to halves. The float row has three channels, so the alpha word of each input pixel is not
    // stored.
    Rgba16ToRgbF(row + 4 * done, f, m, r);
    FloatToHalfRow(f, dst + 3 * done, 3 * m);
  });
}

void GenericHalf::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  const uint16_t* src = At(x, y);
  if (HalfUsesF16c()) {
    HalfRgbToBgr8F16c(src, row, n, 255.0f * white);
    return;
  }
  // Samples are stored as R, G, B and the output is B, G, R, so the first output byte looks up the
  // third half. The table is indexed by the raw 16-bit half pattern.
  const uint8_t* t = tab8;
  for (int32_t i = 0; i < n; ++i) {
    row[3 * i] = t[src[3 * i + 2]];
    row[3 * i + 1] = t[src[3 * i + 1]];
    row[3 * i + 2] = t[src[3 * i]];
  }
}

void GenericHalf::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  uint16_t* dst = At(x, y);
  const float r = 1.0f / (255.0f * white);
  float f[3 * kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    Bgr8ToRgbF(row + 3 * done, f, m, r);
    FloatToHalfRow(f, dst + 3 * done, 3 * m);
  });
}

float GenericHalf::WhiteScale() const { return white; }

void GenericHalf::SetWhiteScale(float white_scale) {
  uint8_t* table = TableFor(white_scale);
  if (!table) return;  // keeps the old scale and its table rather than losing both
  // The old table is freed only once a new one is in hand. When both scales are 1.0, FreeTable
  // leaves the shared table alone.
  FreeTable(tab8);
  tab8 = table;
  white = white_scale;
}

int32_t GenericHalf::PixelBytes() const { return ChargedBytes(wid, hei, 6); }
// 1 marks half floats; MonoFloat reports 2.
int32_t GenericHalf::FloatKind() const { return 1; }
int32_t GenericHalf::Is16Bit() const { return 0; }

int32_t GenericHalf::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  const uint16_t* src = At(x, y);
  float f[3 * kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    HalfToFloatRow(src + 3 * done, f, 3 * m);
    // Each chunk's three floats per pixel are reduced to one grey float in row.
    RgbFToGreyQuarter(f, row + done, m);
  });
  return 1;
}

// ---- MonoHalf

MonoHalf::MonoHalf(int32_t width, int32_t height, float white_scale, uint16_t* memory)
    : ImgBuffer(width, height), white(white_scale), tab8(TableFor(white_scale)) {
  // One channel per pixel; it is refused in the same way as GenericHalf when the table is missing.
  pixels = TakeHalfSamples(width, 1, height, memory, tab8, &stride, &ownsPixels);
}

MonoHalf::~MonoHalf() {
  GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 2);
  FreeTable(tab8);
}

int32_t MonoHalf::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepthHalf, 2, 1, wid, hei, stride, pixels,
                         alpha);
}

void MonoHalf::MakePrivate() {
  CopySamplesPrivate(&pixels, &ownsPixels, stride, hei);
  MakeAlphaPrivate();
}

ImgBuffer* MonoHalf::Clone() const {
  return FinishClone(*this, new MonoHalf(wid, hei, white, pixels));
}

void MonoHalf::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  const uint16_t* src = At(x, y);
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    // Grey halves become floats, and each float then goes into all three channels of row.
    HalfToFloatRow(src + done, f, m);
    GreyFToRgbF(f, row + 3 * done, m);
  });
}

void MonoHalf::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  uint16_t* dst = At(x, y);
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    // Only the green float of each pixel is kept before it is narrowed to half.
    RgbFGreenToF(row + 3 * done, f, m);
    FloatToHalfRow(f, dst + done, m);
  });
}

void MonoHalf::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  const uint16_t* src = At(x, y);
  const float scale = 65535.0f * white;
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    HalfToFloatRow(src + done, f, m);
    GreyFToRgba16(f, row + 4 * done, m, scale);
  });
}

void MonoHalf::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  uint16_t* dst = At(x, y);
  const float r = 1.0f / (65535.0f * white);
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    Rgba16GreenToF(row + 4 * done, f, m, r);
    FloatToHalfRow(f, dst + done, m);
  });
}

void MonoHalf::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  const uint16_t* src = At(x, y);
  // On the F16C path each chunk goes through floats and GreyFToBgr8 with 255 × white. Otherwise
  // one table lookup per pixel is written to all three bytes.
  if (HalfUsesF16c()) {
    const float scale = 255.0f * white;
    float f[kChunk];
    InChunks(n, [&](int32_t done, int32_t m) {
      HalfToFloatRow(src + done, f, m);
      GreyFToBgr8(f, row + 3 * done, m, scale);
    });
    return;
  }
  const uint8_t* t = tab8;
  for (int32_t i = 0; i < n; ++i) row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = t[src[i]];
}

void MonoHalf::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  uint16_t* dst = At(x, y);
  const float r = 1.0f / (255.0f * white);
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    Bgr8GreenToF(row + 3 * done, f, m, r);
    FloatToHalfRow(f, dst + done, m);
  });
}

float MonoHalf::WhiteScale() const { return white; }

void MonoHalf::SetWhiteScale(float white_scale) {
  uint8_t* table = TableFor(white_scale);
  if (!table) return;
  FreeTable(tab8);
  tab8 = table;
  white = white_scale;
}

int32_t MonoHalf::PixelBytes() const { return ChargedBytes(stride, hei, 2); }
int32_t MonoHalf::FloatKind() const { return 1; }
int32_t MonoHalf::Is16Bit() const { return 0; }
int32_t MonoHalf::IsMono() const { return 1; }

int32_t MonoHalf::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // A straight conversion, one float per half, without the white scale.
  HalfToFloatRow(At(x, y), row, n);
  return 1;
}

int32_t MonoHalf::GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  const uint16_t* src = At(x, y);
  // With white 1.0, a half of 1.0 becomes 65535.
  const float scale = 65535.0f * white;
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    HalfToFloatRow(src + done, f, m);
    FToU16(f, row + done, m, scale);
  });
  return 1;
}

int32_t MonoHalf::GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  const uint16_t* src = At(x, y);
  if (HalfUsesF16c()) {
    // A bulk conversion with 255 × white, in place of the per-sample table lookup below.
    HalfToU8F16c(src, row, n, 255.0f * white);
    return 1;
  }
  const uint8_t* t = tab8;
  for (int32_t i = 0; i < n; ++i) row[i] = t[src[i]];
  return 1;
}

int32_t MonoHalf::SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  FloatToHalfRow(row, At(x, y), n);
  return 1;
}

int32_t MonoHalf::SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  uint16_t* dst = At(x, y);
  // Writes divide by 65535 × white, the inverse of GetRowGrey16, so with white 1.0 the value 65535
  // stores as 1.0.
  const float r = 1.0f / (65535.0f * white);
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    U16ToF(row + done, f, m, r);
    FloatToHalfRow(f, dst + done, m);
  });
  return 1;
}

int32_t MonoHalf::SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  uint16_t* dst = At(x, y);
  // With 1/(255 × white), byte 255 stores as 1/white.
  const float r = 1.0f / (255.0f * white);
  float f[kChunk];
  InChunks(n, [&](int32_t done, int32_t m) {
    U8ToF(row + done, f, m, r);
    FloatToHalfRow(f, dst + done, m);
  });
  return 1;
}

}  // namespace molt
