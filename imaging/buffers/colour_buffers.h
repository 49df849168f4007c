// The three colour pixel classes with integer or float samples:
//   Generic24     B, G, R bytes, rows bottom-up: exactly a 24-bit bitmap, so views draw an
//                 8-bit frame without converting it (DIBBits)
//   Generic48     B, G, R uint16, rows top-down
//   GenericFloat  R, G, B floats, rows top-down, with a white scale
// Every row starts on a 4-byte boundary: the row step is 3 x width samples rounded up to a
// multiple of 4. Memory given to a constructor is borrowed (the caller keeps it alive, usually
// by making its holder the buffer's owner); without it the block comes from the parking slot
// or malloc, and a buffer that got no memory (or whose size is refused) has null pixels, which
// the creators (buffer_create.h) replace by an empty placeholder.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

class Generic24 : public ImgBuffer {
 public:
  Generic24(int32_t width, int32_t height, uint8_t* memory);
  ~Generic24() override;

  int32_t GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) override;
  void MakePrivate() override;
  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  uint8_t* DIBBits() override;
  int32_t PixelBytes() const override;
  int32_t Is16Bit() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;

  uint8_t* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }

 private:
  // Image row y is memory row hei - 1 - y.
  uint8_t* At(int32_t x, int32_t y) const {
    return pixels + static_cast<int64_t>(hei - 1 - y) * stride + 3 * x;
  }

  uint8_t* pixels;
  int32_t ownsPixels;
  int32_t stride;  // bytes
};

class Generic48 : public ImgBuffer {
 public:
  Generic48(int32_t width, int32_t height, uint16_t* memory);
  ~Generic48() override;

  int32_t GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) override;
  void MakePrivate() override;
  ImgBuffer* Clone() const override;
  void GetRow16(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRow16(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  int32_t PixelBytes() const override;
  int32_t Is16Bit() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;

  uint16_t* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }

 private:
  uint16_t* At(int32_t x, int32_t y) const {
    return pixels + static_cast<int64_t>(y) * stride + 3 * x;
  }

  uint16_t* pixels;
  int32_t ownsPixels;
  int32_t stride;  // samples
};

class GenericFloat : public ImgBuffer {
 public:
  GenericFloat(int32_t width, int32_t height, float white_scale, float* memory);
  ~GenericFloat() override;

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
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;

  float* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }

 private:
  float* At(int32_t x, int32_t y) const {
    return pixels + static_cast<int64_t>(y) * stride + 3 * x;
  }

  float* pixels;
  int32_t ownsPixels;
  int32_t stride;  // samples
  float white;
};

}  // namespace molt
