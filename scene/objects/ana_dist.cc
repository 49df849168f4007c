// The anamorphic distance applied to points: through the camera/object facet for one point,
// and through a prepared AnaDistMap for many. The two differ at exactly the limit: the facet
// maps only points deeper than it, the map also points on it.
#include <cmath>

#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/objects/ana_dist_map.h"
#include "scene/objects/obj_axs.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Forward scaling multiplies y by z / (z - d), the inverse by (z - d) / z: z = -10, d = 2 gives
// 10/12, about 0.833, and 1.2. Callers scale only depths beyond the limit, at least 3|d| deep, so
// z - d is never zero.
Vector Scaled(Vector q, double d, bool inverse) {
  q.y *= inverse ? (q.z - d) / q.z : q.z / (q.z - d);
  return q;
}

Vector MapThrough(const ObjAxs& objects, int32_t object, int frame, const Vector& p,
                  bool inverse) {
  const double d = objects.AnaDistAt(object, frame);
  // Zero distance is the identity, so no transforms are read.
  if (d == 0) return p;
  const int32_t camera = objects.CameraOf(object);
  Vector world = p;
  Transform own;
  // A camera's own points are already in world space; a moving object's go through its transform
  // first and back through its inverse at the end.
  if (object != camera) {
    objects.BestXformAt(object, frame, &own);
    world = TransformPoint(p, own);
  }
  Transform cam;
  objects.BestXformAt(camera, frame, &cam);
  Vector q = TransformPoint(world, cam.Inverse());
  if (q.z < objects.AnaDistLimit(camera, d)) q = Scaled(q, d, inverse);
  world = TransformPoint(q, cam);
  return object != camera ? TransformPoint(world, own.Inverse()) : world;
}

}  // namespace

double ObjAxs::AnaDistLimit(int32_t camera, double distance) const {
  const double near = doc_->shots().PerspNear(WorldSize(camera));
  const double three = 3 * std::fabs(distance);
  // With d = 2 and a near clip of 1 the limit is -6; with d = 0.1 it is -1.
  return -(three > near ? three : near);
}

Vector ObjAxs::AnaDistPoint(int32_t object, int frame, const Vector& p) const {
  return MapThrough(*this, object, frame, p, false);
}

Vector ObjAxs::AnaDistPointInverse(int32_t object, int frame, const Vector& p) const {
  return MapThrough(*this, object, frame, p, true);
}

void AnaDistMap::SetFromObject(SceneDocument& doc, int32_t object, const Transform& to_world,
                               int frame) {
  const ObjAxs& objects = doc.objects();
  distance = objects.AnaDistAt(object, frame);
  enabled = distance != 0;
  if (!enabled) return;
  limit = objects.AnaDistLimit(object, distance);
  Transform cam;
  objects.BestXformAt(object, frame, &cam);
  // One composed matrix takes item space straight into camera space, and its inverse is kept so
  // each mapped point needs just two transforms.
  toCamera = Transform::Multiply(to_world, cam.Inverse());
  fromCamera = toCamera.Inverse();
}

void AnaDistMap::SetFromMesh(SceneDocument& doc, int32_t object, int32_t mesh,
                             const Transform* pre, int frame, int scale) {
  const ObjAxs& objects = doc.objects();
  distance = objects.AnaDistAt(object, frame);
  enabled = distance != 0 && !SafeStoreInt(doc, 0, MESH, mesh, MESH_ISFAR);
  if (!enabled) return;
  limit = objects.AnaDistLimit(object, distance);
  const int32_t parent = SafeStoreInt(doc, -1, MESH, mesh, MESH_PARENT);
  Transform parent_xform = Transform::Identity();
  // A negative or out-of-range parent leaves the identity as the parent's transform.
  if (parent >= 0 && parent < objects.Count()) objects.BestXformAt(parent, frame, &parent_xform);
  Transform cam;
  objects.BestXformAt(object, frame, &cam);
  toCamera = Transform::Multiply(doc.meshes().WorldXform(mesh, parent_xform), cam.Inverse());
  if (scale) {
    const Vector s = GetStoreVector(doc, MESH, mesh, MESH_SCALE);
    const double factor[3] = {s.x, s.y, s.z};
    // Rows 0 to 2 are scaled per axis: a scale of (2, 1, 1) doubles row 0.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) toCamera.m[r][c] *= factor[r];
  }
  if (pre) toCamera = Transform::Multiply(*pre, toCamera);
  fromCamera = toCamera.Inverse();
}

Vector AnaDistMap::MapPoint(const Vector& p) const {
  if (!enabled) return p;
  Vector q = TransformPoint(p, toCamera);
  // A point not beyond the limit passes through unchanged, up to the rounding of the two
  // transforms.
  if (q.z <= limit) q = Scaled(q, distance, false);
  return TransformPoint(q, fromCamera);
}

Vector AnaDistMap::UnmapPoint(const Vector& p) const {
  if (!enabled) return p;
  Vector q = TransformPoint(p, toCamera);
  if (q.z <= limit) q = Scaled(q, distance, true);
  return TransformPoint(q, fromCamera);
}

}  // namespace molt
