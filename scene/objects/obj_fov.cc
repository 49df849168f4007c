// The solved and seed fields of view of a camera or moving object: one FovKey per frame.
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"

namespace molt {

FovKey ObjAxs::ReadFovElem(int32_t object, int32_t attribute, int frame) const {
  FovKey key;
  if (doc_->GetSafeType(OBJECT, object, attribute) != DT_LIS) return key;
  const int32_t n = doc_->GetCount(OBJECT, object, attribute);
  int f = frame;
  if (n > 0 && f >= n) f = n - 1;
  if (f < 0) f = n;  // the default element
  doc_->Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, f);
  return key;
}

void ObjAxs::SetFovElem(int32_t object, int32_t attribute, int frame, double fov, int32_t valid) {
  if (!MOLT_CHECK(frame >= 0)) return;
  FovKey key;  // the element at exactly this frame (its default beyond the end)
  doc_->Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, frame);
  key.fov = fov;
  key.valid = valid;
  doc_->Set(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, frame);
}

bool ObjAxs::HasFovHist(int32_t object) const { return ListCount(object, OBJ_FOVHIST) > 0; }

int32_t ObjAxs::FovHistAt(int32_t object, int frame, double* fov) const {
  const FovKey key = ReadFovElem(object, OBJ_FOVHIST, frame);
  *fov = key.fov;
  return key.valid;
}

int32_t ObjAxs::FovSeedAt(int32_t object, int frame, double* fov) const {
  const FovKey key = ReadFovElem(object, OBJ_FOVSEED, frame);
  *fov = key.fov;
  return key.valid;
}

int32_t ObjAxs::FovAt(int32_t object, int frame, double* fov) const {
  return HasFovHist(object) ? FovHistAt(object, frame, fov) : FovSeedAt(object, frame, fov);
}

void ObjAxs::SetFovHist(int32_t object, int frame, double fov, int32_t valid) {
  SetFovElem(object, OBJ_FOVHIST, frame, fov, valid);
}

void ObjAxs::SetFovSeed(int32_t object, int frame, double fov, int32_t valid) {
  SetFovElem(object, OBJ_FOVSEED, frame, fov, valid);
}

void ObjAxs::SetFov(int32_t object, int frame, double fov, int32_t valid) {
  if (HasFovHist(object))
    SetFovHist(object, frame, fov, valid);
  else
    SetFovSeed(object, frame, fov, valid);
}

void ObjAxs::SetShownFov(int32_t object, int frame, double fov, int32_t valid) {
  if (ShowsSeedFov(object))
    SetFovSeed(object, frame, fov, valid);
  else
    SetFovHist(object, frame, fov, valid);
}

void ObjAxs::SetFovHistKeyType(int32_t object, int frame, int32_t keytype) {
  if (!MOLT_CHECK(frame >= 0)) return;
  FovKey key;
  doc_->Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, OBJ_FOVHIST, frame);
  key.keytype = keytype;
  doc_->Set(DT_FOVKEY, &key, sizeof(key), OBJECT, object, OBJ_FOVHIST, frame);
}

void ObjAxs::SetFovKeyType(int32_t object, int frame, int32_t keytype) {
  if (!MOLT_CHECK(frame >= 0)) return;
  FovKey key;
  doc_->Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, OBJ_FOVSEED, frame);
  key.keytype = keytype;
  doc_->Set(DT_FOVKEY, &key, sizeof(key), OBJECT, object, OBJ_FOVSEED, frame);
}

}  // namespace molt
