// Placing the seeds of the selected trackers along their camera rays: onto the nearest shown
// mesh ("Drop trackers onto mesh"), and moved along the rays ("Align 3D seeds from 2D", "Nudge
// tracker seeds").
//
// Both build a tracker's ray the same way: its position at the frame, lens distortion removed,
// through the field of view's factor tan(fov / 2) into a camera-space direction, then into
// the world by the camera's rotation. (Using the same factor in both is what makes a nudged or
// re-aligned seed stay on the ray a dropped seed was placed on.)
#include <cmath>

#include "lens/solver_lens.h"
#include "mesh/mesh_axs.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNoHit = 1e10;  // hits this far or beyond do not count

// The camera of an object at a frame, as a tracker's ray needs it.
struct CameraRays {
  int32_t camera = -1;
  double aspect = 1;
  double k = 1;  // tan(fov / 2)
  bool vr = false;
  Transform xform = Transform::Identity();  // rotation rows and position
  std::unique_ptr<SolverLens> lens;

  CameraRays(SceneDocument& doc, int32_t object, int frame) {
    ObjAxs& objects = doc.objects();
    camera = objects.CameraOf(object);
    const int32_t shot = SafeStoreInt(doc, -1, OBJECT, camera, OBJ_SHOT);
    aspect = SafeStoreDouble(doc, 1.0, SHOT, shot, SHOT_ASPECT);
    if (!(aspect > 0)) aspect = 1;
    LensRecord record;
    objects.LensModelAt(camera, frame, &record);
    lens = std::make_unique<SolverLens>(record, aspect);
    double fov = 0;
    if (objects.HasFovHist(camera))
      objects.FovHistAt(camera, frame, &fov);
    else
      objects.FovSeedAt(camera, frame, &fov);
    k = std::tan(fov / 2);
    vr = (SafeStoreInt(doc, 0, SHOT, shot, kShotVrModeAttr) & 1) != 0;
    objects.BestXformAt(camera, frame, &xform);
  }

  Vector Position() const { return xform.Translation(); }

  // The world direction of the ray through the image position (u, v).
  Vector Ray(const Point& uv, bool allow_vr) const {
    Vector d;
    if (vr && allow_vr) {
      const double lon = (uv.x + 1) * kPi - kPi;
      const double lat = (uv.y + 1) * kPi / 2 - kPi / 2;
      d = Vector{std::cos(lat) * std::sin(lon), -std::sin(lat), -std::cos(lat) * std::cos(lon)};
    } else {
      double in[2] = {uv.x, uv.y}, out[2] = {uv.x, uv.y};
      if (!lens->isIdentity && k != 0) lens->Undistort(out, in, 1 / k, nullptr);
      d = NormalizeVector(Vector{out[0] * k, -out[1] * k / aspect, -1});
    }
    return TransformDirection(d, xform);
  }
};

}  // namespace

void TrkAxs::DropOntoMesh(int32_t object, int frame) {
  if (!doc_) return;
  SceneDocument& doc = *doc_;
  const CameraRays cam(doc, object, frame);
  const int32_t meshes = RowCount(doc, MESH);
  const int32_t selected = SelectedCount();
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t t = SelectedAt(i);
    Point uv;
    if (!(HistAt(t, frame, &uv, nullptr, 0) & kHistValid)) continue;
    const Vector w = cam.Ray(uv, true);
    double best = kNoHit;
    for (int32_t m = 0; m < meshes; ++m) {
      if (!SafeStoreInt(doc, 0, MESH, m, MESH_SHOW)) continue;
      const int32_t parent = SafeStoreInt(doc, -1, MESH, m, MESH_PARENT);
      Transform parent_xform = Transform::Identity();
      if (parent >= 0) doc.objects().BestXformAt(parent, frame, &parent_xform);
      const double r =
          doc.meshes().IntersectRay(m, doc.meshes().WorldXform(m, parent_xform), cam.Position(), w);
      if (r > 0 && r < best) best = r;
    }
    if (best >= kNoHit) continue;
    const Vector q = doc.objects().AnaDistPointInverse(cam.camera, frame, cam.Position() + w * best);
    SetSeedPosAt(t, frame, q);
    SetStoreInt(doc, 1, TRACKER, t, TRACKER_ISSEED);
    SetAxisLocks(t, kAxisLockXYZ);
  }
}

void TrkAxs::AdjustSeeds(int frame, double factor, int reproject) {
  if (!doc_) return;
  SceneDocument& doc = *doc_;
  const int32_t active = *active_object_;
  const CameraRays cam(doc, active, frame);
  const Vector P = cam.Position();
  const bool moving = active != cam.camera;
  Transform T = Transform::Identity();
  if (moving) doc.objects().BestXformAt(active, frame, &T);
  const Transform T_inv = T.Inverse();
  const int32_t selected = SelectedCount();
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t s = SelectedAt(i);
    const bool far = IsFar(s) != 0;
    Vector p = SafeStoreValue<Vector>(doc, DT_VECTOR, Vector{}, TRACKER, s, TRACKER_SEED);
    const int32_t locks = SafeStoreInt(doc, 0, TRACKER, s, TRACKER_AXLOCK) & kAxisLockMask;
    if (locks & kAxisLockAtZero) {
      if (locks & kAxisLockX) p.x = 0;
      if (locks & kAxisLockY) p.y = 0;
      if (locks & kAxisLockZ) p.z = 0;
    }
    const int32_t axes = locks & kAxisLockXYZ;
    const int32_t new_locks = axes ? kAxisLockXYZ : 0;
    if (new_locks != locks) SetAxisLocks(s, new_locks);
    bool made = false;
    if (axes == 0 && !SafeStoreInt(doc, 0, TRACKER, s, TRACKER_ISSEED)) {
      SetStoreInt(doc, 1, TRACKER, s, TRACKER_ISSEED);
      made = true;
      if (SafeStoreInt(doc, 0, TRACKER, s, TRACKER_ISSOLVED)) {
        p = SafeStoreValue<Vector>(doc, DT_VECTOR, Vector{}, TRACKER, s, TRACKER_SOLVE);
        made = false;
      }
    }
    // From here p is in world coordinates.
    if (moving) p = TransformPoint(p, T);
    Point uv;
    if (reproject || made) {
      if (HistAt(s, frame, &uv, nullptr, 0) & kHistValid) {
        const Vector w = cam.Ray(uv, false);
        if (far)
          p = w * SafeStoreDouble(doc, 1.0, OBJECT, active, OBJ_WLDSZ);
        else
          p = P + w * Length(p - P);
      }
    } else if (far) {
      p = p * factor;
    } else {
      p = P + (p - P) * factor;
    }
    if (moving) p = TransformPoint(p, T_inv);
    SetStoreVector(doc, p, TRACKER, s, TRACKER_SEED);
  }
}

}  // namespace molt
