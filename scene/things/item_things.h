// The selection handles of the scene's items: what each kind puts in the slots of Thing. Code
// packing: trackers, seeds, extra points, meshes, objects and splines use the row; a light
// handle is light << 16 | ray (ray 0xFFFF, -1, the whole light); a checkline handle is
// object << 18 | (checkline & 0xFFFF) << 2 | (end + 1), end -1 the whole checkline, 0 its
// start, 1 its end.
#pragma once

#include <cstdint>

#include "scene/things/thing.h"

namespace molt {

class TrackerThing : public Thing {
 public:
  TrackerThing(SceneDocument* doc, int32_t tracker) : Thing(doc, tracker) {}
  Thing* Clone() const override { return new TrackerThing(doc_, code_); }
  int32_t Kind() const override { return kThingTracker; }
  int32_t TrackerIndex() const override { return code_; }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  // Through the scene's tracker deletion, which renumbers what refers to the tracker.
  void Delete() override;
  int32_t GetColor() const override;
  void SetColor(int32_t color) override;
  bool IsHidden() const override;
  void SetHidden(int hidden) override;
  bool IsExportable() const override;
  void SetExportable(int exportable) override;
  Transform GetLocalXform(int frame) const override;
  void SetLocalXform(int frame, const Transform& local) override;
  Transform GetParentXform(int frame) const override;
  int32_t Flags() const override;

  // A seed tracker or one locked on all axes: its place is its seed.
  bool SeedPlaced() const;
};

class SeedThing : public TrackerThing {
 public:
  SeedThing(SceneDocument* doc, int32_t tracker) : TrackerThing(doc, tracker) {}
  Thing* Clone() const override { return new SeedThing(doc_, code_); }
  int32_t Kind() const override { return kThingSeed; }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override {}
  void Delete() override {}
  Transform GetLocalXform(int frame) const override;
  void SetLocalXform(int frame, const Transform& local) override;
  Transform GetParentXform(int frame) const override;
  int32_t Flags() const override { return 898; }
};

class ExtraThing : public Thing {
 public:
  ExtraThing(SceneDocument* doc, int32_t extra) : Thing(doc, extra) {}
  Thing* Clone() const override { return new ExtraThing(doc_, code_); }
  int32_t Kind() const override { return kThingExtra; }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  void Delete() override;
  Transform GetLocalXform(int frame) const override;
  void SetLocalXform(int frame, const Transform& local) override;
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return 18; }
};

class MeshThing : public Thing {
 public:
  MeshThing(SceneDocument* doc, int32_t mesh) : Thing(doc, mesh) {}
  Thing* Clone() const override { return new MeshThing(doc_, code_); }
  int32_t Kind() const override { return kThingMesh; }
  int32_t MeshIndex() const override { return code_; }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  void Delete() override;
  int32_t GetColor() const override;
  void SetColor(int32_t color) override;
  bool IsHidden() const override;
  void SetHidden(int hidden) override;
  bool IsExportable() const override;
  void SetExportable(int exportable) override;
  Transform GetLocalXform(int frame) const override;
  // Refused with the locked-item warning while the mesh is locked (also SetScale).
  void SetLocalXform(int frame, const Transform& local) override;
  Vector GetScale() const override;
  void SetScale(const Vector& scale) override;
  Transform GetParentXform(int frame) const override;
  int32_t Flags() const override;
};

class ObjThing : public Thing {
 public:
  // Whether the row is a moving object (sub 1) or a camera is read from the store.
  ObjThing(SceneDocument* doc, int32_t object);
  Thing* Clone() const override { return new ObjThing(doc_, code_); }
  int32_t Kind() const override { return sub_ ? kThingObject : kThingCamera; }
  int32_t ObjIndex() const override { return code_; }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  // Cameras and objects are deleted by the scene's deletion, not through a handle.
  void Delete() override {}
  // In whole-affect mode the object moves with everything attached to it.
  int ApplyDelta(int frame, double scale, const Transform& delta) override;
  bool IsKeyAt(int frame) const override;
  int32_t GetColor() const override;
  void SetColor(int32_t color) override;
  bool IsHidden() const override;
  void SetHidden(int hidden) override;
  bool IsExportable() const override;
  void SetExportable(int exportable) override;
  Vector GetPos(int mode, int frame) const override;
  void SetPos(int mode, int frame, const Vector& value) override;
  Transform GetLocalXform(int frame) const override;
  void SetLocalXform(int frame, const Transform& local) override;
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return sub_ ? 903 : 935; }

 private:
  // Whether a change goes through the whole-object transform rather than the shown path.
  bool MovesWhole() const;
};

class LightThing : public Thing {
 public:
  // ray -1: the whole light.
  LightThing(SceneDocument* doc, int32_t light, int32_t ray)
      : Thing(doc, (light << 16) | (ray & 0xFFFF)) {}
  Thing* Clone() const override { return new LightThing(doc_, ItemIndex(), SubIndex()); }
  int32_t Kind() const override { return kThingLight; }
  int32_t ItemIndex() const override { return code_ >> 16; }
  int32_t SubIndex() const override { return static_cast<int16_t>(code_ & 0xFFFF); }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  // Deletes the whole light, also from a ray's handle.
  void Delete() override;
  int32_t GetColor() const override;
  void SetColor(int32_t color) override;
  bool IsHidden() const override;
  void SetHidden(int hidden) override;
  bool IsExportable() const override;
  void SetExportable(int exportable) override;
  Transform GetLocalXform(int frame) const override;
  void SetLocalXform(int frame, const Transform& local) override;
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return 914; }
};

class ChecklineThing : public Thing {
 public:
  // end -1: the whole checkline, 0 its start, 1 its end.
  ChecklineThing(SceneDocument* doc, int32_t object, int32_t checkline, int32_t end)
      : Thing(doc, (object << 18) | ((checkline & 0xFFFF) << 2) | (end + 1)) {}
  Thing* Clone() const override {
    return new ChecklineThing(doc_, OwnerObj(), ItemIndex(), SubIndex());
  }
  int32_t Kind() const override { return kThingCheckline; }
  int32_t OwnerObj() const override { return code_ >> 18; }
  int32_t ItemIndex() const override { return (code_ >> 2) & 0xFFFF; }
  int32_t SubIndex() const override { return (code_ & 3) - 1; }
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override {}
  // Removes the whole checkline, also from an end's handle.
  void Delete() override;
  Transform GetLocalXform(int frame) const override { return Transform::Identity(); }
  void SetLocalXform(int frame, const Transform& local) override {}
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return 16; }
};

class SplineThing : public Thing {
 public:
  SplineThing(SceneDocument* doc, int32_t spline) : Thing(doc, spline) {}
  Thing* Clone() const override { return new SplineThing(doc_, code_); }
  int32_t Kind() const override { return kThingSpline; }
  // The camera of the spline's shot.
  int32_t OwnerObj() const override;
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  void Delete() override;
  int32_t GetColor() const override;
  void SetColor(int32_t color) override;
  bool IsHidden() const override;
  void SetHidden(int hidden) override;
  Transform GetLocalXform(int frame) const override { return Transform::Identity(); }
  void SetLocalXform(int frame, const Transform& local) override {}
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return 400; }
};

// Hooks of the operations that belong to other parts of the program. Without one installed the
// operation changes nothing.
// The scene's deletion of trackers, which renumbers every reference to them.
using DeleteTrackersFn = void (*)(SceneDocument& doc, const int32_t* trackers, int32_t count);
void SetDeleteTrackersHook(DeleteTrackersFn hook);
// Deletes the trackers through the installed hook, all in one go.
void DeleteTrackersThroughHook(SceneDocument& doc, const int32_t* trackers, int32_t count);
// Moves a camera or object together with what is attached to it (linked and child objects,
// trackers, and with meshes_follow its meshes); non-zero when rotation constraints will undo
// the move.
using ApplyObjectTransformFn = int (*)(SceneDocument& doc, int32_t object, int frame,
                                       double scale, const Transform& delta, int flags,
                                       int meshes_follow);
void SetApplyObjectTransformHook(ApplyObjectTransformFn hook);
// The position of a light solved from its tracker rays (frame -1: over all frames); false when
// it cannot be solved.
using LightPositionFn = bool (*)(SceneDocument& doc, int32_t light, int frame, Vector* out);
void SetLightPositionHook(LightPositionFn hook);
// Makes the handles of flexes and curves (kinds 9 and 10) and their points.
using CurveThingFactory = Thing* (*)(SceneDocument* doc, int32_t kind, int32_t code);
void SetCurveThingFactory(CurveThingFactory factory);
Thing* MakeCurveThing(SceneDocument* doc, int32_t kind, int32_t code);

}  // namespace molt
