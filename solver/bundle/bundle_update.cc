// Applying a solved step to the solve's records: the reduced solution y holds the tracker
// points, the lens's global unknowns and the shared positions, each frame block's x the poses
// and the per-frame field of view. Positions are unknowns in world sizes; a rotation step w
// turns the rotation on its world side, R <- Rot(w) R.
#include <algorithm>

#include "foundation/check.h"
#include "foundation/vector.h"
#include "solver/bundle/bundle_iterate.h"
#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// The zoom-ratio reference may not reach zero.
constexpr double kLeastRef = 0.001;

void UpdatePoints(BundleState& st) {
  Crank& c = st.crank;
  for (int32_t o = 0; o < c.objectCount; ++o) {
    CrankObj& obj = c.Obj(o);
    if (!c.bundleProblem.objects[o].active) continue;
    for (auto& t : obj.trk) {
      if (!t->solved || t->dropped || t->column < 0) continue;
      // A tracker sharing another's columns (stereo links) moves with that one's update.
      for (int i = 0; i < 3; ++i) t->position(i) += obj.worldSize * st.y(t->column + i);
    }
  }
}

void UpdateKeys(CrankParam* track, const BundleState& st, int32_t g) {
  if (!track) return;
  for (CrankParam::Key& k : track->keys) {
    if (k.column >= 0) k.value += st.y(g + k.column);
  }
}

void UpdateLens(BundleState& st, int32_t li) {
  Crank& c = st.crank;
  CrankLens& lens = *c.lenses[li];
  const LayoutLens& ll = c.bundleProblem.lenses[li];
  const int32_t g = ll.first_global;
  if (g >= 0) {
    auto value = [&](int32_t off) { return st.y(g + off); };
    if (ll.fov_offset >= 0) lens.focalScale += value(ll.fov_offset);
    if (ll.kind == LENSTYPE_PERSP) {
      LensRecord& r = lens.lens;
      const int32_t* off = ll.classic_offset;
      if (off[kP0] >= 0) r.k2 += value(off[kP0]);
      if (off[kP1] >= 0) r.k3 += value(off[kP1]);
      if (off[kP2] >= 0) r.k4 += value(off[kP2]);
      if (off[kP3P4] >= 0) {
        r.cx += value(off[kP3P4]);
        r.cy += value(off[kP3P4] + 1);
      }
      if (off[kP5] >= 0) r.ecc2 += value(off[kP5]);
      if (off[kP7] >= 0) r.slope += value(off[kP7]);
      if (off[kP6] >= 0) r.fref = std::max(r.fref + value(off[kP6]), kLeastRef);
    } else {
      for (auto& t : lens.tracks) UpdateKeys(t.get(), st, g);
    }
    UpdateKeys(lens.anaTrack.get(), st, g);
    UpdateKeys(lens.driverTrack.get(), st, g);
    if (ll.rolling_shutter_offset >= 0) lens.rollingShutter += value(ll.rolling_shutter_offset);
  }
  for (int32_t f = 0; f < static_cast<int32_t>(ll.frame_fov.size()); ++f) {
    const BlockSlot s = ll.frame_fov[f];
    if (s.block >= 0) lens.focal[f] += st.blocks[s.block].x(s.offset);
  }
}

void UpdateShared(BundleState& st, CrankObj& obj, const LayoutObject& lo) {
  for (size_t i = 0; i < lo.shared.size() && i < obj.holds.size(); ++i) {
    const int32_t col = lo.shared[i].column;
    if (col < 0) continue;
    for (int k = 0; k < 3; ++k) obj.holds[i]->mean(k) += obj.worldSize * st.y(col + k);
  }
}

void UpdatePoses(BundleState& st, CrankObj& obj, const LayoutObject& lo) {
  Matrix turn(3, 3), w(3, 1), rotated(3, 3);
  for (int32_t f = 0; f < obj.nframe; ++f) {
    const int32_t b = lo.block[f];
    if (b < 0) continue;
    if (!MOLT_CHECK(lo.offset[f] >= 0)) continue;
    const Matrix& x = st.blocks[b].x;
    const int32_t off = lo.offset[f];
    for (int i = 0; i < 3; ++i) w(i) = x(off + i);
    turn.SetRotation3(w);
    rotated.SetProduct(turn, obj.rot[f]);
    obj.rot[f].CopyFrom(rotated);
    if (obj.KeepsAngles()) obj.RefreshAngles(f);
    if (obj.tripod) continue;
    const int32_t shared = lo.shared_column.empty() ? -1 : lo.shared_column[f];
    if (shared >= 0) {
      const int32_t h = obj.HoldIndexAt(f);
      if (h >= 0) obj.pos[f].CopyFrom(obj.holds[h]->mean);
      continue;
    }
    for (int i = 0; i < 3; ++i) obj.pos[f](i) += obj.worldSize * x(off + 3 + i);
  }
}

}  // namespace

void ApplyBundleUpdate(BundleState& st) {
  Crank& c = st.crank;
  UpdatePoints(st);
  for (int32_t li = 0; li < c.lensCount; ++li) {
    if (c.bundleProblem.lenses[li].active) UpdateLens(st, li);
  }
  for (int32_t o = 0; o < c.objectCount; ++o) {
    const LayoutObject& lo = c.bundleProblem.objects[o];
    if (!lo.active) continue;
    UpdateShared(st, c.Obj(o), lo);
    UpdatePoses(st, c.Obj(o), lo);
  }
}

}  // namespace molt
