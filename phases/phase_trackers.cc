// The phase operations on trackers that every phase class shares: a solved point's world
// position and the gap filling of an individual (per-frame solved) path. Both go through the
// phase's own queries, so that a phase that changed a tracker or an object upstream sees
// consistent results.
#include <algorithm>
#include <vector>

#include "phases/phase.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_values.h"
#include "solver/natural_spline.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_records.h"

namespace molt {
namespace {

// The -1 given to SafeStoreInt is the result used when the tracker's object entry can't be read.
int32_t ObjectOfTracker(const SceneStore& s, int32_t tracker) {
  return SafeStoreInt(s, -1, TRACKER, tracker, TRACKER_OBJ);
}

}  // namespace

// Solved trackers come in two kinds. An individually solved tracker gives its per-frame position
// and fails on frames that have none. Any other solved tracker starts from its single solved
// position and places it in the world at the frame.
bool BasePhase::TrackerSolvedPosAt(int32_t tracker, int frame, Vector* out) {
  const int32_t solved = TrackerIsSolved(tracker);
  if (solved == 0) return false;
  if (solved == kIndividSolved) {
    Vector p;
    if (IndividualPosAt(tracker, frame, &p) == kIndividNone) return false;
    *out = p;
    return true;
  }
  const Vector p = SolvedPosition(tracker);
  const int32_t object = ObjectOfTracker(Structure(), tracker);
  // A far tracker only takes on the translation of its object's best path key at the frame, not
  // the rotation, so it stays at a fixed distance from that object.
  if (GotFar(tracker)) {
    HexKey key;
    PathKeyAt(object, frame, &key, kPathBest);
    *out = p + Vector{key.x, key.y, key.z};
  } else if (object >= 0 && SafeStoreInt(Structure(), -2, OBJECT, object, OBJ_PARENT) == object) {
    *out = p;
  } else {
    *out = TransformPoint(p, ObjectXformAt(object, frame));
  }
  return true;
}

// Fills each frame of the shot that has no solved per-frame position with a natural cubic spline
// through the solved frames, one spline per axis. Solved frames are left as they are, and the
// filled ones are marked kIndividFilled.
void BasePhase::FilterIndivPath(int32_t tracker) {
  const int32_t n = IndividualCount(tracker);
  if (n <= 0) return;
  const SceneStore& s = Structure();
  const int32_t shot = SafeStoreInt(s, -1, OBJECT, ObjectOfTracker(s, tracker), OBJ_SHOT);
  const int32_t start = ShotStart(shot);
  // The last frame is capped at the last per-frame entry. With n = 100 and a shot ending at 120 it
  // is min(100, 121) - 1 = 99; with a shot ending at 50 it is 50.
  const int32_t end = std::min(n, ShotEnd(shot) + 1) - 1;
  std::vector<double> frames, x, y, z;
  for (int32_t f = start < 0 ? 0 : start; f <= end; ++f) {
    Vector p;
    if (IndividualPosAt(tracker, f, &p) != kIndividSolved) continue;
    frames.push_back(f);
    x.push_back(p.x);
    y.push_back(p.y);
    z.push_back(p.z);
  }
  const int k = static_cast<int>(frames.size());
  // Without any solved frame the spline has nothing to pass through, so nothing is filled.
  if (k == 0) return;
  std::vector<double> dx(k), dy(k), dz(k);
  // NaturalSplineSetup fills dx, dy and dz with the per-knot values that CubicSplineAt reads
  // together with the same frames and samples.
  NaturalSplineSetup(frames.data(), x.data(), k, dx.data());
  NaturalSplineSetup(frames.data(), y.data(), k, dy.data());
  NaturalSplineSetup(frames.data(), z.data(), k, dz.data());
  for (int32_t f = start < 0 ? 0 : start; f <= end; ++f) {
    Vector p;
    // Only truly solved frames are skipped, so frames filled on an earlier pass are computed again
    // from the current solve.
    if (IndividualPosAt(tracker, f, &p) == kIndividSolved) continue;
    const Vector q{CubicSplineAt(frames.data(), x.data(), dx.data(), k, f),
                   CubicSplineAt(frames.data(), y.data(), dy.data(), k, f),
                   CubicSplineAt(frames.data(), z.data(), dz.data(), k, f)};
    SetIndividualPosAt(tracker, f, q, kIndividFilled);
  }
}

}  // namespace molt
