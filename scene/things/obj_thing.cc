// The handle of a camera or moving object. Its place is the path the views show: moving it
// keys that path at the frame and rebuilds it. In whole-affect mode a move of the solved path
// goes to the object together with everything attached to it.
#include <atomic>

#include "foundation/ui_services.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_internal.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/things/item_things.h"
#include "solver/axis_convention.h"

namespace molt {
namespace {

// Null until SetApplyObjectTransformHook installs a function. While it is null, whole-affect mode
// has no effect and every move goes through the object's own path.
std::atomic<ApplyObjectTransformFn> object_transform_hook{nullptr};
// Switched off for the rest of the run by answering Yes.
std::atomic<bool> constraint_warning_on{true};

// Shown only after the installed transform returns nonzero while warnings are still on; the \r
// characters separate its lines.
constexpr char kConstraintWarning[] =
    "Rotation constraints in place, Go! would undo this.\rRemove axis, plane constraints.\r"
    "Remember to set a new rotation key later.\rOr, cancel these warnings for session?";

}  // namespace

void SetApplyObjectTransformHook(ApplyObjectTransformFn hook) { object_transform_hook.store(hook); }

// The third base argument is 0 for a camera and 1 for any other object, read from the row when the
// handle is made.
ObjThing::ObjThing(SceneDocument* doc, int32_t object)
    : Thing(doc, object, doc->objects().IsCamera(object) ? 0 : 1) {}

void ObjThing::GetName(StringBuf* out) const { doc_->objects().GetName(code_, out); }
void ObjThing::SetName(const char* name) { doc_->objects().SetName(code_, name); }

// True only when whole-affect display is on, a transform is installed and the solved path is
// shown; while the seed path is shown, edits always key the path itself. SetPos and SetLocalXform
// branch on this.
bool ObjThing::MovesWhole() const {
  // Without the whole-object transform installed the object moves alone, through its path.
  return doc_->display().affect_whole && object_transform_hook.load() &&
         !doc_->objects().ShowsSeedPath(code_);
}

int ObjThing::ApplyDelta(int frame, double scale, const Transform& delta) {
  ApplyObjectTransformFn hook = object_transform_hook.load();
  // Unlike MovesWhole, this does not look at which path is shown, so a direct call reaches the
  // installed transform even while the seed path is shown.
  if (!doc_->display().affect_whole || !hook) return Thing::ApplyDelta(frame, scale, delta);
  const int result =
      hook(*doc_, code_, frame, scale, delta, 0, doc_->display().whole_affects_meshes);
  if (result != 0 && constraint_warning_on.load()) {
    if (Ui().ShowMessage(kConstraintWarning, "Moltrave", kMbYesNo | kMbIconWarning) == kIdYes)
      constraint_warning_on.store(false);
  }
  return result;
}

// Frames between keys read back interpolated values with another status, so only a real key on the
// shown path counts.
bool ObjThing::IsKeyAt(int frame) const {
  HexKey key;
  return doc_->objects().PathKeyAt(code_, frame, &key, kPathShown) == kKey;
}

int32_t ObjThing::GetColor() const { return doc_->objects().Color(code_); }
void ObjThing::SetColor(int32_t color) { doc_->objects().SetColor(code_, color); }
// A row without OBJ_SHOW reads as shown. Since 0 means hidden, SetHidden stores the inverse of its
// argument.
bool ObjThing::IsHidden() const { return SafeStoreInt(*doc_, 1, OBJECT, code_, OBJ_SHOW) == 0; }
void ObjThing::SetHidden(int hidden) { SetStoreInt(*doc_, hidden ? 0 : 1, OBJECT, code_, OBJ_SHOW); }
// A missing attribute reads as exportable.
bool ObjThing::IsExportable() const {
  return SafeStoreInt(*doc_, 1, OBJECT, code_, kObjExportableAttr) != 0;
}
void ObjThing::SetExportable(int exportable) {
  SetStoreInt(*doc_, exportable, OBJECT, code_, kObjExportableAttr);
}

// Angles come back as (tilt, pan, roll) in x, y, z with no axis conversion; only the position goes
// through the scene's axis convention. Example: internal (0, -100, 10) reads as (0, 10, 100) under
// axis setting 1.
Vector ObjThing::GetPos(int mode, int frame) const {
  if (mode != kPosPosition && mode != kPosAngles) return Thing::GetPos(mode, frame);
  HexKey key;
  doc_->objects().PathKeyAt(code_, frame, &key, kPathShown);
  if (mode == kPosAngles) return {key.tilt, key.pan, key.roll};
  const AxisConvention axes(doc_, sub_ == 0, -1);
  Transform at = Transform::Identity();
  at.t[0] = key.x;
  at.t[1] = key.y;
  at.t[2] = key.z;
  Vector out;
  axes.ToExternal(at, &out, nullptr);
  return out;
}

void ObjThing::SetPos(int mode, int frame, const Vector& value) {
  if (mode != kPosPosition && mode != kPosAngles) {
    Thing::SetPos(mode, frame, value);
    return;
  }
  ObjAxs& objects = doc_->objects();
  HexKey key;
  // Starting from the current key keeps the channel not being set, so setting a position leaves
  // the angles as they were.
  objects.PathKeyAt(code_, frame, &key, kPathShown);
  if (mode == kPosPosition) {
    const AxisConvention axes(doc_, sub_ == 0, -1);
    Transform at = Transform::Identity();
    axes.ToInternal(at, &value, nullptr);
    key.x = at.t[0];
    key.y = at.t[1];
    key.z = at.t[2];
  } else {
    key.pan = value.y;
    key.tilt = value.x;
    key.roll = value.z;
  }
  if (!MovesWhole()) {
    // The changed channels count as keyed at this frame.
    key.keytypes &= ~(mode == kPosPosition ? kUnkeyedPosition : kUnkeyedRotation);
    key.valid = kKey;
    const bool seed = objects.ShowsSeedPath(code_);
    objects.SetPathKey(code_, frame, key, kPathShown);
    // Whether the seed path is the shown one is read before the key is written, and is passed to
    // InterpolatePath.
    objects.InterpolatePath(code_, seed, 1);
    return;
  }
  // The edited key becomes a full target transform, with position and pan, tilt, roll. The delta
  // is the inverse of the current local transform times the target, so applying it at scale 1
  // carries the object, and whatever the installed function moves with it, from where it is to the
  // target.
  const AxisConvention internal(nullptr, sub_ == 0, 0);
  Transform target = Transform::Identity();
  const Vector position{key.x, key.y, key.z};
  const double angles[3] = {key.pan, key.tilt, key.roll};
  internal.ToInternal(target, &position, angles);
  ApplyDelta(frame, 1, Transform::Multiply(GetLocalXform(frame).Inverse(), target));
}

Transform ObjThing::GetLocalXform(int frame) const {
  XformKey key;
  doc_->objects().XformAt(code_, frame, &key, kPathShown);
  return key.xform;
}

// In whole mode this uses the same inverse-times-target delta as SetPos.
void ObjThing::SetLocalXform(int frame, const Transform& local) {
  ObjAxs& objects = doc_->objects();
  if (MovesWhole()) {
    ApplyDelta(frame, 1, Transform::Multiply(GetLocalXform(frame).Inverse(), local));
    return;
  }
  const bool seed = objects.ShowsSeedPath(code_);
  HexKey key;
  // Reads the key of whichever path is shown. An existing key keeps its linear-channel flags;
  // otherwise the document preferences give the default mask.
  objects.PathKeyAt(code_, frame, &key, seed ? kPathSeed : kPathSolved);
  const int32_t keytypes =
      key.valid == kKey ? key.keytypes & kLinearChannels : LinearKeyMask(doc_->prefs());
  objects.SetShownXformKey(code_, frame, local, keytypes);
  objects.InterpolatePath(code_, seed, 1);
}

}  // namespace molt
