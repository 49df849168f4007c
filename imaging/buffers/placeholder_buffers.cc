// EmptyImgBuffer and BlackImgBuffer; see placeholder_buffers.h.
#include "imaging/buffers/placeholder_buffers.h"

#include <cmath>
#include <cstring>

#include "imaging/buffers/pixel_store.h"
#include "scene/color_table.h"
#include "scene/pref_store.h"

namespace molt {

namespace {

// The colour of empty frames: the preference, or its default before preferences exist (the
// reader libraries and tools make empty frames without them).
int32_t EmptyColor() {
  // A non-null preference store means the preference can be read. Without one, the default is
  // looked up in the colour table by number.
  if (PrefStore()) return PrefColor(kEmptyImageColor);
  for (const ColorTableRow& row : kColorTable)
    if (row.number == kEmptyImageColor) return row.color;
  // A number missing from the table gives black, so the frame reads as 0 and its alpha as 0.
  return 0;
}

}  // namespace

ImgBuffer* NewEmptyStandIn(const ImgBuffer& like) {
  // Built from the source's width and height; the description is copied afterwards, so depth,
  // frame and metadata match the source.
  auto* empty = new EmptyImgBuffer(like.Wid(), like.Hei());
  empty->CopyDescriptionFrom(like);
  return empty;
}

// ---- EmptyImgBuffer

EmptyImgBuffer::EmptyImgBuffer(int32_t width, int32_t height) : ImgBuffer(width, height) {
  int32_t color = EmptyColor();
  // The colour is 0x00BBGGRR: red is the low byte, green the second and blue the third.
  red = color & 0xFF;
  green = (color >> 8) & 0xFF;
  blue = (color >> 16) & 0xFF;
}

ImgBuffer* EmptyImgBuffer::Clone() const { return NewEmptyStandIn(*this); }

void EmptyImgBuffer::GetRowFloat(int32_t, int32_t, int32_t n, float* row) const {
  // Each channel is scaled once outside the loop, so every pixel of the row receives the same
  // three floats.
  const float r = static_cast<float>(red) * 0.003921569f;
  const float g = static_cast<float>(green) * 0.003921569f;
  const float b = static_cast<float>(blue) * 0.003921569f;
  for (int32_t i = 0; i < n; ++i) {
    row[3 * i] = r;
    row[3 * i + 1] = g;
    row[3 * i + 2] = b;
  }
}

void EmptyImgBuffer::GetRowRGBA64(int32_t, int32_t, int32_t n, uint16_t* row) const {
  for (int32_t i = 0; i < n; ++i) {
    // Rule 1 per channel; the fourth sample of each pixel stays as the caller had it.
    row[4 * i] = static_cast<uint16_t>(red * 257);
    row[4 * i + 1] = static_cast<uint16_t>(green * 257);
    row[4 * i + 2] = static_cast<uint16_t>(blue * 257);
  }
}

void EmptyImgBuffer::GetRowRGB24(int32_t, int32_t, int32_t n, uint8_t* row) const {
  for (int32_t i = 0; i < n; ++i) {
    // The RGB24 row is B, G, R, so blue goes first.
    row[3 * i] = static_cast<uint8_t>(blue);
    row[3 * i + 1] = static_cast<uint8_t>(green);
    row[3 * i + 2] = static_cast<uint8_t>(red);
  }
}

// Writes are dropped because the colour comes from the preference, not from stored samples.
void EmptyImgBuffer::SetRowFloat(int32_t, int32_t, int32_t, const float*) {}
void EmptyImgBuffer::SetRowRGBA64(int32_t, int32_t, int32_t, const uint16_t*) {}
void EmptyImgBuffer::SetRowRGB24(int32_t, int32_t, int32_t, const uint8_t*) {}
int32_t EmptyImgBuffer::PixelBytes() const { return 80; }
int32_t EmptyImgBuffer::AlphaMode() const { return -1; }

double EmptyImgBuffer::AlphaAt(const double point[2]) const {
  // Rounded to the nearest pixel. A NaN or out-of-range coordinate fails the test and gives 0.
  const double x = std::nearbyint(point[0]), y = std::nearbyint(point[1]);
  if (!(x >= 0 && x < wid && y >= 0 && y < hei)) return 0.0;
  // Inside the frame, alpha is 1 for any non-black colour and 0 for black.
  return (red | green | blue) ? 1.0 : 0.0;
}

void EmptyImgBuffer::GetAlphaRow(int32_t, int32_t, int32_t n, uint8_t* row) const {
  // The same mask as AlphaAt, one byte per pixel.
  memset(row, (red | green | blue) ? 255 : 0, n);
}
int32_t EmptyImgBuffer::Is16Bit() const { return 0; }

int32_t EmptyImgBuffer::GetRowGreyFloat(int32_t, int32_t, int32_t n, float* row) const {
  // Grey is the green channel alone divided by 255, not a weighted mix of the three channels.
  const float g = static_cast<float>(green) / 255.0f;
  for (int32_t i = 0; i < n; ++i) row[i] = g;
  return 1;
}

// ---- BlackImgBuffer

BlackImgBuffer::BlackImgBuffer(int32_t width, int32_t height)
    : ImgBuffer(width, height), blackAlphaMode(0) {}

ImgBuffer* BlackImgBuffer::Clone() const {
  // A fresh black buffer of the same size, which then takes the source's description.
  auto* copy = new BlackImgBuffer(wid, hei);
  copy->CopyDescriptionFrom(*this);
  return copy;
}

void BlackImgBuffer::GetRowFloat(int32_t, int32_t, int32_t n, float* row) const {
  // 12 bytes per pixel, three floats, all zero.
  memset(row, 0, 12 * static_cast<size_t>(n));
}
void BlackImgBuffer::GetRowRGBA64(int32_t, int32_t, int32_t n, uint16_t* row) const {
  // 8 bytes per pixel, so unlike the empty buffer this one also clears the fourth sample.
  memset(row, 0, 8 * static_cast<size_t>(n));
}
void BlackImgBuffer::GetRowRGB24(int32_t, int32_t, int32_t n, uint8_t* row) const {
  memset(row, 0, 3 * static_cast<size_t>(n));
}
void BlackImgBuffer::SetRowFloat(int32_t, int32_t, int32_t, const float*) {}
void BlackImgBuffer::SetRowRGBA64(int32_t, int32_t, int32_t, const uint16_t*) {}
void BlackImgBuffer::SetRowRGB24(int32_t, int32_t, int32_t, const uint8_t*) {}
int32_t BlackImgBuffer::PixelBytes() const { return 72; }
// The mode is only stored; GetAlphaRow stays all zero whatever it is.
void BlackImgBuffer::SetAlphaMode(int32_t mode) { blackAlphaMode = mode; }
int32_t BlackImgBuffer::AlphaMode() const { return blackAlphaMode; }
void BlackImgBuffer::GetAlphaRow(int32_t, int32_t, int32_t n, uint8_t* row) const {
  memset(row, 0, n);
}
int32_t BlackImgBuffer::Is16Bit() const { return 0; }
int32_t BlackImgBuffer::GetRowGreyFloat(int32_t, int32_t, int32_t n, float* row) const {
  // 4 bytes per pixel, one float each.
  memset(row, 0, 4 * static_cast<size_t>(n));
  return 1;
}

}  // namespace molt
