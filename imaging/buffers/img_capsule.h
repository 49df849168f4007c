// ImgCapsule: a full-size frame holding a smaller image (its inner buffer) at an offset;
// everything outside reads as zero and ignores writes. The preprocessor returns
// region-of-interest results in one, the image-list reader centres smaller images with it, the
// colour curves wrap their output in one.
//
// Row operations are clipped to the inner's rectangle: a read that covers only part of it
// first zeroes the caller's whole row (alpha reads excepted, which leave pixels outside alone);
// a read or write that misses it returns 0 (grey operations) after zeroing a read's row; one
// that reaches it returns 1 whatever the inner answered.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_wrapper.h"

namespace molt {

class ImgCapsule : public ImgWrapper {
 public:
  // A frame of width x height with `inner` (taken over; may be null) at (x0, y0), its
  // metadata merged in. An inner reaching past the frame or lying at a negative offset is a
  // consistency failure.
  ImgCapsule(ImgBuffer* inner_buffer, int32_t width, int32_t height, int32_t x0, int32_t y0);

  ImgBuffer* Clone() const override;
  void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  double AlphaAt(const double point[2]) const override;
  void GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  void SetAlphaRowFromRGBA(int32_t x, int32_t y, int32_t n, const uint8_t* src) override;
  void SetAlphaRow(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;
  // A frame-size bitmap, cleared, each row from this capsule's GetAlphaRow.
  int32_t AlphaToDIB(BitmapInfoHeader* header, uint8_t** bits) const override;
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  int32_t GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  int32_t GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  int32_t SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  int32_t SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;

 private:
  // The part of the row (x, y, n) that lies on the inner: inner column and row, the skipped
  // caller pixels, and the count. False when nothing does.
  struct Span {
    int32_t inner_x;
    int32_t inner_y;
    int32_t skip;
    int32_t count;
  };
  bool Clip(int32_t x, int32_t y, int32_t n, Span* span) const;
  // A read: the inner's read on the clipped part, the rest of the caller's row zeroed.
  // Returns 1 when the inner was reached.
  template <class T, class Read>
  int32_t ClippedRead(int32_t x, int32_t y, int32_t n, T* row, int32_t per_pixel, Read read) const;
};

}  // namespace molt
