/*
 * Adds soft-lock terms to the bundle's normal equations, or only sums their weighted error. Each
 * term is either a position lock toward a path target, a rotation lock toward kept angles, a lens
 * field-of-view target, or a distance to an origin. A shared Terms value picks the mode. In term
 * mode, frame-block terms write into st.blocks and shared-column terms write into st.matD and
 * st.rhs. Object terms need crank.constrainActive, but the lens targets are added for every active
 * lens whatever that flag is.
 */
#include "solver/partials/soft_locks.h"

#include <cmath>
#include <numbers>

#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"
#include "solver/partials/angle_partials.h"

namespace molt {
namespace {

// Null errorSum selects term mode; in error mode weightSum may still be null and is then skipped.
struct Terms {
  BundleState& st;
  double* errorSum;
  double* weightSum;

  bool TermMode() const { return errorSum == nullptr; }
  // One term of weight W and residual r at block column (block, col), or at matD column `col`
  // when block < 0.
  void Add(int32_t block, int32_t col, double W, double r) const {
    if (!TermMode()) {
      *errorSum += r * r * W;
      if (weightSum) *weightSum += W;
      return;
    }
    // A negative block sends the term to matD's diagonal and rhs instead of a frame block.
    if (block >= 0) {
      FrameBlockMatrices& b = st.blocks[block];
      b.U(col, col) += W;
      b.r(col) += W * r;
    } else {
      st.matD(col, col) += W;
      st.rhs(col) += W * r;
    }
  }
  // One term on an angle: its residual r moves with the rotation step at block columns
  // col .. col + 2 by -d (d = d(angle)/d(step)), so it adds W d^T d and W d r.
  void AddAngle(int32_t block, int32_t col, const double d[3], double W, double r) const {
    if (!TermMode()) {
      *errorSum += r * r * W;
      if (weightSum) *weightSum += W;
      return;
    }
    FrameBlockMatrices& b = st.blocks[block];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) b.U(col + i, col + j) += W * d[i] * d[j];
      b.r(col + i) += W * d[i] * r;
    }
  }
};

double AngleOf(const Vector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Rotation locks pull the kept angles; an object that keeps none has no rotation terms. The
// angles are only moved through the rotation step, so each term goes through d(angle)/d(step).
void RotationTerms(const Terms& t, const CrankObj& obj, const LayoutObject& lo) {
  if (obj.pathIsLocked.empty() || obj.rotateLock.empty() || !obj.KeepsAngles()) return;
  for (int32_t k = 0; k < obj.nframe; ++k) {
    if (!obj.camValid[k] || lo.block[k] < 0) continue;
    // Rotation lock bits sit at bits 3..5, with zapped bits removed. For example, 0x38 with zap 16
    // keeps 0x28, which shifts to 5: axes 0 and 2.
    const int32_t bits = (obj.pathIsLocked[k] & ~obj.pathZap[k]) >> 3;
    if ((bits & 7) == 0) continue;
    double d[3][3];
    // When the partials are unavailable (gimbal lock), the whole frame adds no rotation terms.
    if (!AngleStepPartials(obj.angles[k], obj.is_object, d)) continue;
    for (int axis = 0; axis < 3; ++axis) {
      if (!(bits & (1 << axis))) continue;
      const double w = obj.pathWeight[3 + axis][k];
      // A whole turn apart is no difference at all.
      const double r = std::remainder(AngleOf(obj.rotateLock[k], axis) -
                                          AngleOf(obj.angles[k], axis),
                                      2 * std::numbers::pi);
      // Rotation step columns start at the block offset; the weight is squared into W.
      t.AddAngle(lo.block[k], lo.offset[k], d[axis], w * w, r);
    }
  }
}

void PathTerms(const Terms& t, const CrankObj& obj, const LayoutObject& lo) {
  if (obj.pathIsLocked.empty() || obj.pathLock.empty() || obj.tripod) return;
  const double S = obj.worldSize;
  for (int32_t k = 0; k < obj.nframe; ++k) {
    if (!obj.camValid[k] || lo.block[k] < 0) continue;
    // Position lock bits are bits 0..2 of the same mask.
    const int32_t bits = obj.pathIsLocked[k] & ~obj.pathZap[k];
    const int32_t shared = lo.shared_column.empty() ? -1 : lo.shared_column[k];
    const double target[3] = {obj.pathLock[k].x, obj.pathLock[k].y, obj.pathLock[k].z};
    for (int axis = 0; axis < 3; ++axis) {
      if (!(bits & (1 << axis))) continue;
      const double w = obj.pathWeight[axis][k];
      const double W = w * w;
      // The residual is in units of worldSize. For example, a target of 5, a position of 3 and S =
      // 10 give r = 0.2.
      const double r = (target[axis] - obj.pos[k](axis)) / S;
      // When the frame has a shared column, its position unknowns live in matD at shared + axis;
      // otherwise they sit at block columns offset + 3 .. offset + 5.
      if (shared >= 0) {
        t.Add(-1, shared + axis, W, r);
      } else {
        t.Add(lo.block[k], lo.offset[k] + 3 + axis, W, r);
      }
    }
  }
}

void FovTerms(const Terms& t, const CrankLens& lens, const LayoutLens& ll) {
  if (!ll.zooms || lens.zoomSeedFocal.empty()) return;
  for (int32_t j = 0; j < lens.nframe; ++j) {
    if (!lens.lensValid[j] || ll.frame_fov.empty() || ll.frame_fov[j].block < 0) continue;
    const double T = lens.zoomSeedFocal[j], V = lens.zoomSeedWeight[j];
    // A zero target or zero weight means this frame has no field-of-view target.
    if (T == 0 || V == 0) continue;
    // The target focal is divided by focalScale, so the residual compares it with the frame's
    // focal on the same scale.
    const double r = T / lens.focalScale - lens.focal[j];
    t.Add(ll.frame_fov[j].block, ll.frame_fov[j].offset, V * V, r);
  }
}

}  // namespace

void SoftLockTerms(BundleState& st, double* errorSum, double* weightSum) {
  Crank& crank = st.crank;
  const Terms t{st, errorSum, weightSum};
  // Path and rotation terms are added only for active objects while constraints are on.
  if (crank.constrainActive) {
    for (int32_t o = 0; o < crank.objectCount; ++o) {
      const LayoutObject& lo = crank.bundleProblem.objects[o];
      if (!lo.active) continue;
      PathTerms(t, crank.Obj(o), lo);
      RotationTerms(t, crank.Obj(o), lo);
    }
  }
  for (int32_t i = 0; i < crank.lensCount; ++i) {
    if (crank.bundleProblem.lenses[i].active) {
      FovTerms(t, *crank.lenses[i], crank.bundleProblem.lenses[i]);
    }
  }
}

void DistanceTerms(BundleState& st, double* errorSum, double* weightSum) {
  Crank& crank = st.crank;
  if (!crank.constrainActive) return;
  for (int32_t o = 0; o < crank.objectCount; ++o) {
    const CrankObj& obj = crank.Obj(o);
    const LayoutObject& lo = crank.bundleProblem.objects[o];
    if (!lo.active || obj.tripod || obj.distWeight.empty()) continue;
    const double S = obj.worldSize;
    for (int32_t j = 0; j < obj.nframe; ++j) {
      if (!obj.camValid[j] || lo.block[j] < 0) continue;
      // Frames whose position is in a shared matD column get no distance term.
      if (!lo.shared_column.empty() && lo.shared_column[j] >= 0) continue;
      const double w = obj.distWeight[j];
      if (w == 0) continue;
      double v[3];
      for (int i = 0; i < 3; ++i) v[i] = obj.pos[j](i);
      // Objects posed in the world with a camera object are measured from that camera's position.
      if (obj.is_object == OBJ_IN_WLD && obj.lens->cameraObj) {
        for (int i = 0; i < 3; ++i) v[i] -= obj.lens->cameraObj->pos[j](i);
      }
      for (double& x : v) x /= S;
      const double D = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      const double r = (obj.distValue[j] / S - D) * 0.5;
      // Error mode adds r² w² and w², then skips the matrix update.
      if (errorSum) {
        *errorSum += r * r * w * w;
        if (weightSum) *weightSum += w * w;
        continue;
      }
      FrameBlockMatrices& b = st.blocks[lo.block[j]];
      // The term adds the outer product of e = w v to the position columns and e r w to their
      // right-hand side.
      const int32_t c = lo.offset[j] + 3;
      double e[3];
      for (int i = 0; i < 3; ++i) e[i] = w * v[i];
      for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) b.U(c + i, c + k) += e[i] * e[k];
        b.r(c + i) += e[i] * r * w;
      }
    }
  }
}

}  // namespace molt
