// The half-float pixel classes, the format of high-dynamic-range footage and of the raw
// reader servers' half output: GenericHalf (R, G, B halves) and MonoHalf (one half per
// pixel), rows top-down and rounded up to a multiple of 4 samples, with a white scale. Their
// 8-bit reads are one table lookup per sample (tab8: half bit pattern to byte for the white
// scale); all buffers of white scale 1.0 share one table, others own one. They park their
// sample memory in a slot of their own. Memory otherwise as for the colour classes
// (colour_buffers.h).
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

class GenericHalf : public ImgBuffer {
 public:
  GenericHalf(int32_t width, int32_t height, float white_scale, uint16_t* memory);
  ~GenericHalf() override;

  int32_t GetPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out) override;
  // Copies borrowed samples but keeps the owner (unlike the integer and float classes).
  void MakePrivate() override;
  ImgBuffer* Clone() const override;
  void GetRowHalf(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowHalf(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  float WhiteScale() const override;
  void SetWhiteScale(float white_scale) override;
  int32_t PixelBytes() const override;
  int32_t FloatKind() const override;
  int32_t Is16Bit() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;

  uint16_t* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }
  const uint8_t* Tab8() const { return tab8; }

 private:
  uint16_t* At(int32_t x, int32_t y) const {
    return pixels + static_cast<int64_t>(y) * stride + 3 * x;
  }

  uint16_t* pixels;
  int32_t ownsPixels;
  int32_t stride;  // samples
  float white;
  uint8_t* tab8;
};

class MonoHalf : public ImgBuffer {
 public:
  MonoHalf(int32_t width, int32_t height, float white_scale, uint16_t* memory);
  ~MonoHalf() override;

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

  uint16_t* Pixels() const { return pixels; }
  int32_t Stride() const { return stride; }
  bool OwnsPixels() const { return ownsPixels != 0; }
  const uint8_t* Tab8() const { return tab8; }

 private:
  uint16_t* At(int32_t x, int32_t y) const { return pixels + static_cast<int64_t>(y) * stride + x; }

  uint16_t* pixels;
  int32_t stride;  // samples
  float white;
  uint8_t* tab8;
  int32_t ownsPixels;
};

}  // namespace molt
