/*
 * Turns tracker constraints into weighted rows of the bundle's normal equations. ConstraintTerms
 * walks the active objects and their solving trackers. TrackerRows forms each tracker's lock,
 * distance-link, link-lock and far-sphere rows, and Row totals their squared residuals and row
 * counts in one RowSums per call. Only when every object is processed (term mode) does Row pass
 * each row to AddConstraintRow, which adds its outer products to matD and the right-hand side and
 * has MarkPattern flag the cross block for the blocked factorisation.
 */
#include "solver/constraints/constraint_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/check.h"
#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// A link distance below this many world sizes is no constraint.
constexpr double kShortestLink = 0.001;
// A link lock's unit weight split between its two trackers.
constexpr double kHalfRoot = 0.707107;

void AddOuter(BundleState& st, int32_t r0, const double* A, int32_t c0, const double* B) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) st.matD(r0 + i, c0 + j) += A[i] * B[j];
}

// A tracker's three columns hi .. hi + 2 may straddle a block edge, so both ends are mapped. With
// B = 48 and hi = 46, rows cover blocks 0 and 1. An out-of-range block stops the marking.
void MarkPattern(BundleState& st, int32_t hi, int32_t lo) {
  const BundleLayout& l = st.crank.bundleLayout;
  const int32_t B = l.reduction_block;
  if (B <= 0 || l.choNBlk == 0 || st.pattern.empty()) return;
  for (int32_t ir = hi / B; ir <= (hi + 2) / B; ++ir)
    for (int32_t ic = lo / B; ic <= (lo + 2) / B; ++ic) {
      if (!MOLT_CHECK(ir < l.choNBlk && ic < l.choNBlk)) return;
      st.pattern[static_cast<size_t>(ir) * l.choNBlk + ic] = 2;
    }
}

// S is the sum of squared residuals and W the row count, each row weighing 1.
struct RowSums {
  double S = 0, W = 0;
  bool terms = false;
};

void Row(BundleState& st, RowSums& sums, int32_t c1, const double J1[3], int32_t c2,
         const double J2[3], double r) {
  sums.S += r * r;
  sums.W += 1;
  if (sums.terms) AddConstraintRow(st, c1, J1, c2, J2, r);
}

bool SolvingPoint(const CrankTrk& t) { return t.solved && !t.dropped && t.column >= 0; }

void TrackerRows(BundleState& st, const CrankObj& obj, const CrankTrk& t, double h,
                 RowSums& sums) {
  const Crank& crank = st.crank;
  const bool locks = crank.constrainActive || obj.mode == kModeIndirectly;
  const int32_t bits = t.lockFlags & 7;
  const double* X = t.position.data;
  // Each set bit among the low three selects one axis. It gives a unit row whose residual is the
  // scaled distance to the locked value.
  if (bits && !t.link && locks) {
    for (int i = 0; i < 3; ++i) {
      if (!(bits & (1 << i))) continue;
      double J[3] = {0, 0, 0};
      J[i] = 1;
      Row(st, sums, t.column, J, -1, J, (t.lockPosition(i) - X[i]) * h);
    }
  }
  const CrankTrk* q = t.link;
  // The distance row needs both trackers in one object, a scaled distance of at least
  // kShortestLink, and distinct columns. The residual is (u - H) E, with H the current scaled
  // separation.
  if (q && q->object == t.object && bits != 7 && crank.constrainActive &&
      h * t.linkDistance >= kShortestLink && SolvingPoint(*q) && q->column != t.column) {
    const double u = h * t.linkDistance;
    double D[3];
    for (int i = 0; i < 3; ++i) D[i] = (X[i] - q->position(i)) * h;
    const double E = 0.35355339 / u;
    const double H = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    double J1[3], J2[3];
    for (int i = 0; i < 3; ++i) {
      J1[i] = 2 * E * D[i];
      J2[i] = -2 * E * D[i];
    }
    Row(st, sums, t.column, J1, q->column, J2, (u - H) * E);
  }
  // A partner with its own column gets a row split ±kHalfRoot across both trackers. A solved
  // partner without a column is a fixed target, so it gets a one-tracker row toward its position.
  if (q && q->object >= 0 && bits && locks) {
    if (q->column >= 0 && q->column != t.column) {
      if (SolvingPoint(*q)) {
        for (int i = 0; i < 3; ++i) {
          if (!(bits & (1 << i))) continue;
          double J1[3] = {0, 0, 0}, J2[3] = {0, 0, 0};
          J1[i] = kHalfRoot;
          J2[i] = -kHalfRoot;
          Row(st, sums, t.column, J1, q->column, J2, -(X[i] - q->position(i)) * h * kHalfRoot);
        }
      }
    } else if (q->column < 0 && q->solved && !q->dropped) {
      for (int i = 0; i < 3; ++i) {
        if (!(bits & (1 << i))) continue;
        double J[3] = {0, 0, 0};
        J[i] = 1;
        Row(st, sums, t.column, J, -1, J, (q->position(i) - X[i]) * h);
      }
    }
  }
  // The residual (1 - |hX|) / 2 is zero when the scaled position lies on the unit sphere.
  if (t.isFar) {
    const double J[3] = {h * X[0], h * X[1], h * X[2]};
    const double n = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]);
    Row(st, sums, t.column, J, -1, J, (1 - n) * 0.5);
  }
}

}  // namespace

void AddConstraintRow(BundleState& st, int32_t c1, const double J1[3], int32_t c2,
                      const double J2[3], double r) {
  AddOuter(st, c1, J1, c1, J1);
  for (int i = 0; i < 3; ++i) st.rhs(c1 + i) += J1[i] * r;
  if (c2 < 0) return;
  if (!MOLT_CHECK(c1 != c2)) return;
  AddOuter(st, c2, J2, c2, J2);
  for (int i = 0; i < 3; ++i) st.rhs(c2 + i) += J2[i] * r;
  // The cross block goes at (hi, lo), the lower triangle, with the higher column's J on the left.
  const int32_t hi = std::max(c1, c2), lo = std::min(c1, c2);
  AddOuter(st, hi, hi == c1 ? J1 : J2, lo, hi == c1 ? J2 : J1);
  MarkPattern(st, hi, lo);
}

double ConstraintTerms(BundleState& st, int32_t object, double* errorSum, double* weightSum) {
  Crank& crank = st.crank;
  RowSums sums;
  sums.terms = object < 0;
  const int32_t first = object < 0 ? 0 : object;
  const int32_t last = object < 0 ? crank.objectCount : object + 1;
  // The bound check means an object index past objectCount forms no rows, and the call returns 0.
  for (int32_t o = first; o < last && o < crank.objectCount; ++o) {
    const CrankObj& obj = crank.Obj(o);
    if (obj.mode == kModeDisabled || obj.mode == kModeMocap) continue;
    if (!crank.bundleProblem.objects[o].active) continue;
    const double h = 1 / obj.worldSize;
    for (const auto& t : obj.trk) {
      if (!SolvingPoint(*t)) {
        // A point taken out during the run keeps its columns until the next layout: hold it.
        if (sums.terms && t->column >= 0) {
          for (int i = 0; i < 3; ++i) st.matD(t->column + i, t->column + i) += 1;
        }
        continue;
      }
      TrackerRows(st, obj, *t, h, sums);
      if (!sums.terms) continue;
      // A point direction that nothing observes would leave matD singular.
      for (int i = 0; i < 3; ++i) {
        double& d = st.matD(t->column + i, t->column + i);
        if (d == 0) d = 1;
      }
    }
  }
  if (errorSum) *errorSum += sums.S;
  if (weightSum) *weightSum += sums.W;
  return sums.W == 0 ? 0.0 : std::sqrt(sums.S / sums.W);
}

}  // namespace molt
