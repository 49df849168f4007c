// The operations both wrappers forward to their inner buffer; see img_wrapper.h.
#include "imaging/buffers/img_wrapper.h"

namespace molt {

// The inner is deleted directly rather than released. After DetachInner the inner is null and
// nothing is deleted.
ImgWrapper::~ImgWrapper() { delete inner; }

void ImgWrapper::MakePrivate() {
  if (inner) inner->MakePrivate();
}
int32_t ImgWrapper::HasPixels() const { return inner ? 1 : 0; }
float ImgWrapper::WhiteScale() const { return inner ? inner->WhiteScale() : 1.0f; }
void ImgWrapper::SetWhiteScale(float white_scale) {
  if (inner) inner->SetWhiteScale(white_scale);
}
int32_t ImgWrapper::PixelBytes() const { return inner ? inner->PixelBytes() : 0; }
void ImgWrapper::SetAlphaMode(int32_t mode) {
  if (inner) inner->SetAlphaMode(mode);
}
// Without an inner this reports -1 (no alpha), not the wrapper's own alphaMode field.
int32_t ImgWrapper::AlphaMode() const { return inner ? inner->AlphaMode() : -1; }
int32_t ImgWrapper::FloatKind() const { return inner ? inner->FloatKind() : 0; }
int32_t ImgWrapper::Is16Bit() const { return inner ? inner->Is16Bit() : 0; }
// For a capsule, roi is the inner's rectangle; a wrapper that never sets it reports all zeros.
void ImgWrapper::GetRect(ImgRect* rect) const { *rect = roi; }
int32_t ImgWrapper::IsMono() const { return inner ? inner->IsMono() : 0; }

// Clearing inner makes HasPixels answer 0 and stops the destructor from deleting the buffer the
// caller now holds.
ImgBuffer* ImgWrapper::DetachInner() {
  ImgBuffer* detached = inner;
  inner = nullptr;
  return detached;
}

ImgBuffer* ImgWrapper::Inner() const { return inner; }

}  // namespace molt
