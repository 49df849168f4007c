// FieldBuffer: a full-height frame made from one field of an interlaced frame by line
// doubling. The inner buffer holds the field (half height); frame rows 2k + parity and
// 2k + 1 + parity show field row k, and the rows above the first pair show field row 0. The
// preprocessor wraps each processed field in one when a shot is processed a field at a time.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_wrapper.h"

namespace molt {

class FieldBuffer : public ImgWrapper {
 public:
  // A frame of width x height over `inner` (taken over; may be null), field parity 0 (even
  // lines) or 1 (odd lines). Field rows reaching past the frame height are a consistency
  // failure.
  FieldBuffer(ImgBuffer* inner_buffer, int32_t field_parity, int32_t width, int32_t height);

  // The field row that frame row y shows.
  int32_t InnerRow(int32_t y) const;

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
  int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const override;
  int32_t GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const override;
  int32_t GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const override;
  int32_t SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) override;
  int32_t SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) override;
  int32_t SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) override;

 private:
  // The field row of frame row y; false without an inner buffer or with an empty one.
  bool Map(int32_t y, int32_t* k) const;

  int32_t parity;
};

}  // namespace molt
