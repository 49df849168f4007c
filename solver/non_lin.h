// NonLin: the base of the small bounded nonlinear least-squares fits (the VR alignment of the
// stabiliser, the distortion-map inversion, the planar tracker's field-of-view and apex fits).
// A subclass states each parameter's bounds and computes a vector of residuals from the
// parameters; the base minimises the sum of their squares by Gauss-Newton steps solved through
// the singular value decomposition, with finite-difference derivatives.
//
// The iteration works in units normalised to the bounds, u = (x - centre) / halfRange, so that
// the low bound is u = -1 and the high bound u = +1. A step is limited to MaxStep() in those
// units; a full step is clamped into [-1, 1], and when it does not lower the residual RMS a
// backtracking search tries shorter steps (not clamped again). The bounds therefore scale the
// problem and keep the full steps inside, but a shortened step may leave them.
//
// Scalar objectives without a residual vector use the quasi-Newton minimiser VarMet instead.
// One object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/matrix.h"

namespace molt {

class NonLin {
 public:
  NonLin() = default;
  virtual ~NonLin() = default;
  NonLin(const NonLin&) = delete;
  NonLin& operator=(const NonLin&) = delete;

  // Fills the nResid entries of resid from x.
  virtual void ComputeResiduals() = 0;
  // The bounds of parameter i (HighBound > LowBound); read once by Setup.
  virtual double LowBound(int i) = 0;
  virtual double HighBound(int i) = 0;
  // 1 forward difference, 2 central difference; anything else holds parameter i (its
  // Jacobian column is zero, so the minimum-norm step never moves it).
  virtual int DiffMode(int i) { return 1; }
  // Gauss-Newton iterations (each one Jacobian).
  virtual int MaxIterations() { return 60; }
  // The finite-difference step, in normalised units.
  virtual double DiffStep() { return 4e-5; }
  // Shortened trials after a full step that did not lower the RMS, each 0.81 of the last.
  virtual int MaxBacktrack() { return 10; }
  // Converged when no component of a step reaches this (normalised units).
  virtual double StepTol() { return 1e-8; }
  // The largest component of a step (normalised units).
  virtual double MaxStep() { return 0.08; }
  // Singular values at or below this are dropped from the step; a negative value -f stands for
  // f times the largest singular value.
  virtual double SvdThreshold() { return -1e-6; }

  // Sizes the fit for n parameters and m residuals (m >= n), reads every parameter's bounds
  // (LowBound then HighBound) and sets x to 0. May be called again to resize.
  void Setup(int n, int m);
  // Runs the iterations from the current x. Afterwards x holds the fitted parameters and rms
  // the residual RMS at them, except when the iteration limit stopped the fit after a taken
  // step: rms is then the RMS before that step (which only lowered it). resid is not
  // re-evaluated at the result. Returns 1.
  int Solve();
  // Sets x from u, evaluates the residuals (kept in resid0) and the Jacobian of the negated
  // residuals by the normalised parameters, and returns the RMS at u.
  double Jacobian();
  // sqrt(sum of resid_j^2 / m), summed in index order.
  double RmsResidual() const;

  int32_t iter = 0;    // the running iteration of Solve, 1 for the first
  double rms = 0;      // residual RMS reported by the last Solve
  int32_t nParam = 0;  // n
  int32_t nResid = 0;  // m
  Matrix x;            // n x 1, the parameters in the subclass's units
  Matrix resid;        // m x 1, written by ComputeResiduals
  Matrix jac;          // m x n, row j residual j, column i parameter i
  Matrix resid0;       // m x 1, residuals where the Jacobian was taken
  Matrix residPlus;    // m x 1, residuals at the forward point of a central difference
  Matrix u;            // n x 1, normalised parameters
  Matrix step;         // n x 1, the running step
  Matrix uSaved;       // n x 1, u before the running step
  Matrix halfRange;    // n x 1
  Matrix centre;       // n x 1
  Matrix sv;           // n x 1, singular values of the last least-squares solve

 private:
  void SetXFromU();
  // RMS after evaluating the residuals at u.
  double RmsAt();
};

}  // namespace molt
