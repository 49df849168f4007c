// The three grey pixel classes with integer or float samples: Mono24 (bytes), Mono48 (uint16)
// and MonoFloat (floats with a white scale), one sample per pixel, rows top-down, each row
// rounded up to a multiple of 4 samples. Colour rows written into them keep the green channel;
// grey values read as colour rows go into all three channels. Memory as for the colour classes
// (colour_buffers.h).
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

// One byte per grey pixel, with rows top-down. The stride is in bytes and equals the padded row
// length in samples, for example 12 for width 10. Colour writes keep only green, colour reads fill
// all three channels, and grey rows are copied directly.
class Mono24 : public ImgBuffer {
 public:
  Mono24(int32_t width, int32_t height, uint8_t* memory);
  ~Mono24() override;

  int32_t GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) override;
  void MakePrivate() override;
  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  int32_t PixelBytes() const override;
  int32_t Is16Bit() const override;
  int32_t IsMono() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  int32_t GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  int32_t GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  int32_t SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  int32_t SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;

  // For Mono24 the stride is in bytes. Pixels is null when the buffer got no memory.
  uint8_t* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }

 private:
  // Pixel (x, y) is y strides plus x samples into the block. The 64-bit product keeps y × stride
  // from overflowing int32_t on large images.
  uint8_t* At(int32_t x, int32_t y) const { return pixels + static_cast<int64_t>(y) * stride + x; }

  // This block is either borrowed from the constructor's caller or taken from the parking slot or
  // malloc.
  uint8_t* pixels;
  int32_t stride;  // bytes
  // Nonzero only when the block was not passed to the constructor. MakePrivate hands it to
  // CopySamplesPrivate along with pixels.
  int32_t ownsPixels;
};

// 16-bit grey: one uint16 per pixel, with the stride counted in samples, so width 10 gives rows of
// 12 samples, which is 24 bytes. Among the grey classes, only this one reports Is16Bit as 1.
class Mono48 : public ImgBuffer {
 public:
  Mono48(int32_t width, int32_t height, uint16_t* memory);
  ~Mono48() override;

  int32_t GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) override;
  void MakePrivate() override;
  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  int32_t PixelBytes() const override;
  int32_t Is16Bit() const override;
  int32_t IsMono() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  int32_t GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  int32_t GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  int32_t SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  int32_t SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;

  uint16_t* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }

 private:
  // The stride is in samples, so the pointer arithmetic on uint16_t steps whole rows without a
  // factor of 2.
  uint16_t* At(int32_t x, int32_t y) const { return pixels + static_cast<int64_t>(y) * stride + x; }

  uint16_t* pixels;
  int32_t stride;  // samples
  int32_t ownsPixels;
};

// Float grey with a white scale. Integer reads multiply by 255 × white or 65535 × white, and
// integer writes divide by the same products. Float rows are copied unscaled, and FloatKind
// reports 2.
class MonoFloat : public ImgBuffer {
 public:
  MonoFloat(int32_t width, int32_t height, float white_scale, float* memory);
  ~MonoFloat() override;

  int32_t GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) override;
  void MakePrivate() override;
  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  float WhiteScale() const override;
  void SetWhiteScale(float white_scale) override;
  int32_t PixelBytes() const override;
  int32_t FloatKind() const override;
  int32_t Is16Bit() const override;
  int32_t IsMono() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  int32_t GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  int32_t GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  int32_t SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  int32_t SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;

  float* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }

 private:
  // The same top-down addressing as the integer classes, with the stride in float samples.
  float* At(int32_t x, int32_t y) const { return pixels + static_cast<int64_t>(y) * stride + x; }

  float* pixels;
  int32_t stride;  // samples
  // Set at construction and by SetWhiteScale. Every integer conversion reads it at call time.
  float white;
  int32_t ownsPixels;
};

}  // namespace molt
