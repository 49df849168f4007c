// VarMet: the base of the program's bounded nonlinear minimisers. A subclass gives each
// parameter's bounds and the objective; VarMet minimises it by the BFGS variable-metric method
// with a backtracking line search and finite-difference gradients.
//
// The search runs in normalised units, x = (value - centre) / half range, so that parameters
// of very different sizes take comparable steps. The bounds only scale the problem: nothing
// keeps x inside [-1, 1]. Subclasses tune the search by overriding the constant operations;
// their defaults are the values the program's solvers were tuned with.
//
// One object is used by one thread at a time; separate objects may run in parallel.
#pragma once

#include <cstdint>
#include <vector>

namespace molt {

class VarMet {
 public:
  VarMet() = default;
  virtual ~VarMet();
  VarMet(const VarMet&) = delete;
  VarMet& operator=(const VarMet&) = delete;

  // The bounds of parameter i; they set its centre and half range at Setup.
  virtual double LowBound(int i) const = 0;
  virtual double HighBound(int i) const = 0;
  // How parameter i's derivative is taken: 2 central difference, 1 forward difference,
  // anything else fixed (zero derivative; the parameter never moves).
  virtual int DiffMode(int i) const { return 1; }
  // The objective at the current real parameter vector (Params()).
  virtual double Evaluate() = 0;

  // Iterations per pass and the passes after the first (each restarts the metric).
  virtual int MaxIterations() const { return 60; }
  virtual int MaxRestarts() const { return 3; }
  // The BFGS update is skipped when the curvature along the step is below this, relatively.
  virtual double Eps() const { return 3e-8; }
  // Convergence on the step, relative to the parameters.
  virtual double TolX() const { return 4 * Eps(); }
  // The largest move of any normalised parameter in one line search.
  virtual double MaxStep() const { return 0.01; }
  // The sufficient-decrease fraction of the line search.
  virtual double Alf() const { return 1e-4; }
  // The line search gives up below this step, relative to the parameters.
  virtual double LineTolX() const { return 1e-7; }
  // Convergence on the gradient, relative to the parameters and the objective.
  virtual double GradTol() const { return 1e-5; }
  // The finite-difference step, in normalised units.
  virtual double DiffStep() const { return 4e-5; }

  // Sizes the problem to n parameters: takes the bounds, sets every parameter to 0 and caches
  // DiffStep. Must come before Minimize; calling it again resizes.
  void Setup(int n);

  // Minimises from the values in Params() and leaves the final point there. Returns 1 when a
  // convergence test was met, 0 when the iterations and restarts ran out.
  int Minimize();
  // The same on a normalised start vector of ParamCount() values, updated in place.
  int MinimizeFrom(double* x);

  // The real parameter vector the objective reads; start values go here before Minimize.
  double* Params() { return params_; }
  const double* Params() const { return params_; }
  int ParamCount() const { return n_; }
  // The state of the last minimisation (the subclasses report it).
  int Iteration() const { return iteration_; }
  int Restarts() const { return restarts_; }
  double Value() const { return value_; }

  // The steps of MinimizeFrom, in normalised units.
  // Evaluates the objective at x and fills the gradient per normalised unit. Returns the
  // objective at x. Costs n + 1 evaluations (forward) or 2n + 1 (central).
  double Gradient(const double* x);
  // Searches from x (objective f) along xi for sufficient decrease; writes the accepted point
  // into new_x and returns its objective. xi may be scaled or reversed.
  double LineSearch(const double* x, double f, double* xi, double* new_x);

 private:
  // Slots of the work block, n doubles each, then the n x n inverse-Hessian approximation.
  enum Slot {
    kReal, kPrevGradient, kGradient, kHdg, kNewPoint, kDirection, kHalfRange, kCentre, kU,
    kMoving, kSpare, kSlotCount
  };
  double* SlotPtr(Slot s) { return work_.data() + static_cast<int64_t>(s) * n_; }
  double* Hessian() { return work_.data() + static_cast<int64_t>(kSlotCount) * n_; }
  // The real parameters from normalised ones; fixed parameters keep their value exactly.
  void SetReal(const double* x);
  void MarkMovingParameters();

  int iteration_ = 0;
  int restarts_ = 0;
  double value_ = 0;
  double* params_ = nullptr;
  int n_ = 0;
  std::vector<double> work_;  // n * (n + 11) doubles
  double step_limit_ = 0;
  double diff_step_ = 0;
};

}  // namespace molt
