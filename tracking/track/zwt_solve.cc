// The 3-D position of a zero-weighted tracker from its 2-D track on the camera path and field
// of view already there; see zwt_solve.h.
#include "tracking/track/zwt_solve.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/transform.h"
#include "lens/solver_lens.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/path_keys.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

constexpr double kDropBelow = -1e-6;  // singular values below 1e-6 of the largest are dropped
constexpr int kMaxRefineSteps = 6;

// One usable frame of the track.
struct Observation {
  Point raw;          // tracked position (offset included)
  Point undistorted;  // with the lens removed
  Transform m;        // object coordinates to image coordinates before the division
  int frame;
  double w;
  double q;
  double a;  // anamorphic distance
};

// What one solve reads of the scene.
struct ZwtInputs {
  int32_t tracker, object, camera, shot;
  double aspect;
  int32_t far;
  double tolerance, world_size;
};

Transform Projection(double q, double aspect) {
  Transform k;
  k.InitScale(0);
  k.m[0][0] = q;
  k.m[1][1] = -q * aspect;
  k.m[2][2] = -1;
  return k;
}

Vector Col(const Transform& m, int j) { return {m.m[0][j], m.m[1][j], m.m[2][j]}; }

// Solves the 3 x 3 normal equations; the number of dropped singular values, -1 on failure.
int Solve3(const double n[3][3], const double r[3], Vector* out) {
  Matrix a(3, 3), b(3, 1), x(3, 1);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a(i, j) = n[i][j];
    b(i, 0) = r[i];
  }
  const int dropped = a.SolveLeastSquaresSV(x, b, kDropBelow);
  *out = Vector{x(0, 0), x(1, 0), x(2, 0)};
  return dropped;
}

// Adds the rows of J (2 x 3) and their right sides to N and r.
void Accumulate(const Vector rows[2], const double rhs[2], double n[3][3], double r[3]) {
  for (int k = 0; k < 2; ++k) {
    const double j[3] = {rows[k].x, rows[k].y, rows[k].z};
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) n[a][b] += j[a] * j[b];
      r[a] += j[a] * rhs[k];
    }
  }
}

double Coord(const Vector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void SetCoord(Vector* v, int i, double value) { (i == 0 ? v->x : i == 1 ? v->y : v->z) = value; }

// The axis locks of the tracker (or of the tracker it is linked to) applied to p; returns the
// lock bits in force.
int32_t ApplyAxisLocks(SceneDocument& doc, const ZwtInputs& in, Vector* p) {
  int32_t bits = SafeStoreInt(doc, 0, TRACKER, in.tracker, TRACKER_AXLOCK) & kAxisLockMask;
  Vector target = SafeStoreValue<Vector>(doc, DT_VECTOR, Vector{}, TRACKER, in.tracker, TRACKER_SEED);
  const int32_t link = SafeStoreInt(doc, -1, TRACKER, in.tracker, TRACKER_LINK);
  if (link >= 0 && link < doc.trackers().TrackerCount()) {
    const bool solved = SafeStoreInt(doc, 0, TRACKER, link, TRACKER_ISSOLVED) != 0;
    target = SafeStoreValue<Vector>(doc, DT_VECTOR, Vector{}, TRACKER, link,
                                    solved ? TRACKER_SOLVE : TRACKER_SEED);
    bits = doc.trackers().ObjectOf(link) == in.object ? (bits & ~kAxisLockAtZero) : kAxisLockXYZ;
  }
  for (int i = 0; i < 3; ++i)
    if (bits & (1 << i)) SetCoord(p, i, (bits & kAxisLockAtZero) ? 0 : Coord(target, i));
  return bits;
}

// The weighted RMS re-projection error, in half image widths.
double Error(SceneDocument& doc, const ZwtInputs& in, const std::vector<Observation>& obs,
             const Vector& p) {
  double sum = 0, weights = 0;
  for (const Observation& o : obs) {
    const Vector c = in.far ? TransformDirection(p, o.m) : TransformPoint(p, o.m);
    double u = c.z != 0 ? c.x / c.z : 0;
    double v = c.z != 0 ? c.y / c.z : 0;
    if (!in.far && o.a != 0) v = c.z + o.a != 0 ? c.y / (c.z + o.a) : 0;
    LensRecord record;
    doc.objects().LensModelAt(in.camera, o.frame, &record);
    const SolverLens lens(record, in.aspect);
    if (!lens.isIdentity && lens.distort) {
      const double undist[2] = {u, v};
      double dist[2];
      lens.distort(lens, dist, undist, o.q, nullptr);
      u = dist[0];
      v = dist[1];
    }
    const double du = (u - o.raw.x) * o.w, dv = (v - o.raw.y) * o.w / in.aspect;
    sum += du * du + dv * dv;
    weights += o.w * o.w;
  }
  return weights > 0 ? std::sqrt(sum / weights) : 0;
}

void WriteBack(SceneDocument& doc, const ZwtInputs& in, const Vector& p, double error) {
  std::lock_guard<std::recursive_mutex> lock(doc.trackers().write_lock());
  doc.trackers().SetSolved(in.tracker, p, 1);
  SetStoreDouble(doc, error, TRACKER, in.tracker, TRACKER_ERR);
  SetStoreInt(doc, in.far, TRACKER, in.tracker, TRACKER_GOTFAR);
}

void WriteFailure(SceneDocument& doc, const ZwtInputs& in) {
  std::lock_guard<std::recursive_mutex> lock(doc.trackers().write_lock());
  doc.trackers().SetSolved(in.tracker, Vector{}, 0);
  SetStoreDouble(doc, 0.0, TRACKER, in.tracker, TRACKER_ERR);
}

// Gauss-Newton steps on the re-projection of p.
void Refine(const ZwtInputs& in, const std::vector<Observation>& obs, int32_t bits, Vector* p) {
  for (int step = 0; step < kMaxRefineSteps; ++step) {
    double n[3][3] = {}, r[3] = {};
    for (const Observation& o : obs) {
      const Vector c0 = Col(o.m, 0), c1 = Col(o.m, 1), c2 = Col(o.m, 2);
      const double z = Dot(*p, c2) + o.m.t[2];
      const double iz = z != 0 ? 1 / z : 0;
      const double u = (Dot(*p, c0) + o.m.t[0]) * iz;
      const double iv = o.a == 0 ? iz : (z + o.a != 0 ? 1 / (z + o.a) : 0);
      const double v = (Dot(*p, c1) + o.m.t[1]) * iv;
      const double wu = o.w * in.aspect * iz, wv = o.w * iv;
      Vector rows[2] = {(c0 - u * c2) * (iz * wu), (c1 - v * c2) * (iv * wv)};
      for (int i = 0; i < 3; ++i)
        if (bits & (1 << i)) {
          SetCoord(&rows[0], i, 0);
          SetCoord(&rows[1], i, 0);
        }
      const double rhs[2] = {(o.undistorted.x - u) * wu, (o.undistorted.y - v) * wv};
      Accumulate(rows, rhs, n, r);
    }
    Vector delta;
    const int dropped = Solve3(n, r, &delta);
    if (dropped < 0 || dropped == 3) return;
    *p = *p + delta;
    if (Length(delta) < in.tolerance) return;
  }
}

}  // namespace

void ZwtSolve(SceneDocument& doc, int32_t tracker) {
  TrkAxs& trk = doc.trackers();
  ObjAxs& objects = doc.objects();
  ZwtInputs in;
  in.tracker = tracker;
  in.object = trk.ObjectOf(tracker);
  in.camera = SafeStoreInt(doc, in.object, OBJECT, in.object, OBJ_PARENT);
  in.shot = SafeStoreInt(doc, 0, OBJECT, in.camera, OBJ_SHOT);
  if (!objects.HasPath(in.object, 1)) return;
  // Panoramic shots have a solve of their own, which this program does not have.
  if (SafeStoreInt(doc, 0, SHOT, in.shot, kShotVrModeAttr) & 1) return;
  const int32_t first = SafeStoreInt(doc, 0, SHOT, in.shot, SHOT_START);
  const int32_t last = SafeStoreInt(doc, -1, SHOT, in.shot, SHOT_END);
  in.aspect = SafeStoreDouble(doc, 1.7778, SHOT, in.shot, SHOT_ASPECT);
  in.far = SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_WANTFAR);
  in.world_size = SafeStoreDouble(doc, 1.0, OBJECT, in.object, OBJ_WLDSZ);
  in.tolerance = 1e-8 * in.world_size;
  const bool weight_animated = doc.GetSafeCount(TRACKER, tracker, TRACKER_WEIGHT) > 1;
  const double constant_weight = trk.WeightAt(tracker, first);
  const bool ana_varies = objects.AnaDistKeyCount(in.camera) >= 2;
  const double ana_first = objects.AnaDistAt(in.camera, first);
  const bool moving = in.camera != in.object;

  std::vector<Observation> obs;
  obs.reserve(last >= first ? static_cast<size_t>(last - first + 1) : 0);
  Vector g_sum{0, 0, 0};
  double n[3][3] = {}, r[3] = {};
  for (int f = first; f <= last; ++f) {
    Observation o;
    if (!(trk.HistAt(tracker, f, &o.raw, nullptr, 0) & kHistValid)) continue;
    Transform xo, xc;
    if (objects.BestXformAt(in.object, f, &xo) == kNoValue) continue;
    if (moving && objects.BestXformAt(in.camera, f, &xc) == kNoValue) continue;
    o.frame = f;
    o.w = weight_animated ? trk.WeightAt(tracker, f) : constant_weight;
    double fov = 0;
    objects.FovAt(in.camera, f, &fov);
    o.q = 1 / std::tan(0.5 * fov);
    LensRecord record;
    objects.LensModelAt(in.camera, f, &record);
    const SolverLens lens(record, in.aspect);
    o.undistorted = o.raw;
    if (!lens.isIdentity) {
      const double raw[2] = {o.raw.x, o.raw.y};
      double und[2];
      lens.Undistort(und, raw, o.q, nullptr);
      o.undistorted = Point{und[0], und[1]};
    }
    // Object coordinates to camera coordinates; for a camera its own inverse.
    const Transform view = moving ? Transform::Multiply(xo, xc.Inverse()) : xo.Inverse();
    o.m = Transform::Multiply(view, Projection(o.q, in.aspect));
    o.a = in.far ? 0 : (ana_varies ? objects.AnaDistAt(in.camera, f) : ana_first);
    if (in.far) {
      // The viewing direction, from camera coordinates into the object's. (For a moving
      // object this is the camera-to-object rotation; the object's own rotation alone would
      // be right only for a camera.)
      const Vector d = NormalizeVector(Vector{o.undistorted.x / o.q,
                                              -o.undistorted.y / (o.q * in.aspect), -1});
      g_sum = g_sum + o.w * TransformDirection(d, view.Inverse());
    } else {
      const Vector c0 = Col(o.m, 0), c1 = Col(o.m, 1), c2 = Col(o.m, 2);
      const double D = o.undistorted.x, E = o.undistorted.y;
      const Vector rows[2] = {(c0 - D * c2) * o.w, (c1 - E * c2) * o.w};
      const double rhs[2] = {(D * o.m.t[2] - o.m.t[0]) * o.w, (E * (o.m.t[2] + o.a) - o.m.t[1]) * o.w};
      Accumulate(rows, rhs, n, r);
    }
    obs.push_back(o);
  }

  Vector p;
  if (in.far) {
    p = in.world_size * NormalizeVector(g_sum);
    const int32_t bits = ApplyAxisLocks(doc, in, &p);
    if (bits & kAxisLockXYZ) p = in.world_size * NormalizeVector(p);
    WriteBack(doc, in, p, Error(doc, in, obs, p));
    return;
  }
  if (last < first || obs.size() < 2 || Solve3(n, r, &p) != 0) {
    WriteFailure(doc, in);
    return;
  }
  const int32_t bits = ApplyAxisLocks(doc, in, &p);
  Refine(in, obs, bits & kAxisLockXYZ, &p);
  WriteBack(doc, in, p, Error(doc, in, obs, p));
}

void RunZwtIfEnabled(SceneDocument& doc, int32_t tracker) {
  if (doc.display().enable_zwt_calc > 0) ZwtSolve(doc, tracker);
}

}  // namespace molt
