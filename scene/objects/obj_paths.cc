// The solved and seed paths of a camera or moving object: reading an element at a frame with
// its fallbacks, turning an element into the object's transform and back, and what the views
// show.
#include "foundation/angle_unwrap.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "scene/store_values.h"
#include "solver/axis_convention.h"

namespace molt {
namespace {

// Degrees per radian. SetXformAt hands UnwrapAnglesZXY degrees and converts the result back.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

}  // namespace

int32_t ObjAxs::PathAttr(int32_t object, int mode) const {
  switch (mode) {
    case kPathSolved:
      return OBJ_PATHHIST;
    case kPathSeed:
      return OBJ_PATHSEED;
    case kPathBest:
      // kPathBest prefers the solved history as soon as it has any element.
      return ListCount(object, OBJ_PATHHIST) > 0 ? OBJ_PATHHIST : OBJ_PATHSEED;
    default:
      // Any other mode, kPathShown included, follows the views: the seed when the solved history
      // is empty or the show-seed view flag is set.
      return ShowsSeedPath(object) ? OBJ_PATHSEED : OBJ_PATHHIST;
  }
}

HexKey ObjAxs::ReadPathElem(int32_t object, int32_t attribute, int frame) const {
  return ReadClampedElem<HexKey>(*doc_, DT_HEXKEY, object, attribute, frame);
}

int32_t ObjAxs::PathKeyAt(int32_t object, int frame, HexKey* out, int mode) const {
  const int32_t attribute = PathAttr(object, mode);
  *out = ReadPathElem(object, attribute, frame);
  // With kPathBest, a frame with no value in a non-empty solved history falls back to the seed's
  // element at that frame.
  if (mode == kPathBest && attribute == OBJ_PATHHIST && out->valid == kNoValue)
    *out = ReadPathElem(object, OBJ_PATHSEED, frame);
  return out->valid;
}

void ObjAxs::SetPathKey(int32_t object, int frame, const HexKey& key, int mode) {
  // Negative frames are refused before anything is written.
  if (!MOLT_CHECK(frame >= 0)) return;
  doc_->Set(DT_HEXKEY, &key, sizeof(key), OBJECT, object, PathAttr(object, mode), frame);
}

int32_t ObjAxs::XformAt(int32_t object, int frame, XformKey* out, int mode) const {
  HexKey key;
  PathKeyAt(object, frame, &key, mode);
  out->valid = key.valid;
  out->keytypes = key.keytypes;
  // Frames with no value give the identity, while the validity and key types are still copied.
  out->xform = Transform::Identity();
  if (key.valid == kNoValue) return kNoValue;
  // SetXformAt builds the same convention, so reading and writing map angles the same way for a
  // given row.
  const AxisConvention axes(nullptr, IsCamera(object), 0);
  const Vector position{key.x, key.y, key.z};
  const double angles[3] = {key.pan, key.tilt, key.roll};
  axes.ToInternal(out->xform, &position, angles);
  return key.valid;
}

namespace {

int32_t XformOfMode(const ObjAxs& objects, int32_t object, int frame, int mode, Transform* out,
                    int32_t* keytypes) {
  // Shared by the three getters below. keytypes may be null when the caller does not need it.
  XformKey key;
  objects.XformAt(object, frame, &key, mode);
  *out = key.xform;
  if (keytypes) *keytypes = key.keytypes;
  return key.valid;
}

}  // namespace

int32_t ObjAxs::BestXformAt(int32_t object, int frame, Transform* out, int32_t* keytypes) const {
  return XformOfMode(*this, object, frame, kPathBest, out, keytypes);
}

int32_t ObjAxs::SolvedXformAt(int32_t object, int frame, Transform* out, int32_t* keytypes) const {
  return XformOfMode(*this, object, frame, kPathSolved, out, keytypes);
}

int32_t ObjAxs::SeedXformAt(int32_t object, int frame, Transform* out, int32_t* keytypes) const {
  return XformOfMode(*this, object, frame, kPathSeed, out, keytypes);
}

void ObjAxs::SetXformAt(int32_t object, int frame, const XformKey& key, int mode) {
  HexKey element;
  // With no value, the default element, carrying only the key types, is written to the frame.
  element.keytypes = key.keytypes;
  if (key.valid != kNoValue) {
    const AxisConvention axes(nullptr, IsCamera(object), 0);
    Vector position;
    double angles[3];
    axes.ToExternal(key.xform, &position, angles);
    // The angles continue those of the nearest earlier element with a value, so that a steady
    // turn keeps growing instead of jumping by a whole turn.
    for (int f = frame - 1; f >= 0; --f) {
      HexKey before;
      if (PathKeyAt(object, f, &before, mode) == kNoValue) continue;
      const Vector next{angles[0] * kDegrees, angles[1] * kDegrees, angles[2] * kDegrees};
      const Vector prev{before.pan * kDegrees, before.tilt * kDegrees, before.roll * kDegrees};
      const Vector unwrapped = UnwrapAnglesZXY(next, prev);
      angles[0] = unwrapped.x / kDegrees;
      angles[1] = unwrapped.y / kDegrees;
      angles[2] = unwrapped.z / kDegrees;
      break;
    }
    element.x = position.x;
    element.y = position.y;
    element.z = position.z;
    element.pan = angles[0];
    element.tilt = angles[1];
    element.roll = angles[2];
    element.valid = key.valid;
  }
  SetPathKey(object, frame, element, mode);
}

void ObjAxs::SetBestXformAt(int32_t object, int frame, const Transform& xform, int32_t valid) {
  // Writes wherever kPathBest points: the solved history once it has elements, the seed otherwise.
  // Key types come from the linear mask of the preferences.
  SetXformAt(object, frame, XformKey{xform, valid, LinearKeyMask(doc_->prefs())}, kPathBest);
}

void ObjAxs::SetShownXformKey(int32_t object, int frame, const Transform& xform,
                              int32_t keytypes) {
  // Writes to the path the views show, always as a key.
  SetXformAt(object, frame, XformKey{xform, kKey, keytypes}, kPathShown);
}

void ObjAxs::SetSolvedXformAt(int32_t object, int frame, const Transform& xform, int32_t valid,
                              int32_t keytypes) {
  SetXformAt(object, frame, XformKey{xform, valid, keytypes}, kPathSolved);
}

bool ObjAxs::HasPath(int32_t object, int any_path) const {
  if (ListCount(object, OBJ_PATHHIST) > 0) return true;
  // A non-zero any_path also counts a seed path.
  return any_path && ListCount(object, OBJ_PATHSEED) > 0;
}

bool ObjAxs::ShowsSeedPath(int32_t object) const {
  return ListCount(object, OBJ_PATHHIST) == 0 || doc_->TestViewFlag(kViewShowSeedPaths);
}

bool ObjAxs::ShowsSeedFov(int32_t object) const {
  return ListCount(object, OBJ_FOVHIST) == 0 || doc_->TestViewFlag(kViewShowSeedPaths);
}

void ObjAxs::ClearPathHist(int32_t object) {
  const int32_t n = ListCount(object, OBJ_PATHHIST);
  // Once the history is empty, both kPathBest and the shown path fall back to the seed.
  if (n > 0) doc_->Delete(n, OBJECT, object, OBJ_PATHHIST, 0);
}

void ObjAxs::ClearFovHist(int32_t object) {
  const int32_t n = ListCount(object, OBJ_FOVHIST);
  if (n > 0) doc_->Delete(n, OBJECT, object, OBJ_FOVHIST, 0);
}

}  // namespace molt
