// ImgCapsule; see img_capsule.h.
#include "imaging/buffers/img_capsule.h"

#include <cmath>
#include <cstring>

#include "foundation/check.h"

namespace molt {

// With a null inner, roi stays all zero, so the check below only asks for non-negative offsets.
// Otherwise roi becomes the inner's rectangle in frame coordinates: a 40 x 30 inner at (10, 5)
// gives left 10, top 5, right 50, bottom 35.
ImgCapsule::ImgCapsule(ImgBuffer* inner_buffer, int32_t width, int32_t height, int32_t x0,
                       int32_t y0)
    : ImgWrapper(inner_buffer, width, height) {
  if (inner) {
    CopyMetaFrom(inner);
    roi = {x0, y0, x0 + inner->Wid(), y0 + inner->Hei()};
  }
  MOLT_CHECK(x0 >= 0 && y0 >= 0 && roi.right <= Wid() && roi.bottom <= Hei());
}

ImgBuffer* ImgCapsule::Clone() const {
  // The new capsule takes over the cloned inner. CopyDescriptionFrom then brings this capsule's
  // frame, source depth and metadata on top of what the constructor merged from the copy.
  ImgBuffer* copy = inner ? inner->Clone() : nullptr;
  auto* capsule = new ImgCapsule(copy, wid, hei, copy ? roi.left : 0, copy ? roi.top : 0);
  capsule->CopyDescriptionFrom(*this);
  return capsule;
}

// The end x + n is compared in 64 bits so that a large n cannot wrap. Example with left 10 and
// right 50, for x 5 and n 20: s is 10 and end is 25, giving inner_x 0, skip 5 and count 15.
bool ImgCapsule::Clip(int32_t x, int32_t y, int32_t n, Span* span) const {
  if (!inner || y < roi.top || y >= roi.bottom || x >= roi.right ||
      static_cast<int64_t>(x) + n <= roi.left)
    return false;
  int32_t s = x > roi.left ? x : roi.left;
  int64_t end = static_cast<int64_t>(x) + n < roi.right ? static_cast<int64_t>(x) + n : roi.right;
  // The tests above let through an n of zero or below when x lies inside the rectangle; this
  // catches it.
  if (end - s <= 0) return false;
  *span = {s - roi.left, y - roi.top, s - x, static_cast<int32_t>(end - s)};
  return true;
}

template <class T, class Read>
int32_t ImgCapsule::ClippedRead(int32_t x, int32_t y, int32_t n, T* row, int32_t per_pixel,
                                Read read) const {
  Span span;
  bool hit = Clip(x, y, n, &span);
  // The row is zeroed only on a miss or a partial hit, so a full hit is left wholly to the inner.
  // The skip is scaled by per_pixel, so for RGBA64 each skipped pixel moves the start by 4
  // samples.
  if (!hit || span.count != n) memset(row, 0, sizeof(T) * per_pixel * static_cast<size_t>(n));
  if (!hit) return 0;
  read(span.inner_x, span.inner_y, span.count, row + static_cast<int64_t>(span.skip) * per_pixel);
  return 1;
}

void ImgCapsule::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // The colour reads drop ClippedRead's result, because their operations return nothing.
  ClippedRead(x, y, n, row, 3, [this](int32_t ix, int32_t iy, int32_t m, float* r) {
    inner->GetRowFloat(ix, iy, m, r);
  });
}

void ImgCapsule::GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  ClippedRead(x, y, n, row, 4, [this](int32_t ix, int32_t iy, int32_t m, uint16_t* r) {
    inner->GetRowRGBA64(ix, iy, m, r);
  });
}

void ImgCapsule::GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  ClippedRead(x, y, n, row, 3, [this](int32_t ix, int32_t iy, int32_t m, uint8_t* r) {
    inner->GetRowRGB24(ix, iy, m, r);
  });
}

int32_t ImgCapsule::GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  return ClippedRead(x, y, n, row, 1, [this](int32_t ix, int32_t iy, int32_t m, float* r) {
    inner->GetRowGreyFloat(ix, iy, m, r);
  });
}

int32_t ImgCapsule::GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const {
  return ClippedRead(x, y, n, row, 1, [this](int32_t ix, int32_t iy, int32_t m, uint16_t* r) {
    inner->GetRowGrey16(ix, iy, m, r);
  });
}

int32_t ImgCapsule::GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  return ClippedRead(x, y, n, row, 1, [this](int32_t ix, int32_t iy, int32_t m, uint8_t* r) {
    inner->GetRowGrey8(ix, iy, m, r);
  });
}

void ImgCapsule::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  Span s;
  // The caller's row is shifted past the skipped pixels, and the pixels that fall outside the
  // rectangle are dropped.
  if (Clip(x, y, n, &s)) inner->SetRowFloat(s.inner_x, s.inner_y, s.count, row + 3 * s.skip);
}

void ImgCapsule::SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Span s;
  if (Clip(x, y, n, &s)) inner->SetRowRGBA64(s.inner_x, s.inner_y, s.count, row + 4 * s.skip);
}

void ImgCapsule::SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Span s;
  if (Clip(x, y, n, &s)) inner->SetRowRGB24(s.inner_x, s.inner_y, s.count, row + 3 * s.skip);
}

int32_t ImgCapsule::SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  Span s;
  // A miss returns 0 and writes nothing; a hit returns 1 without looking at the inner's answer.
  if (!Clip(x, y, n, &s)) return 0;
  inner->SetRowGreyFloat(s.inner_x, s.inner_y, s.count, row + s.skip);
  return 1;
}

int32_t ImgCapsule::SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row) {
  Span s;
  if (!Clip(x, y, n, &s)) return 0;
  inner->SetRowGrey16(s.inner_x, s.inner_y, s.count, row + s.skip);
  return 1;
}

int32_t ImgCapsule::SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Span s;
  if (!Clip(x, y, n, &s)) return 0;
  inner->SetRowGrey8(s.inner_x, s.inner_y, s.count, row + s.skip);
  return 1;
}

double ImgCapsule::AlphaAt(const double point[2]) const {
  if (!inner) return 0.0;
  // The point is moved into inner coordinates: (12.0, 7.0) with the inner at (10, 5) asks the
  // inner for (2.0, 2.0). Points off the inner are answered by the inner's own outside rule.
  const double at[2] = {point[0] - roi.left, point[1] - roi.top};
  return inner->AlphaAt(at);
}

void ImgCapsule::GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  Span s;
  // Unlike the colour reads, this leaves the caller's bytes outside the rectangle unwritten.
  if (Clip(x, y, n, &s)) inner->GetAlphaRow(s.inner_x, s.inner_y, s.count, row + s.skip);
}

void ImgCapsule::SetAlphaRowFromRGBA(int32_t x, int32_t y, int32_t n, const uint8_t* src) {
  Span s;
  // The source holds 4 bytes per pixel, so the skip is scaled by 4, in 64 bits.
  if (Clip(x, y, n, &s))
    inner->SetAlphaRowFromRGBA(s.inner_x, s.inner_y, s.count,
                               src + 4 * static_cast<int64_t>(s.skip));
}

void ImgCapsule::SetAlphaRow(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  Span s;
  if (Clip(x, y, n, &s)) inner->SetAlphaRow(s.inner_x, s.inner_y, s.count, row + s.skip);
}

int32_t ImgCapsule::AlphaToDIB(BitmapInfoHeader* header, uint8_t** bits) const {
  // Clearing first is what makes the bitmap zero outside the inner, because this capsule's
  // GetAlphaRow never writes there.
  return AlphaRowsToDIB(header, bits, true);
}

}  // namespace molt
