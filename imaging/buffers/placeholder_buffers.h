// The placeholders: buffers with a size and no samples of their own.
//   EmptyImgBuffer  stands in for a frame that cannot be read or does not exist (an unreadable
//                   file, an empty shot, a failed allocation); reads as the uniform colour of
//                   the "Empty images" colour preference (403), writes are ignored
//   BlackImgBuffer  a black frame (Save Sequence's background); its alpha mode is a plain
//                   stored value and it never allocates a plane
// Neither gives direct access (GetPixelAccess 0, DIBBits null).
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

// The colour preference whose colour empty frames show.
inline constexpr int32_t kEmptyImageColor = 403;

class EmptyImgBuffer : public ImgBuffer {
 public:
  // Reads the colour from the preference (0x00BBGGRR); without a preference store, the
  // preference's default.
  EmptyImgBuffer(int32_t width, int32_t height);

  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  int32_t PixelBytes() const override;
  // Always -1, whatever SetAlphaMode was told.
  int32_t AlphaMode() const override;
  // The non-black mask, as without a plane: a plane that SetAlphaMode made holds nothing.
  double AlphaAt(const double point[2]) const override;
  void GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t Is16Bit() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;

 private:
  int32_t red;
  int32_t green;
  int32_t blue;
};

class BlackImgBuffer : public ImgBuffer {
 public:
  BlackImgBuffer(int32_t width, int32_t height);

  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  // Clears all four samples of each pixel.
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  int32_t PixelBytes() const override;
  void SetAlphaMode(int32_t mode) override;
  int32_t AlphaMode() const override;
  void GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t Is16Bit() const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;

 private:
  int32_t blackAlphaMode;
};

}  // namespace molt
