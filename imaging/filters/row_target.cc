/*
 * Chooses where a row filter writes and hands the result back, with PrepareRowTarget called before
 * the rows and FinishRowTarget after them.
 */
#include "imaging/filters/row_target.h"

#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/img_capsule.h"

namespace molt {

RowTarget PrepareRowTarget(ImgBuffer* src, int32_t keep_source) {
  RowTarget t;
  src->GetRect(&t.rect);
  const int32_t w = t.rect.right - t.rect.left, h = t.rect.bottom - t.rect.top;
  const int32_t W = src->Wid(), H = src->Hei();
  // Writes in place only when the valid rectangle is the whole frame and the source need not be
  // kept.
  if (w == W && h == H && !keep_source) {
    src->MakePrivate();
    t.dst = t.result = src;
    return t;
  }
  ImgBuffer* inner = NewImgBufferLike(w, h, src);
  if (src->AlphaMode() == 1) inner->SetAlphaMode(1);
  inner->CopyMetaFrom(src);
  t.result = (w < W || h < H) ? new ImgCapsule(inner, W, H, t.rect.left, t.rect.top) : inner;
  t.dst = t.result;
  return t;
}

ImgBuffer* FinishRowTarget(ImgBuffer* src, const RowTarget& target, int32_t* keep_source) {
  // When the result is src, nothing changes; otherwise a kept source stays and the flag is
  // cleared, while a handed-over one is released.
  if (target.result != src) {
    if (*keep_source) *keep_source = 0;
    else src->Release();
  }
  return target.result;
}

}  // namespace molt
