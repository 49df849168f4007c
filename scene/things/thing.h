// Thing: the handle of one selectable scene item (a tracker or its seed, an extra point, a
// mesh, a camera or moving object, a light or one of its rays, a flex or a curve or one of
// their points, a checkline or one of its ends, a roto spline). Panels, views, editors,
// exporters and scripts work on the selected item through this one interface: its kind and
// indices, its name, deleting it, moving it in world or local space at a frame, its colour,
// visibility and exportable flag, position, rotation and scale in the scene's axis
// convention, and what it can do (Flags).
//
// A handle is made with new, owned by whoever asked for it and deleted through its virtual
// destructor. It holds no reference on the document and stays valid only while the rows it
// names exist: handles are short-lived, made for one operation and cloned when kept.
//
// Transforms compose as in foundation/transform.h: points are row vectors, "A followed by B"
// is Transform::Multiply(A, B). A world transform is the local one followed by the parent's.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/transform.h"

namespace molt {

class SceneDocument;

// Kinds (Thing::Kind, SCENE_SELECTEDKIND).
enum ThingKind : int32_t {
  kThingTracker = 1,
  kThingSeed = 2,
  kThingExtra = 3,
  kThingMesh = 4,
  kThingCamera = 6,
  kThingObject = 7,
  kThingLight = 8,
  kThingFlex = 9,
  kThingCurve = 10,
  kThingCheckline = 11,
  kThingSpline = 12,
};

// Capability bits of Thing::Flags.
inline constexpr int32_t kThingIsObject = 1;       // a camera or moving object
inline constexpr int32_t kThingSetsPosition = 2;
inline constexpr int32_t kThingSetsRotation = 4;
inline constexpr int32_t kThingSetsScale = 8;
inline constexpr int32_t kThingDeletable = 16;
inline constexpr int32_t kThingCameraAngles = 32;  // ZXY angles with the camera's turn
inline constexpr int32_t kThingSegments = 64;      // has segment counts (GetPos mode 3)
inline constexpr int32_t kThingHasColor = 128;
inline constexpr int32_t kThingShowHide = 256;
inline constexpr int32_t kThingHasExportable = 512;

// Modes of Thing::GetPos and Thing::SetPos.
inline constexpr int kPosPosition = 0;
inline constexpr int kPosAngles = 1;  // x the second angle, y the first, z the third
inline constexpr int kPosScale = 2;
inline constexpr int kPosSegments = 3;

class Thing {
 public:
  Thing(SceneDocument* doc, int32_t code, int32_t sub = 0) : doc_(doc), code_(code), sub_(sub) {}
  virtual ~Thing() = default;
  Thing(const Thing&) = delete;
  Thing& operator=(const Thing&) = delete;

  // A new handle of the same class, document and code.
  virtual Thing* Clone() const = 0;
  virtual int32_t Kind() const = 0;
  virtual int32_t Code() const { return code_; }
  // Same kind and same code.
  virtual bool IsSame(const Thing& other) const;
  // The indices the handle names; -1 where a handle names no such thing.
  virtual int32_t MeshIndex() const { return -1; }
  virtual int32_t TrackerIndex() const { return -1; }
  virtual int32_t ObjIndex() const { return -1; }
  virtual int32_t ItemIndex() const { return -1; }
  virtual int32_t SubIndex() const { return -1; }
  virtual int32_t FlexIndex() const { return -1; }
  virtual int32_t CurveIndex() const { return -1; }
  virtual int32_t OwnerObj() const { return -1; }
  virtual void GetName(StringBuf* out) const = 0;
  virtual void SetName(const char* name) = 0;
  virtual void Delete() = 0;
  // Moves the item by `delta` (and scales it by `scale`) in world space at a frame.
  virtual int ApplyDelta(int frame, double scale, const Transform& delta);
  virtual Transform GetWorldXform(int frame) const;
  virtual void SetWorldXform(int frame, const Transform& world);
  virtual bool IsKeyAt(int frame) const { return false; }
  virtual int32_t GetColor() const { return 0; }
  virtual void SetColor(int32_t color) {}
  virtual bool IsHidden() const { return false; }
  virtual void SetHidden(int hidden) {}
  virtual bool IsExportable() const { return true; }
  virtual void SetExportable(int exportable) {}
  // Position (mode 0), angles (1), scale (2) or segment counts (3) in the scene's axes.
  virtual Vector GetPos(int mode, int frame) const;
  virtual void SetPos(int mode, int frame, const Vector& value);
  virtual bool HasFlag(int32_t bits) const { return (bits & Flags()) != 0; }
  virtual Transform GetLocalXform(int frame) const = 0;
  virtual void SetLocalXform(int frame, const Transform& local) = 0;
  virtual Vector GetScale() const { return {1, 1, 1}; }
  virtual void SetScale(const Vector& scale) {}
  virtual Transform GetParentXform(int frame) const = 0;
  virtual int32_t Flags() const = 0;
  // For a handle of a part (a flex or curve point): a new handle of the whole item; else null.
  virtual Thing* WholeItem() const { return nullptr; }

  SceneDocument& doc() const { return *doc_; }
  int32_t sub() const { return sub_; }

 protected:
  SceneDocument* doc_;
  int32_t code_;
  int32_t sub_;  // ObjThing: 1 for a moving object, 0 for a camera
};

}  // namespace molt
