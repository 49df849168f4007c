#include "solver/non_lin.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace molt {
namespace {

// Each shortened trial of the backtracking takes this fraction of the one before.
constexpr double kBacktrackFactor = 0.81;

}  // namespace

void NonLin::Setup(int n, int m) {
  nParam = n;
  nResid = m;
  for (Matrix* v : {&x, &u, &step, &uSaved, &halfRange, &centre, &sv}) v->Resize(n, 1);
  for (Matrix* v : {&resid, &resid0, &residPlus}) v->Resize(m, 1);
  jac.Resize(m, n);
  for (int i = 0; i < n; ++i) {
    const double lo = LowBound(i);
    const double hi = HighBound(i);
    centre(i) = (hi + lo) * 0.5;
    halfRange(i) = (hi - lo) * 0.5;
    x(i) = 0.0;
  }
}

void NonLin::SetXFromU() {
  for (int i = 0; i < nParam; ++i) x(i) = centre(i) + halfRange(i) * u(i);
}

double NonLin::RmsResidual() const {
  double sum = 0.0;
  for (int j = 0; j < nResid; ++j) sum += resid(j) * resid(j);
  return std::sqrt(sum / nResid);
}

double NonLin::RmsAt() {
  SetXFromU();
  ComputeResiduals();
  return RmsResidual();
}

double NonLin::Jacobian() {
  const double r0rms = RmsAt();
  std::memcpy(resid0.data, resid.data, nResid * sizeof(double));
  const double a = DiffStep();
  for (int i = 0; i < nParam; ++i) {
    const double c = x(i);
    const double d = a * halfRange(i);
    const int mode = DiffMode(i);
    if (mode == 2) {
      x(i) = c + d;
      ComputeResiduals();
      std::memcpy(residPlus.data, resid.data, nResid * sizeof(double));
      x(i) = c - d;
      ComputeResiduals();
      for (int j = 0; j < nResid; ++j) jac(j, i) = (resid(j) - residPlus(j)) / (a * 2);
      x(i) = c;
    } else if (mode == 1) {
      x(i) = c + d;
      ComputeResiduals();
      for (int j = 0; j < nResid; ++j) jac(j, i) = (resid0(j) - resid(j)) / a;
      x(i) = c;
    } else {
      for (int j = 0; j < nResid; ++j) jac(j, i) = 0.0;
    }
  }
  return r0rms;
}

int NonLin::Solve() {
  for (int i = 0; i < nParam; ++i) u(i) = (x(i) - centre(i)) / halfRange(i);
  const int max_it = MaxIterations();
  const int max_back = MaxBacktrack();
  const double threshold = SvdThreshold();
  // With no iteration at all, the RMS at the start.
  double prev = max_it < 1 ? RmsAt() : 0.0;
  for (iter = 1; iter <= max_it; ++iter) {
    prev = Jacobian();
    if (jac.SolveLeastSquaresSV(step, resid0, threshold, &sv) < 0) break;
    double big = 0.0;
    for (int i = 0; i < nParam; ++i) big = std::fmax(big, std::fabs(step(i)));
    if (big < StepTol()) break;  // converged
    const double s = MaxStep() / big;
    if (s < 1) {
      for (int i = 0; i < nParam; ++i) step(i) *= s;
    }
    uSaved.CopyFrom(u);
    for (int i = 0; i < nParam; ++i) u(i) = std::fmin(1.0, std::fmax(-1.0, u(i) + step(i)));
    const double full = RmsAt();
    if (full < prev) continue;  // the full step is taken

    // Shorter steps along the same direction, unclamped; the best one is taken if it beats the
    // start of the iteration. A residual that is not a number counts as no improvement.
    const double worst = std::isnan(full) ? INFINITY : full;
    double f = 1.0, best_f = 1.0, best = worst;
    for (int t = 0; t < max_back; ++t) {
      f *= kBacktrackFactor;
      for (int i = 0; i < nParam; ++i) u(i) = uSaved(i) + f * step(i);
      const double v = RmsAt();
      if (v < best) {
        best_f = f;
        best = v;
      } else if (v > best && best < worst) {
        break;  // past the best of the shortened trials
      }
    }
    u.CopyFrom(uSaved);
    if (!(best < prev)) break;  // nothing improved: stay at the start of this iteration
    for (int i = 0; i < nParam; ++i) u(i) = uSaved(i) + best_f * step(i);
  }
  SetXFromU();
  rms = prev;
  return 1;
}

}  // namespace molt
