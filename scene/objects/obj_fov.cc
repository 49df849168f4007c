// The solved and seed fields of view of a camera or moving object: one FovKey per frame.
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"

namespace molt {

// Clamped through ReadClampedElem: with ten elements, frame 15 reads element 9, and frame -1 or an
// empty list gives the default element.
FovKey ObjAxs::ReadFovElem(int32_t object, int32_t attribute, int frame) const {
  return ReadClampedElem<FovKey>(*doc_, DT_FOVKEY, object, attribute, frame);
}

// Rewrites only fov and valid of the element, so its keytype survives; unlike ReadFovElem, the
// read is not clamped.
void ObjAxs::SetFovElem(int32_t object, int32_t attribute, int frame, double fov, int32_t valid) {
  if (!MOLT_CHECK(frame >= 0)) return;
  FovKey key;  // the element at exactly this frame (its default beyond the end)
  doc_->Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, frame);
  key.fov = fov;
  key.valid = valid;
  doc_->Set(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, frame);
}

bool ObjAxs::HasFovHist(int32_t object) const { return ListCount(object, OBJ_FOVHIST) > 0; }

// Returns the valid flag and stores the angle through fov, which must not be null.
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

// Once the history holds any element, every frame reads from it, and frames past its end take its
// last element.
int32_t ObjAxs::FovAt(int32_t object, int frame, double* fov) const {
  return HasFovHist(object) ? FovHistAt(object, frame, fov) : FovSeedAt(object, frame, fov);
}

void ObjAxs::SetFovHist(int32_t object, int frame, double fov, int32_t valid) {
  SetFovElem(object, OBJ_FOVHIST, frame, fov, valid);
}

void ObjAxs::SetFovSeed(int32_t object, int frame, double fov, int32_t valid) {
  SetFovElem(object, OBJ_FOVSEED, frame, fov, valid);
}

// With an empty history this writes the seed, so SetFov alone never starts a history.
void ObjAxs::SetFov(int32_t object, int frame, double fov, int32_t valid) {
  if (HasFovHist(object))
    SetFovHist(object, frame, fov, valid);
  else
    SetFovSeed(object, frame, fov, valid);
}

// Chooses by ShowsSeedFov rather than by whether a history exists, so it can write the first
// history element, after which FovAt and SetFov switch to the history.
void ObjAxs::SetShownFov(int32_t object, int frame, double fov, int32_t valid) {
  if (ShowsSeedFov(object))
    SetFovSeed(object, frame, fov, valid);
  else
    SetFovHist(object, frame, fov, valid);
}

void ObjAxs::SetFovKeyTypeOf(int32_t object, int32_t attribute, int frame, int32_t keytype) {
  if (!MOLT_CHECK(frame >= 0)) return;
  FovKey key;
  doc_->Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, frame);
  key.keytype = keytype;
  doc_->Set(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, frame);
}

void ObjAxs::SetFovHistKeyType(int32_t object, int frame, int32_t keytype) {
  SetFovKeyTypeOf(object, OBJ_FOVHIST, frame, keytype);
}

// Sets the key type on the seed list, OBJ_FOVSEED, not on the history.
void ObjAxs::SetFovKeyType(int32_t object, int frame, int32_t keytype) {
  SetFovKeyTypeOf(object, OBJ_FOVSEED, frame, keytype);
}

}  // namespace molt
