#include "solver/bundle/bundle_iterate.h"

#include <algorithm>
#include <cmath>

#include "solver/bundle/bundle_reduce.h"
#include "solver/bundle/parallel_fn.h"
#include "solver/bundle/bundle_state.h"
#include "solver/cholesky.h"
#include "solver/constraints/constraint_rows.h"
#include "solver/crank/crank.h"
#include "solver/partials/partials_pass.h"
#include "solver/partials/soft_locks.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

// An update larger than this (in world sizes or radians) is mitigated by damping.
constexpr double kLargeUpdate = 500;
// An update at most this large ends the run: the solution has converged.
constexpr double kTinyUpdate = 1e-7;
// The first damping value, and the point from which damping is given up.
constexpr double kFirstLambda = 1e-9;
// Trouble within this many seconds of the stopwatch start always falls back to the slow solve.
constexpr double kTroubleGrace = 10;
// The slow solve refuses matrices of more elements than this.
constexpr double kSlowSolveLimit = 2147483648.0;

void Zero(Matrix& m) { std::fill(m.data, m.data + m.m * m.n, 0.0); }

// Clears what the assembly, the elimination and the solves read of matD: the lower triangle
// and the point rows' global columns (the partials' point-by-global part). The rest of the
// upper triangle is never read, and at the sizes of long shots it is most of the storage.
void ZeroReducedMatrix(BundleState& st) {
  Matrix& D = st.matD;
  const int64_t colL = st.crank.bundleLayout.colL;
  ParallelRange(static_cast<int32_t>(D.m), 4, [&D, colL](int32_t start, int32_t count, int32_t) {
    for (int64_t i = start; i < start + count; ++i) {
      double* row = D.data + i * D.n;
      const int64_t lower = i + 1;
      if (lower >= colL) {
        ZeroF64(row, D.n);
      } else {
        ZeroF64(row, lower);
        ZeroF64(row + colL, D.n - colL);
      }
    }
  });
}

}  // namespace

void AssembleNormalEquations(BundleState& st) {
  ZeroReducedMatrix(st);
  Zero(st.rhs);
  std::fill(st.pattern.begin(), st.pattern.end(), 128);
  st.MakePartiaLenses();
  ComputePartials(st);
  st.DropPartiaLenses();
  ConstraintTerms(st, -1, nullptr, nullptr);
  SoftLockTerms(st, nullptr, nullptr);
  DistanceTerms(st, nullptr, nullptr);
}

namespace {

void AddLambda(BundleState& st) {
  const double lambda = st.crank.lambda;
  if (lambda == 0) return;
  for (int64_t i = 0; i < st.matD.m; ++i) st.matD(i, i) += lambda;
}

enum class Solve { kSolved, kBreakdown, kTrouble, kCancelled };

Solve FastSolve(BundleState& st, bool give_up) {
  Crank& c = st.crank;
  const BundleLayout& l = c.bundleLayout;
  if (l.reduction_block > 0) {
    if (give_up) return Solve::kTrouble;
    AddLambda(st);
    const int res = FastCholSolve(st.matD, st.y, st.rhs, l.choNBlk, l.choStarts.data(),
                                  st.pattern.data(), &st.chol, c.cancelFlag);
    if (c.CancelRequested()) return Solve::kCancelled;
    if (res < 0) return Solve::kSolved;
    if (c.lambda == 0) {
      c.lambda = kFirstLambda;
    } else if (c.lambda < kFirstLambda) {
      c.lambda *= 10;
    } else {
      return Solve::kTrouble;  // give up damping: the caller goes to the trouble handling
    }
    return Solve::kBreakdown;
  }
  AddLambda(st);
  const int res = CholSolve(st.matD, st.y, st.rhs, &st.chol, c.cancelFlag);
  if (c.CancelRequested()) return Solve::kCancelled;
  return res == 0 ? Solve::kSolved : Solve::kTrouble;
}

// The slow, tolerant solve. Returns kIterateStepDone to go on, else the iteration's result.
int SlowSolve(BundleState& st) {
  Crank& c = st.crank;
  const int64_t n = st.matD.m;
  if (static_cast<double>(n) * static_cast<double>(n) > kSlowSolveLimit) {
    c.Printf("\r*** Marginal solution requires an algorithm that can't handle this problem size");
    c.Printf("%s", "");
    if (c.cancelFlag) *c.cancelFlag = kSolveFailed;
    return kIterateFinished;
  }
  for (int64_t i = 0; i < n; ++i)
    for (int64_t k = i + 1; k < n; ++k) st.matD(i, k) = st.matD(k, i);
  const int res = st.matD.SolveSquare(st.y, st.rhs, -1e-12, nullptr, c.cancelFlag);
  if (c.CancelRequested()) return kIterateFinished;
  if (res < 0) {
    c.Printf("\r*** Solution has deteriorated, impossible to continue");
    c.Printf("Check for moving trackers, choose better Begin/End frames");
    c.Printf("or set up a direction hint, on the Solve panel");
    c.Printf("%s", "");
    if (c.cancelFlag) *c.cancelFlag = kSolveFailed;
    return kIterateFinished;
  }
  return kIterateStepDone;
}

// Trouble: the fast solve failed. Returns kIterateStepDone to go on with the slow solve.
int Trouble(BundleState& st) {
  Crank& c = st.crank;
  if (c.stopwatch.Elapsed() >= kTroubleGrace) {
    if (c.troubleMode == 0) {
      c.Printf("\rNot a crisp solution, stopping the solve for examination and repair.");
      c.Printf("%s", "");
      return kIterateFailed;
    }
    if (c.troubleMode == 1) {
      st.troublePassed = true;
      c.Printf("\rWarning: not a crisp solution, advancing to next step and hoping for the best.");
      c.Printf("%s", "");
      return kIterateFinished;
    }
  }
  c.safer = 1;
  c.Printf("\rWarning: not a crisp solution, using safer algorithm");
  c.Printf("%s", "");
  return kIterateStepDone;
}

bool Finite(const Matrix& m) {
  for (int64_t i = 0; i < m.m * m.n; ++i) {
    if (!std::isfinite(m.data[i])) return false;
  }
  return true;
}

// The largest absolute element of the update; -1 after reporting a non-finite one.
double CheckUpdate(BundleState& st) {
  Crank& c = st.crank;
  if (!Finite(st.y)) {
    c.Printf("\rInfinity/NaN encountered(Y), stopping");
    c.Printf("%s", "");
    return -1;
  }
  double a = st.y.MaxAbs();
  for (const FrameBlockMatrices& b : st.blocks) {
    if (!Finite(b.x)) {
      c.Printf("\rInfinity/NaN encountered(X), stopping");
      c.Printf("%s", "");
      return -1;
    }
    a = std::max(a, b.x.MaxAbs());
  }
  return a;
}

void Scale(BundleState& st, double step) {
  for (int64_t i = 0; i < st.y.m; ++i) st.y(i) *= step;
  for (FrameBlockMatrices& b : st.blocks)
    for (int64_t i = 0; i < b.x.m; ++i) b.x(i) *= step;
}

}  // namespace

int BundleIterate(BundleState& st, double& step) {
  Crank& c = st.crank;
  bool give_up = false;
  double a = 0;
  for (;;) {
    AssembleNormalEquations(st);
    ReduceBundle(st);
    bool solved = false, tried_fast = false;
    if (!c.safer) {
      tried_fast = true;
      const Solve s = FastSolve(st, give_up);
      if (s == Solve::kCancelled) return kIterateFinished;
      if (s == Solve::kBreakdown) continue;
      if (s == Solve::kSolved) solved = true;
      if (s == Solve::kTrouble) {
        give_up = true;
        const int t = Trouble(st);
        if (t != kIterateStepDone) return t;
      }
    }
    if (!solved) {
      // A fast solve that broke down has factored matD in place (or damped it): the slow
      // solve gets the undamped equations again.
      if (tried_fast) {
        AssembleNormalEquations(st);
        ReduceBundle(st);
      }
      const int s = SlowSolve(st);
      if (s != kIterateStepDone) return s;
    }
    BackSubstitute(st);
    a = CheckUpdate(st);
    if (a < 0) return kIterateFailed;
    if (a > kLargeUpdate) {
      c.Printf("\rLarge update encountered, mitigating (trackers should be far?)");
      c.Printf("%s", "");
      if (give_up) return kIterateFailed;
      if (c.lambda == 0) {
        c.lambda = kFirstLambda;
      } else if (c.lambda >= kFirstLambda) {
        give_up = true;
      } else {
        c.lambda *= 10;
      }
      step = 0.9;
      continue;
    }
    break;
  }
  if (c.lambda > 0 && step >= 0.95 && a < 12) c.lambda *= 0.7071067811865476;
  Scale(st, step);
  ApplyBundleUpdate(st);
  return a < kTinyUpdate ? kIterateFinished : kIterateStepDone;
}

}  // namespace molt
