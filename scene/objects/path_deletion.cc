// Un-keying path and field-of-view keys, and the seed resets. Deleting a key leaves its frame
// to the next rebuild: a path key becomes a frame without a value whose channels are all
// marked not keyed, a field-of-view key a frame without a value. Callers rebuild afterwards.
#include <numbers>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kGeoHDirectionAttr = 82;  // scene: non-zero = hierarchy tracking backwards

}  // namespace

void ObjAxs::DeletionRange(int32_t object, int frame, int flags, bool tracking_direction,
                           int32_t* from, int32_t* to) const {
  *from = *to = frame;
  if (flags & kDeleteEveryKey) {
    *from = ShotStart(object);
    *to = ShotEnd(object);
  } else if (flags & kDeleteFromFrame) {
    *to = ShotEnd(object);
    // A hierarchy object tracked backwards deletes in its tracking direction.
    if (tracking_direction &&
        SafeStoreInt(*doc_, 0, OBJECT, object, OBJ_SOLVEMD) == kSolveModeGeoH &&
        SafeStoreInt(*doc_, 0, SCENE, kGeoHDirectionAttr) != 0) {
      *from = ShotStart(object);
      *to = frame;
    }
  }
}

void ObjAxs::DeletePathKeys(int32_t object, int frame, int flags, int seed) {
  SceneStore& s = *doc_;
  int32_t from, to;
  DeletionRange(object, frame, flags, true, &from, &to);
  const int32_t attribute = seed ? OBJ_PATHSEED : OBJ_PATHHIST;
  // Only frames with an element of their own can hold a key: a frame past the end is not
  // given a copy of the last element.
  const int32_t n = ListCount(object, attribute);
  for (int32_t f = from < 0 ? 0 : from; f <= to && f < n; ++f) {
    HexKey e;
    s.Get(DT_HEXKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    if (e.valid != kKey) continue;
    const int32_t keytypes = e.keytypes | kUnkeyedChannels;
    if (keytypes == e.keytypes) continue;
    e.valid = kNoValue;
    e.keytypes = keytypes;
    s.Set(DT_HEXKEY, &e, sizeof(e), OBJECT, object, attribute, f);
  }
}

void ObjAxs::DeleteFovKeys(int32_t object, int frame, int flags, int seed) {
  SceneStore& s = *doc_;
  int32_t from, to;
  DeletionRange(object, frame, flags, false, &from, &to);
  const int32_t attribute = seed ? OBJ_FOVSEED : OBJ_FOVHIST;
  const int32_t n = ListCount(object, attribute);
  for (int32_t f = from < 0 ? 0 : from; f <= to && f < n; ++f) {
    FovKey e;
    s.Get(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    if (e.valid != kKey) continue;
    e.valid = kNoValue;
    s.Set(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
  }
}

void ObjAxs::UnkeyPathSeed(int32_t object) {
  SceneStore& s = *doc_;
  const int32_t start = ShotStart(object), end = ShotEnd(object);
  const int32_t n = ListCount(object, OBJ_PATHSEED);
  for (int32_t f = start < 0 ? 0 : start; f <= end && f < n; ++f) {
    HexKey e;
    s.Get(DT_HEXKEY, &e, sizeof(e), OBJECT, object, OBJ_PATHSEED, f);
    if (e.valid != kKey) continue;
    e.valid = kValue;
    s.Set(DT_HEXKEY, &e, sizeof(e), OBJECT, object, OBJ_PATHSEED, f);
  }
  if (start == 0) {
    HexKey key;
    if (IsCamera(object)) {
      key.y = -100;
      key.z = 10;
    }
    key.valid = kKey;
    key.keytypes = LinearKeyMask(doc_->prefs());
    SetPathKey(object, 0, key, kPathSeed);
  }
  InterpolatePath(object, 1, 1);
}

void ObjAxs::UnkeyFovSeed(int32_t object) {
  int32_t start = ShotStart(object);
  const int32_t end = ShotEnd(object);
  if (start == 0 && end > 0) start = 1;  // the key at frame 0 stays
  const int32_t n = ListCount(object, OBJ_FOVSEED);
  for (int32_t f = start < 0 ? 0 : start; f <= end && f < n; ++f) {
    double fov;
    if (FovSeedAt(object, f, &fov) == kKey) SetFovSeed(object, f, fov, kValue);
  }
  InterpolateFov(object, 1);
}

void ObjAxs::CopyFovHistToSeed(int32_t object) {
  if (!HasFovHist(object)) return;
  const int32_t start = ShotStart(object), end = ShotEnd(object);
  for (int32_t f = start < 0 ? 0 : start; f <= end; ++f) {
    double fov;
    const int32_t valid = FovHistAt(object, f, &fov);
    SetFovSeed(object, f, fov, valid);
  }
  InterpolateFov(object, 1);
}

}  // namespace molt
