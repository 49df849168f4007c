// FieldBuffer; see field_buffer.h. Rows are forwarded with the row mapped; columns and counts
// pass unchanged. Without an inner buffer (never asked for) the row operations do nothing.
#include "imaging/buffers/field_buffer.h"

#include <cmath>

#include "foundation/check.h"

namespace molt {

// The frame rectangle is derived from the field's rectangle: top t becomes 2t + parity and bottom
// b becomes 2b + parity - 1. For example, with parity 1 and a field rectangle from row 0 to row
// 240, the frame rectangle runs from 1 to 480, so the check below needs a frame at least 480 rows
// high.
FieldBuffer::FieldBuffer(ImgBuffer* inner_buffer, int32_t field_parity, int32_t width,
                         int32_t height)
    : ImgWrapper(inner_buffer, width, height), parity(field_parity) {
  if (inner) {
    inner->GetRect(&roi);
    roi.top = parity + 2 * roi.top;
    roi.bottom = 2 * roi.bottom + parity - 1;
    CopyMetaFrom(inner);
  }
  MOLT_CHECK(roi.bottom <= Hei());
}

// The offset from the parity line is halved, so both lines of a pair show one field row. For
// example, with parity 1, frame rows 3 and 4 give d = 2 and 3, and both map to field row 1.
// Offsets of 1 or less go to field row 0, including the negative offset of row 0 at parity 1;
// shifting a negative d would give a negative row.
int32_t FieldBuffer::InnerRow(int32_t y) const {
  int32_t d = y - parity;
  int32_t k = d <= 1 ? 0 : d >> 1;
  // A frame taller than twice the field (never made by the preprocessor) repeats the last
  // field row instead of reading past the field.
  if (inner && k >= inner->Hei()) k = inner->Hei() - 1;
  return k;
}

// Every row, alpha and grey operation below goes through here. An absent or empty inner buffer
// therefore turns the calls into no-ops, and the grey calls return 0.
bool FieldBuffer::Map(int32_t y, int32_t* k) const {
  if (!inner || inner->Hei() <= 0) return false;
  *k = InnerRow(y);
  return true;
}

// The inner buffer is cloned too, so the copy gets a field of its own. srcDepth and frame are
// assigned after construction, so the copy carries this buffer's values for them.
ImgBuffer* FieldBuffer::Clone() const {
  auto* copy = new FieldBuffer(inner ? inner->Clone() : nullptr, parity, wid, hei);
  copy->srcDepth = srcDepth;
  copy->frame = frame;
  return copy;
}

void FieldBuffer::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  int32_t k;
  if (Map(y, &k)) inner->GetRowFloat(x, k, n, row);
}
void FieldBuffer::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  int32_t k;
  if (Map(y, &k)) inner->GetRowRGBA64(x, k, n, row);
}
void FieldBuffer::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  int32_t k;
  if (Map(y, &k)) inner->GetRowRGB24(x, k, n, row);
}
void FieldBuffer::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  int32_t k;
  if (Map(y, &k)) inner->SetRowFloat(x, k, n, row);
}
void FieldBuffer::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  int32_t k;
  if (Map(y, &k)) inner->SetRowRGBA64(x, k, n, row);
}
void FieldBuffer::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  int32_t k;
  if (Map(y, &k)) inner->SetRowRGB24(x, k, n, row);
}

double FieldBuffer::AlphaAt(const double point[2]) const {
  // y is rounded to a whole frame row. A NaN or a value beyond ±1e9 is refused before the cast to
  // int32_t, where an out-of-range value would be undefined. x is passed on unmapped, and an
  // unmapped row reads as alpha 0.
  double y = std::nearbyint(point[1]);
  int32_t k;
  if (!(y > -1e9 && y < 1e9) || !Map(static_cast<int32_t>(y), &k)) return 0.0;
  const double at[2] = {point[0], static_cast<double>(k)};
  return inner->AlphaAt(at);
}

void FieldBuffer::GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  int32_t k;
  if (Map(y, &k)) inner->GetAlphaRow(x, k, n, row);
}
void FieldBuffer::SetAlphaRowFromRGBA(int32_t x, int32_t y, int32_t n, const uint8_t* src) {
  int32_t k;
  if (Map(y, &k)) inner->SetAlphaRowFromRGBA(x, k, n, src);
}
void FieldBuffer::SetAlphaRow(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  int32_t k;
  if (Map(y, &k)) inner->SetAlphaRow(x, k, n, row);
}

int32_t FieldBuffer::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  int32_t k;
  return Map(y, &k) ? inner->GetRowGreyFloat(x, k, n, row) : 0;
}
int32_t FieldBuffer::GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  int32_t k;
  return Map(y, &k) ? inner->GetRowGrey16(x, k, n, row) : 0;
}
int32_t FieldBuffer::GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  int32_t k;
  return Map(y, &k) ? inner->GetRowGrey8(x, k, n, row) : 0;
}
int32_t FieldBuffer::SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  int32_t k;
  return Map(y, &k) ? inner->SetRowGreyFloat(x, k, n, row) : 0;
}
int32_t FieldBuffer::SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  int32_t k;
  return Map(y, &k) ? inner->SetRowGrey16(x, k, n, row) : 0;
}
int32_t FieldBuffer::SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  int32_t k;
  return Map(y, &k) ? inner->SetRowGrey8(x, k, n, row) : 0;
}

}  // namespace molt
