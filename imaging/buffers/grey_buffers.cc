// Mono24, Mono48 and MonoFloat; see grey_buffers.h.
#include "imaging/buffers/grey_buffers.h"

#include <cstring>

#include "imaging/buffers/pixel_rows.h"
#include "imaging/buffers/pixel_store.h"

namespace molt {

namespace {
// All three grey classes take and park their blocks in this one slot; the half classes use a slot
// of their own.
constexpr ParkingSlotId kSlot = ParkingSlotId::kIntegerAndFloat;
// These are reciprocals, so reads multiply by them: byte 255 reads as 1.0, and uint16 65535 reads
// as 1.0.
constexpr float k255 = 1.0f / 255.0f;
constexpr float k65535 = 1.0f / 65535.0f;
}  // namespace

// ---- Mono24

Mono24::Mono24(int32_t width, int32_t height, uint8_t* memory) : ImgBuffer(width, height) {
  // One channel per pixel. TakeSamples sets stride and ownsPixels, and it leaves pixels null when
  // no memory is had or the size is refused. The byte count is not used here.
  int64_t bytes;
  pixels = TakeSamples(width, 1, height, memory, kSlot, &stride, &ownsPixels, &bytes);
}

// The last argument is the byte size of one sample: 1 here, 2 for Mono48 and 4 for MonoFloat.
Mono24::~Mono24() { GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 1); }

// Reports 8-bit depth, 1 byte per sample and 1 channel, together with the padded stride and the
// alpha plane.
int32_t Mono24::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepth8, 1, 1, wid, hei, stride, pixels,
                         alpha);
}

// Only borrowed, non-null samples are copied. Once the copy succeeds, the buffer no longer relies
// on its holder's memory, so the owner is cleared. The alpha plane is made private either way.
void Mono24::MakePrivate() {
  if (!ownsPixels && pixels && CopySamplesPrivate(&pixels, &ownsPixels, stride, hei))
    SetOwner(nullptr);
  MakeAlphaPrivate();
}

// The new buffer is constructed over this buffer's sample memory, passed as borrowed memory.
// FinishClone then completes it from *this.
ImgBuffer* Mono24::Clone() const { return FinishClone(*this, new Mono24(wid, hei, pixels)); }

// Each grey byte goes into all three float channels, scaled by 1/255.
void Mono24::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  Grey8ToRgbF(At(x, y), row, n, k255);
}
void Mono24::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  Grey8ToRgba16(At(x, y), row, n);
}
void Mono24::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  Grey8ToBgr8(At(x, y), row, n);
}
// Only the green channel of each float pixel is kept, scaled by 255.
void Mono24::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  RgbFGreenTo8(row, At(x, y), n, 255.0f);
}
void Mono24::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Rgba16GreenTo8(row, At(x, y), n);
}
void Mono24::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  // The input is B, G, R bytes, and only the middle byte (green) is stored.
  Bgr8GreenTo8(row, At(x, y), n);
}
// The charge is based on the padded stride, not the width: a width of 10 is charged 12 bytes a
// row.
int32_t Mono24::PixelBytes() const { return ChargedBytes(stride, hei, 1); }
int32_t Mono24::Is16Bit() const { return 0; }
int32_t Mono24::IsMono() const { return 1; }
// In these classes every grey read and write returns 1.
int32_t Mono24::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  U8ToF(At(x, y), row, n, k255);
  return 1;
}
int32_t Mono24::GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  Widen8To16(At(x, y), row, n);
  return 1;
}
int32_t Mono24::GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  // A plain copy: one byte per sample, n bytes.
  memcpy(row, At(x, y), n);
  return 1;
}
int32_t Mono24::SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  FToU8(row, At(x, y), n, 255.0f);
  return 1;
}
int32_t Mono24::SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Narrow16To8(row, At(x, y), n);
  return 1;
}
int32_t Mono24::SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  memcpy(At(x, y), row, n);
  return 1;
}

// ---- Mono48

Mono48::Mono48(int32_t width, int32_t height, uint16_t* memory) : ImgBuffer(width, height) {
  int64_t bytes;
  pixels = TakeSamples(width, 1, height, memory, kSlot, &stride, &ownsPixels, &bytes);
}

Mono48::~Mono48() { GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 2); }

int32_t Mono48::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepth16, 2, 1, wid, hei, stride, pixels,
                         alpha);
}

void Mono48::MakePrivate() {
  if (!ownsPixels && pixels && CopySamplesPrivate(&pixels, &ownsPixels, stride, hei))
    SetOwner(nullptr);
  MakeAlphaPrivate();
}

ImgBuffer* Mono48::Clone() const { return FinishClone(*this, new Mono48(wid, hei, pixels)); }

// The 65535 reciprocal maps full-scale 16-bit to 1.0 in each of the three channels.
void Mono48::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  Grey16ToRgbF(At(x, y), row, n, k65535);
}
void Mono48::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  Grey16ToRgba16(At(x, y), row, n);
}
void Mono48::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  Grey16ToBgr8(At(x, y), row, n);
}
void Mono48::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  RgbFGreenTo16(row, At(x, y), n, 65535.0f);
}
void Mono48::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Rgba16GreenTo16(row, At(x, y), n);
}
void Mono48::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Bgr8GreenTo16(row, At(x, y), n);
}
// 2 bytes per sample; with width 10, a row is charged 12 samples, which is 24 bytes.
int32_t Mono48::PixelBytes() const { return ChargedBytes(stride, hei, 2); }
int32_t Mono48::Is16Bit() const { return 1; }
int32_t Mono48::IsMono() const { return 1; }
int32_t Mono48::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  U16ToF(At(x, y), row, n, k65535);
  return 1;
}
int32_t Mono48::GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  // The size_t cast keeps 2 × n from being computed in int32_t.
  memcpy(row, At(x, y), 2 * static_cast<size_t>(n));
  return 1;
}
int32_t Mono48::GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  Narrow16To8(At(x, y), row, n);
  return 1;
}
int32_t Mono48::SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  FToU16(row, At(x, y), n, 65535.0f);
  return 1;
}
int32_t Mono48::SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  memcpy(At(x, y), row, 2 * static_cast<size_t>(n));
  return 1;
}
int32_t Mono48::SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Widen8To16(row, At(x, y), n);
  return 1;
}

// ---- MonoFloat

MonoFloat::MonoFloat(int32_t width, int32_t height, float white_scale, float* memory)
    : ImgBuffer(width, height), white(white_scale) {
  // The integer conversions below multiply by 255 × white or 65535 × white, or divide by those
  // products. A stored float of 1/white is therefore full scale.
  int64_t bytes;
  pixels = TakeSamples(width, 1, height, memory, kSlot, &stride, &ownsPixels, &bytes);
}

MonoFloat::~MonoFloat() { GiveBackSamples(pixels, ownsPixels, kSlot, stride, hei, 4); }

int32_t MonoFloat::GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) {
  return FillPixelAccess(access, pixels_out, alpha_out, kDepthFloat, 4, 1, wid, hei, stride, pixels,
                         alpha);
}

void MonoFloat::MakePrivate() {
  if (!ownsPixels && pixels && CopySamplesPrivate(&pixels, &ownsPixels, stride, hei))
    SetOwner(nullptr);
  MakeAlphaPrivate();
}

ImgBuffer* MonoFloat::Clone() const {
  return FinishClone(*this, new MonoFloat(wid, hei, white, pixels));
}

// Float rows ignore the white scale; only the integer conversions use it.
void MonoFloat::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  GreyFToRgbF(At(x, y), row, n);
}
void MonoFloat::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  // With white 2.0 the scale is 131070, so a stored 0.5 reads as 65535.
  GreyFToRgba16(At(x, y), row, n, 65535.0f * white);
}
void MonoFloat::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  GreyFToBgr8(At(x, y), row, n, 255.0f * white);
}
void MonoFloat::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  RgbFGreenToF(row, At(x, y), n);
}
void MonoFloat::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  // This is the inverse of the read scale: with white 2.0, 65535 × 1/131070 stores as 0.5.
  Rgba16GreenToF(row, At(x, y), n, 1.0f / (65535.0f * white));
}
void MonoFloat::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Bgr8GreenToF(row, At(x, y), n, 1.0f / (255.0f * white));
}
float MonoFloat::WhiteScale() const { return white; }
void MonoFloat::SetWhiteScale(float white_scale) { white = white_scale; }
int32_t MonoFloat::PixelBytes() const { return ChargedBytes(stride, hei, 4); }
// 2 marks full floats; the half classes report 1.
int32_t MonoFloat::FloatKind() const { return 2; }
int32_t MonoFloat::Is16Bit() const { return 0; }
int32_t MonoFloat::IsMono() const { return 1; }
int32_t MonoFloat::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  memcpy(row, At(x, y), 4 * static_cast<size_t>(n));
  return 1;
}
int32_t MonoFloat::GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  FToU16(At(x, y), row, n, 65535.0f * white);
  return 1;
}
int32_t MonoFloat::GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  // With white 1.0 the factor is 255, so a stored 1.0 reads as byte 255.
  FToU8(At(x, y), row, n, 255.0f * white);
  return 1;
}
int32_t MonoFloat::SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  memcpy(At(x, y), row, 4 * static_cast<size_t>(n));
  return 1;
}
int32_t MonoFloat::SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  U16ToF(row, At(x, y), n, 1.0f / (65535.0f * white));
  return 1;
}
int32_t MonoFloat::SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  U8ToF(row, At(x, y), n, 1.0f / (255.0f * white));
  return 1;
}

}  // namespace molt
