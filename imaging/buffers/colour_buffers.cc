// Generic24, Generic48 and GenericFloat; see colour_buffers.h. Each row operation is one
// kernel call of pixel_rows.h.
#include "imaging/buffers/colour_buffers.h"

#include <cstring>

#include "imaging/buffers/pixel_rows.h"
#include "imaging/buffers/pixel_store.h"

namespace molt {

namespace {
// All three classes take and give back samples with this one slot; freeing must use the slot the
// samples came from.
constexpr ParkingSlotId kSlot = ParkingSlotId::kIntegerAndFloat;
}  // namespace

// ---- Generic24

Generic24::Generic24(int32_t width, int32_t height, uint8_t* memory) : ImgBuffer(width, height) {
  int64_t bytes;
  // With memory given the samples are borrowed; otherwise they are allocated. Either way stride
  // and ownsPixels are set, for 3 samples per pixel.
  pixels = TakeSamples(width, 3, height, memory, kSlot, &stride, &ownsPixels, &bytes);
}

// The last argument, 1 here, 2 in Generic48 and 4 in GenericFloat, matches the per-sample value
// each class passes to FillPixelAccess.
Generic24::~Generic24() { GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 1); }

int32_t Generic24::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  // Reports kDepth8 samples and 3 channels; NewImgBufferAlias picks the view class from these.
  return FillPixelAccess(access, pixels_out, alpha_out, kDepth8, 1, 3, wid, hei, stride, pixels,
                         alpha);
}

void Generic24::MakePrivate() {
  // Only borrowed samples are copied. When the copy succeeds the buffer no longer shares, so the
  // owner reference is dropped. A failed copy leaves both in place, and alpha is made private
  // either way.
  if (!ownsPixels && pixels && CopySamplesPrivate(&pixels, &ownsPixels, stride, hei))
    SetOwner(nullptr);
  MakeAlphaPrivate();
}

// The new buffer starts by borrowing this one's samples; FinishClone completes it from *this.
ImgBuffer* Generic24::Clone() const { return FinishClone(*this, new Generic24(wid, hei, pixels)); }

void Generic24::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // Storage is BGR; the row is RGB floats with 255 mapped to 1.0.
  Bgr8ToRgbF(At(x, y), row, n, 1.0f / 255.0f);
}
void Generic24::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  Bgr8ToRgba16(At(x, y), row, n);
}
void Generic24::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  // Three bytes per pixel are copied unchanged, so an RGB24 row has the storage's byte order.
  memcpy(row, At(x, y), 3 * static_cast<size_t>(n));
}
void Generic24::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  RgbFToBgr8(row, At(x, y), n, 255.0f);
}
void Generic24::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Rgba16ToBgr8(row, At(x, y), n);
}
void Generic24::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  memcpy(At(x, y), row, 3 * static_cast<size_t>(n));
}
uint8_t* Generic24::DIBBits() { return pixels; }
// Charged at 3 bytes per pixel; Generic48 uses 6, GenericFloat 12.
int32_t Generic24::PixelBytes() const { return ChargedBytes(wid, hei, 3); }
int32_t Generic24::Is16Bit() const { return 0; }
int32_t Generic24::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // 1020 is 4 × 255, and Generic48 uses 262140 = 4 × 65535, so the same level at either depth
  // gives the same grey.
  Bgr8ToGreyF(At(x, y), row, n, 1.0f / 1020.0f);
  return 1;
}

// ---- Generic48

Generic48::Generic48(int32_t width, int32_t height, uint16_t* memory) : ImgBuffer(width, height) {
  int64_t bytes;
  pixels = TakeSamples(width, 3, height, memory, kSlot, &stride, &ownsPixels, &bytes);
}

Generic48::~Generic48() { GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 2); }

int32_t Generic48::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepth16, 2, 3, wid, hei, stride, pixels,
                         alpha);
}

void Generic48::MakePrivate() {
  if (!ownsPixels && pixels && CopySamplesPrivate(&pixels, &ownsPixels, stride, hei))
    SetOwner(nullptr);
  MakeAlphaPrivate();
}

ImgBuffer* Generic48::Clone() const { return FinishClone(*this, new Generic48(wid, hei, pixels)); }

void Generic48::GetRow16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  // Six bytes per pixel, copied raw in storage order.
  memcpy(row, At(x, y), 6 * static_cast<size_t>(n));
}
void Generic48::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  Bgr16ToRgbF(At(x, y), row, n, 1.0f / 65535.0f);
}
void Generic48::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  Bgr16ToRgba16(At(x, y), row, n);
}
void Generic48::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  // Converts 3n samples, one per channel, not n pixels.
  Narrow16To8(At(x, y), row, 3 * n);
}
void Generic48::SetRow16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  memcpy(At(x, y), row, 6 * static_cast<size_t>(n));
}
void Generic48::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  RgbFToBgr16(row, At(x, y), n, 65535.0f);
}
void Generic48::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Rgba16ToBgr16(row, At(x, y), n);
}
void Generic48::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Widen8To16(row, At(x, y), 3 * n);
}
int32_t Generic48::PixelBytes() const { return ChargedBytes(wid, hei, 6); }
int32_t Generic48::Is16Bit() const { return 1; }
int32_t Generic48::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  Bgr16ToGreyF(At(x, y), row, n, 1.0f / 262140.0f);
  return 1;
}

// ---- GenericFloat

GenericFloat::GenericFloat(int32_t width, int32_t height, float white_scale, float* memory)
    : ImgBuffer(width, height), white(white_scale) {
  int64_t bytes;
  pixels = TakeSamples(width, 3, height, memory, kSlot, &stride, &ownsPixels, &bytes);
}

GenericFloat::~GenericFloat() { GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 4); }

int32_t GenericFloat::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepthFloat, 4, 3, wid, hei, stride, pixels,
                         alpha);
}

void GenericFloat::MakePrivate() {
  if (!ownsPixels && pixels && CopySamplesPrivate(&pixels, &ownsPixels, stride, hei))
    SetOwner(nullptr);
  MakeAlphaPrivate();
}

ImgBuffer* GenericFloat::Clone() const {
  return FinishClone(*this, new GenericFloat(wid, hei, white, pixels));
}

void GenericFloat::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // The floats are stored in the row's RGB order and copied without applying white.
  memcpy(row, At(x, y), 12 * static_cast<size_t>(n));
}
void GenericFloat::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  // A float equal to white maps to 65535; with white 2.0, 1.0 maps to 32767.5 before conversion.
  RgbFToRgba16(At(x, y), row, n, 65535.0f * white);
}
void GenericFloat::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  RgbFToBgr8(At(x, y), row, n, 255.0f * white);
}
void GenericFloat::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  memcpy(At(x, y), row, 12 * static_cast<size_t>(n));
}
void GenericFloat::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  // The inverse of GetRowRGBA64: 65535 becomes white.
  Rgba16ToRgbF(row, At(x, y), n, 1.0f / (65535.0f * white));
}
void GenericFloat::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  // The Generic24 read kernel with scale 1/(255 white), so 255 becomes white.
  Bgr8ToRgbF(row, At(x, y), n, 1.0f / (255.0f * white));
}
float GenericFloat::WhiteScale() const { return white; }
// Only the scale changes; stored samples are not rewritten, so integer reads of the same pixels
// change.
void GenericFloat::SetWhiteScale(float white_scale) { white = white_scale; }
int32_t GenericFloat::PixelBytes() const { return ChargedBytes(wid, hei, 12); }
int32_t GenericFloat::FloatKind() const { return 2; }
int32_t GenericFloat::Is16Bit() const { return 0; }
int32_t GenericFloat::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // No scale is applied, unlike the integer classes.
  RgbFToGreyF(At(x, y), row, n);
  return 1;
}

}  // namespace molt
