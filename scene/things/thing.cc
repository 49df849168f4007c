// The base behaviour of the selection handles: moving in world space through the local and
// parent transforms, and positions, angles, scales and segment counts in the scene's axes.
#include "scene/things/thing.h"

#include <cmath>

#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_values.h"
#include "solver/axis_convention.h"

namespace molt {
namespace {

// The matrix that maps a scale to the scene's axes for reading (get) and back (set).
bool ScaleAxes(const SceneStore& scene, bool get, Transform* h) {
  *h = Transform::Identity();
  // Axes setting 0 leaves the identity. Setting 1 swaps y and z with one sign flipped, and its set
  // matrix is the transpose of its get matrix, so a scale read and written back is unchanged: as a
  // row vector (1, 2, 3) reads as (1, 3, -2) and sets back to (1, 2, 3). Setting 2 swaps y and z
  // with no flip and serves both directions.
  const int32_t axes = SafeStoreInt(scene, 0, SCENE, SCENE_AXES);
  const double y_up_get[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  const double y_up_set[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  const double y_up_left[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  const double (*rows)[3] = nullptr;
  switch (axes) {
    case 0:
      return true;
    case 1:
      rows = get ? y_up_get : y_up_set;
      break;
    case 2:
      rows = y_up_left;
      break;
    default:
      // On an unknown setting `h` stays the identity, so a caller that ignores the false result
      // maps scales unchanged.
      AssertFailAt("0", "handed", __LINE__, __TIMESTAMP__);
      return false;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h->m[r][c] = rows[r][c];
  return true;
}

Vector Abs(const Vector& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

bool Thing::IsSame(const Thing& other) const {
  return Kind() == other.Kind() && Code() == other.Code();
}

Transform Thing::GetWorldXform(int frame) const {
  // Local followed by parent, as the header's composition rule says.
  return Transform::Multiply(GetLocalXform(frame), GetParentXform(frame));
}

void Thing::SetWorldXform(int frame, const Transform& world) {
  // Solves local × parent = world for local by multiplying the world by the parent's inverse, so a
  // following GetWorldXform returns `world` again.
  SetLocalXform(frame, Transform::Multiply(world, GetParentXform(frame).Inverse()));
}

int Thing::ApplyDelta(int frame, double scale, const Transform& delta) {
  const Transform world = GetWorldXform(frame);
  // The delta comes after the world transform, so it acts in world space, not in the item's own
  // axes.
  Transform moved = Transform::Multiply(world, delta);
  if (scale != 1) {
    // With a scale, the world translation is scaled before the delta moves it. For example, a
    // translation of (2, 0, 0) with scale 2 and an identity delta ends at (4, 0, 0), and the
    // item's own scale is multiplied by 2 as well.
    const Vector t = TransformPoint(world.Translation() * scale, delta);
    moved.t[0] = t.x;
    moved.t[1] = t.y;
    moved.t[2] = t.z;
    const Vector s = GetScale();
    SetScale({s.x * scale, s.y * scale, s.z * scale});
  }
  SetWorldXform(frame, moved);
  return 0;
}

Vector Thing::GetPos(int mode, int frame) const {
  if (mode == kPosSegments) {
    const int32_t mesh = MeshIndex();
    // A handle with no mesh reads as the zero vector.
    return mesh >= 0 ? GetStoreVector(*doc_, MESH, mesh, MESH_SEGMENTS) : Vector{};
  }
  if (mode == kPosScale) {
    Transform h;
    ScaleAxes(*doc_, true, &h);
    // The axis swap can flip a sign, so the absolute value keeps scales positive.
    return Abs(TransformDirection(GetScale(), h));
  }
  const AxisConvention axes(doc_, HasFlag(kThingCameraAngles), -1);
  Vector position;
  double angles[3];
  axes.ToExternal(GetLocalXform(frame), &position, angles);
  if (mode == kPosPosition) return position;
  // Reorders the external angles into the kPosAngles layout: x is the second angle, y the first
  // and z the third.
  return {angles[1], angles[0], angles[2]};
}

void Thing::SetPos(int mode, int frame, const Vector& value) {
  if (mode == kPosSegments) {
    const int32_t mesh = MeshIndex();
    if (mesh >= 0) SetStoreVector(*doc_, value, MESH, mesh, MESH_SEGMENTS);
    return;
  }
  if (mode == kPosScale) {
    Transform h;
    ScaleAxes(*doc_, false, &h);
    SetScale(Abs(TransformDirection(value, h)));
    return;
  }
  const AxisConvention axes(doc_, HasFlag(kThingCameraAngles), -1);
  Transform local = GetLocalXform(frame);
  Vector position;
  double angles[3];
  // The current external values are read first so that the half not being set (the angles when
  // setting a position, and the reverse) is written back as it was.
  axes.ToExternal(local, &position, angles);
  if (mode == kPosPosition) {
    position = value;
  } else {
    angles[1] = value.x;
    angles[0] = value.y;
    angles[2] = value.z;
  }
  axes.ToInternal(local, &position, angles);
  SetLocalXform(frame, local);
}

}  // namespace molt
