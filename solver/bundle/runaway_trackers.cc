/*
 * Finds trackers that ran away in the last kept step, object by object, skipping ignored objects,
 * objects without a lens and 360VR lenses. A tracker whose point lies behind the camera at its
 * first weighted solved frame is dropped. Otherwise, a camera tracker further from the centre of
 * the camera path's bounding box than a pixel-parallax distance is made far or dropped, according
 * to noFarConvert.
 */
#include "solver/bundle/runaway_trackers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// "If looks far" choices.
constexpr int32_t kFarConvert = 0;
// noFarConvert values other than these three constants leave far trackers unchanged.
constexpr int32_t kFarMakeZwt = 2;
constexpr int32_t kFarDisable = 3;

// A far tracker keeps this share of its weight on every frame.
constexpr float kFarWeightShare = 0.25f;

double Row3Dot(const Matrix& R, const double v[3]) {
  // Row 2 of R dotted with v: the component along the camera's third axis.
  return R(2, 0) * v[0] + R(2, 1) * v[1] + R(2, 2) * v[2];
}

// The depth along the camera's viewing axis (positive: behind the camera) of the point at r.
double DepthAt(const CrankObj& o, int32_t r, const Matrix& X) {
  double v[3];
  // Camera: world point minus camera position. Object in camera: object point plus the object's z
  // offset. Other objects: object to world, then into the lens's camera object at the same frame.
  if (o.is_object == OBJ_CAMERA) {
    for (int i = 0; i < 3; ++i) v[i] = X(i) - o.pos[r](i);
    return Row3Dot(o.rot[r], v);
  }
  if (o.is_object == OBJ_IN_CAM) {
    for (int i = 0; i < 3; ++i) v[i] = X(i);
    return Row3Dot(o.rot[r], v) + o.pos[r](2);
  }
  const CrankObj& cam = *o.lens->cameraObj;
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = X(i);
  for (int i = 0; i < 3; ++i) {
    v[i] = o.rot[r](i, 0) * w[0] + o.rot[r](i, 1) * w[1] + o.rot[r](i, 2) * w[2] + o.pos[r](i) -
           cam.pos[r](i);
  }
  return Row3Dot(cam.rot[r], v);
}

// The first frame the tracker is weighted on, where the object is solved.
int32_t ReferenceFrame(const CrankObj& o, const CrankTrk& t) {
  for (int32_t f = std::max(t.first, 0); f < o.nframe && f <= t.last; ++f) {
    if (o.camValid[f] && t.WeightedAt(f)) return f;
  }
  return -1;
}

void Drop(CrankTrk& t) {
  t.solved = 0;
  t.dropped = 1;
}

int32_t CatchForObject(CrankObj& o) {
  const CrankLens& lens = *o.lens;
  double lo[3], hi[3];
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::numeric_limits<double>::infinity();
    hi[i] = -lo[i];
  }
  double focal_sum = 0;
  int32_t n = 0;
  for (int32_t f = 0; f < o.nframe; ++f) {
    if (o.camValid[f]) {
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], o.pos[f](i));
        hi[i] = std::max(hi[i], o.pos[f](i));
      }
    }
    // Focal ratios are averaged only over frames the lens has a validity entry for.
    if (f < static_cast<int32_t>(lens.lensValid.size())) {
      focal_sum += lens.FocalAt(f);
      ++n;
    }
  }
  double extent = 0;
  for (int i = 0; i < 3; ++i) extent = std::max(extent, hi[i] - lo[i]);
  // A path with no extent, or with no valid frames (extent stays 0), catches nothing.
  if (!(extent > 0) || n == 0) return 0;
  // Distance at which the path spans one pixel: width 1000, extent 2 and focal ratio 1 give 1000 *
  // 2 / (pi / 2), about 1273.
  const double farDist = lens.imageWidth * extent / (2 * std::atan(1 / (focal_sum / n)));
  const double centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  int32_t count = 0;
  for (auto& tp : o.trk) {
    CrankTrk& t = *tp;
    if (!t.solved || t.dropped || t.isFar) continue;
    const int32_t r = ReferenceFrame(o, t);
    // Points behind the camera are dropped whatever the far setting, and even when locked or
    // linked.
    if (r >= 0 && DepthAt(o, r, t.position) > 0) {
      Drop(t);
      ++count;
      continue;
    }
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = t.position(i) - centre[i];
    const double D = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Locked, linked and seed trackers and non-camera objects are never converted or dropped as
    // far.
    if (!(D > farDist) || (t.lockFlags & 7) || t.link || o.is_object != OBJ_CAMERA || t.isSeed)
      continue;
    if (o.noFarConvert == kFarConvert) {
      // The point is put at worldSize from the world origin, along its direction from the path
      // centre.
      for (int i = 0; i < 3; ++i) t.position(i) = o.worldSize * d[i] / D;
      t.isFar = 1;
      // Every observation keeps a quarter of its weight.
      for (CrankTrk::Obs& ob : t.obs) ob.weight *= kFarWeightShare;
      ++count;
    } else if (o.noFarConvert == kFarMakeZwt || o.noFarConvert == kFarDisable) {
      Drop(t);
      ++count;
    }
  }
  return count;
}

}  // namespace

int32_t CatchRunawayTrackers(BundleState& st) {
  Crank& crank = st.crank;
  int32_t count = 0;
  for (int32_t o = 0; o < crank.objectCount; ++o) {
    CrankObj& obj = crank.Obj(o);
    if (obj.ignore || !obj.lens || obj.lens->isVR) continue;
    count += CatchForObject(obj);
  }
  return count;
}

}  // namespace molt
