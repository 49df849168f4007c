/*
 * Runs the BFGS minimisation in normalised coordinates over one work block whose slots hold the
 * real parameters, gradients, direction and the inverse-Hessian approximation. Setup must run
 * first to size the block and take the bounds. MinimizeFrom then alternates LineSearch and
 * Gradient, both of which write real values through SetReal before calling Evaluate, until a step
 * or gradient test passes or every pass is spent.
 */
#include "foundation/var_met.h"

#include <algorithm>
#include <cmath>

#include "foundation/check.h"

namespace molt {
namespace {

// The relative size tests of the search: max over i of |a_i| / max(|x_i|, 1) when dividing,
// else of |a_i| * max(|x_i|, 1).
double RelativeMax(const double* a, const double* x, int n, bool divide) {
  // With n 0 the result is 0. Example: a 0.5 and x 3 give 0.5 / 3 when dividing, 1.5 otherwise.
  double test = 0;
  for (int i = 0; i < n; ++i) {
    double scale = std::max(std::fabs(x[i]), 1.0);
    double t = divide ? std::fabs(a[i]) / scale : std::fabs(a[i]) * scale;
    if (t > test) test = t;
  }
  return test;
}

}  // namespace

VarMet::~VarMet() = default;

void VarMet::Setup(int n) {
  if (!MOLT_CHECK(n >= 0)) n = 0;
  n_ = n;
  // Swapping with an empty vector releases the old block, so a smaller n also gives memory back.
  std::vector<double>().swap(work_);
  work_.assign(static_cast<size_t>(n) * (n + kSlotCount), 0.0);
  params_ = work_.empty() ? nullptr : SlotPtr(kReal);
  diff_step_ = DiffStep();
  double* half = SlotPtr(kHalfRange);
  double* centre = SlotPtr(kCentre);
  for (int i = 0; i < n; ++i) {
    double low = LowBound(i), high = HighBound(i);
    // Example: bounds 2 and 6 give centre 4 and half range 2; the real parameters still start at
    // 0, not at the centre.
    centre[i] = (low + high) * 0.5;
    half[i] = 0.5 * (high - low);
    params_[i] = 0;
  }
  MarkMovingParameters();  // MinimizeFrom refreshes it; this serves Gradient called directly
}

int VarMet::Minimize() {
  const double* half = SlotPtr(kHalfRange);
  const double* centre = SlotPtr(kCentre);
  std::vector<double> x(n_);
  for (int i = 0; i < n_; ++i) {
    // A zero range pins the parameter; 0 keeps its normalised value finite.
    x[i] = half[i] != 0 ? (params_[i] - centre[i]) / half[i] : 0.0;
  }
  // Example: value 5 with centre 4 and half range 2 starts the search at x 0.5.
  return MinimizeFrom(x.data());
}

void VarMet::MarkMovingParameters() {
  const double* half = SlotPtr(kHalfRange);
  double* moving = SlotPtr(kMoving);
  for (int i = 0; i < n_; ++i) {
    int mode = DiffMode(i);
    moving[i] = (mode == 1 || mode == 2) && half[i] != 0 ? 1.0 : 0.0;
  }
}

void VarMet::SetReal(const double* x) {
  const double* half = SlotPtr(kHalfRange);
  const double* centre = SlotPtr(kCentre);
  const double* moving = SlotPtr(kMoving);
  // A fixed parameter is not rewritten: centre + half * x need not give back its value
  // exactly, and a fixed parameter must not move at all.
  for (int i = 0; i < n_; ++i) {
    if (moving[i] != 0) params_[i] = centre[i] + half[i] * x[i];
  }
}

double VarMet::Gradient(const double* x) {
  SetReal(x);
  double f0 = Evaluate();
  const double* half = SlotPtr(kHalfRange);
  double* g = SlotPtr(kGradient);
  double h = diff_step_;
  for (int i = 0; i < n_; ++i) {
    int mode = DiffMode(i);
    double v = params_[i];
    if (mode == 2) {
      // Stepping half[i] * h in real units and dividing by h gives the derivative per normalised
      // unit.
      params_[i] = v + half[i] * h;
      double f_plus = Evaluate();
      params_[i] = v - half[i] * h;
      double f_minus = Evaluate();
      g[i] = (f_plus - f_minus) / (2 * h);
    } else if (mode == 1) {
      params_[i] = v + half[i] * h;
      double f_plus = Evaluate();
      g[i] = (f_plus - f0) / h;
    } else {
      g[i] = 0;
    }
    // Restoring v keeps each derivative measured around x rather than after earlier perturbations.
    params_[i] = v;
  }
  return f0;
}

double VarMet::LineSearch(const double* x, double f, double* xi, double* new_x) {
  const double* g = SlotPtr(kGradient);
  double biggest = 0;
  for (int i = 0; i < n_; ++i) biggest = std::max(biggest, std::fabs(xi[i]));
  // Example: a largest component 0.05 against the 0.01 limit scales the whole direction by 0.2.
  if (biggest > step_limit_) {
    double scale = step_limit_ / biggest;
    for (int i = 0; i < n_; ++i) xi[i] *= scale;
  }
  double slope = 0;
  for (int i = 0; i < n_; ++i) slope += g[i] * xi[i];
  if (slope > 0) {  // an ascent direction: go the other way
    for (int i = 0; i < n_; ++i) xi[i] = -xi[i];
    slope = -slope;
  }
  // An all-zero direction makes lambda_min infinite for a positive LineTolX, so the first trial
  // gives up and returns with new_x equal to x.
  double lambda_min = LineTolX() / RelativeMax(xi, x, n_, true);
  double alf = Alf();
  double lambda = 1, lambda2 = 0, value2 = 0;
  bool first = true;
  for (;;) {
    for (int i = 0; i < n_; ++i) new_x[i] = x[i] + lambda * xi[i];
    SetReal(new_x);
    double value = Evaluate();
    // Written so that a NaN step or a step that underflowed to 0 also gives up, rather than
    // searching forever.
    if (!(lambda >= lambda_min) || lambda == 0) {
      for (int i = 0; i < n_; ++i) new_x[i] = x[i];
      return value;
    }
    // Accepted once the value lies below f by at least alf times the predicted decrease lambda *
    // slope.
    if (value <= f + alf * lambda * slope) return value;
    double next;
    if (first) {
      // Minimiser of the quadratic through f, the slope and the value at lambda 1. Example: f 10,
      // slope -4, value 12 give 4 / 12, inside the clamp of 0.1 to 0.5.
      next = -slope / (2 * (value - f - slope));
      first = false;
    } else {
      double r1 = value - f - lambda * slope;
      double r2 = value2 - f - lambda2 * slope;
      // Later backtracks take the minimiser of the cubic through the last two trials.
      double a = (r1 / (lambda * lambda) - r2 / (lambda2 * lambda2)) / (lambda - lambda2);
      double b = (-lambda2 * r1 / (lambda * lambda) + lambda * r2 / (lambda2 * lambda2)) /
                 (lambda - lambda2);
      if (a == 0) {
        next = -slope / (2 * b);
      } else {
        double disc = b * b - 3 * a * slope;
        // A negative discriminant ends the search at the current trial point.
        if (disc < 0) return value;
        next = (-b + std::sqrt(disc)) / (3 * a);
      }
    }
    // min(next, lambda / 2) and then max(next, lambda / 10), with a NaN taking the halving.
    if (!(next <= 0.5 * lambda)) next = 0.5 * lambda;
    lambda2 = lambda;
    value2 = value;
    lambda = next >= 0.1 * lambda ? next : 0.1 * lambda;
  }
}

int VarMet::MinimizeFrom(double* x) {
  int max_restarts = MaxRestarts();
  int max_iterations = MaxIterations();
  restarts_ = 0;
  // A negative restart count returns without moving x or evaluating the objective.
  if (max_restarts < 0) return 0;
  MarkMovingParameters();
  const int n = n_;
  double* prev_g = SlotPtr(kPrevGradient);  // then the gradient difference dg
  double* g = SlotPtr(kGradient);
  double* hdg = SlotPtr(kHdg);
  double* new_x = SlotPtr(kNewPoint);
  double* xi = SlotPtr(kDirection);
  double* u = SlotPtr(kU);
  double* hess = Hessian();
  // Each of the max_restarts + 1 passes restarts from the current x with the identity metric and
  // steepest descent, keeping an earlier pass's progress.
  for (restarts_ = 0; restarts_ <= max_restarts; ++restarts_) {
    double f = Gradient(x);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) hess[i * n + j] = i == j ? 1.0 : 0.0;
      xi[i] = -g[i];
    }
    step_limit_ = MaxStep();
    for (iteration_ = 1; iteration_ <= max_iterations; ++iteration_) {
      double new_f = LineSearch(x, f, xi, new_x);
      value_ = new_f;
      for (int i = 0; i < n; ++i) {
        // xi becomes the step actually taken, which the step test and the metric update both use.
        xi[i] = new_x[i] - x[i];
        x[i] = new_x[i];
      }
      f = new_f;
      if (RelativeMax(xi, x, n, true) < TolX()) return 1;

      for (int i = 0; i < n; ++i) prev_g[i] = g[i];
      Gradient(x);
      // Dividing by max(f, 1) keeps a negative or tiny objective from inflating the test.
      if (RelativeMax(g, x, n, false) / std::max(f, 1.0) < GradTol()) return 1;

      double* dg = prev_g;
      // dg overwrites prev_g in place; each element is read before it is written.
      for (int i = 0; i < n; ++i) dg[i] = g[i] - prev_g[i];
      for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < n; ++j) s += hess[i * n + j] * dg[j];
        hdg[i] = s;
      }
      double fac = 0, fae = 0, sum_dg = 0, sum_xi = 0;
      for (int i = 0; i < n; ++i) {
        fac += dg[i] * xi[i];
        fae += dg[i] * hdg[i];
        sum_dg += dg[i] * dg[i];
        sum_xi += xi[i] * xi[i];
      }
      // Skipped when the step and gradient change are nearly orthogonal: fac squared must exceed
      // Eps times their squared lengths.
      if (fac * fac > Eps() * sum_dg * sum_xi) {
        for (int i = 0; i < n; ++i) u[i] = xi[i] / fac - hdg[i] / fae;
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < n; ++j) {
            hess[i * n + j] += xi[i] * xi[j] / fac - hdg[i] * hdg[j] / fae + fae * u[i] * u[j];
          }
        }
      }
      for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < n; ++j) s += hess[i * n + j] * g[j];
        xi[i] = -s;
      }
    }
  }
  // Every pass ran out of iterations; x and Params() hold the last point reached.
  return 0;
}

}  // namespace molt
