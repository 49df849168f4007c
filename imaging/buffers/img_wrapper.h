// What the two wrappers (ImgCapsule, FieldBuffer) share: an inner buffer that they own
// outright (their destructor deletes it whatever its reference count, so it must not be shared
// by reference; DetachInner hands it back), the rectangle where its content lies in the frame,
// and the operations they forward to it. They have no direct access of their own: code that
// needs it unwraps them with Inner first.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

class ImgWrapper : public ImgBuffer {
 public:
  ~ImgWrapper() override;

  void MakePrivate() override;
  int32_t HasPixels() const override;
  float WhiteScale() const override;
  void SetWhiteScale(float white_scale) override;
  int32_t PixelBytes() const override;
  void SetAlphaMode(int32_t mode) override;
  int32_t AlphaMode() const override;
  int32_t FloatKind() const override;
  int32_t Is16Bit() const override;
  void GetRect(ImgRect* rect) const override;
  int32_t IsMono() const override;
  ImgBuffer* DetachInner() override;
  ImgBuffer* Inner() const override;

 protected:
  ImgWrapper(ImgBuffer* inner_buffer, int32_t width, int32_t height)
      : ImgBuffer(width, height), inner(inner_buffer) {}

  ImgBuffer* inner;
  ImgRect roi = {0, 0, 0, 0};
};

}  // namespace molt
