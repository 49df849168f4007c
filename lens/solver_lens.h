// SolverLens: the lens evaluator the projections and the solver own for one frame: a copy of
// the camera's lens record and image aspect, an identity flag that lets callers skip
// distortion, and the three operations of the lens kind (distort, undistort, and distort with
// derivatives for the solver), called through plain function pointers.
//
// This is the evaluator's first form: it distorts and undistorts with the classic kind's model
// and treats the advanced kinds (2 to 12) as not yet evaluated, passing points through
// unchanged with identity derivatives. The full evaluator (the advanced kinds' polynomials and
// the classic kind's table inverters) takes its place without changing how callers use it.
#pragma once

#include <cstdint>

#include "lens/lens_record.h"

namespace molt {

class SolverLens;

// Maps an undistorted centred point (normalised image units, -1 to 1 across the image) to the
// distorted one with the frame's focal factor 1 / tan(fov / 2). Writes the point into out and,
// when valid is given, 1 when the result can be trusted, else 0. out and in are distinct.
using LensDistortFn = double* (*)(const SolverLens& lens, double* out, const double* in,
                                  double focal, int32_t* valid);
// The same map the other way: a distorted point to the undistorted one.
using LensUndistortFn = LensDistortFn;
// Distorts `in` into out and writes the derivatives of (out x, out y) by (in x, in y) into
// point_jacobian (2 x 2, row-major) and by each parameter of the kind, in table order, into
// param_jacobian (2 rows of param_stride doubles; may be null). The index is not used.
using LensDistortDerivFn = void (*)(const SolverLens& lens, int32_t index, const double* in,
                                    double* out, double focal, double* point_jacobian,
                                    double* param_jacobian, int32_t param_stride);

class SolverLens : public LensRecord {
 public:
  SolverLens() { SetDefault(1.0); }
  SolverLens(const LensRecord& record, double aspect);

  // Copies the record and the aspect, sets the flags and installs the kind's operations.
  void Set(const LensRecord& record, double aspect);
  // The classic kind without distortion (every record field at its default) and the aspect.
  // Installs nothing: callers fill the record and then install.
  void SetDefault(double aspect);
  // Sets the three operations for the current kind; may be called again after the record was
  // changed in place. A kind outside 1 to 12 installs nothing.
  void InstallKindCallbacks();

  // The undistorted point whose distortion is `in` (the inverse of `distort`), with the same
  // focal factor; the input unchanged for a lens without distortion. `valid`, when given, is
  // 0 where no inverse was found (the distortion folds over there).
  double* Undistort(double* out, const double* in, double focal, int32_t* valid) const;

  double aspect = 1;       // image width over height
  int32_t isAdvanced = 0;  // kind is not 1
  int32_t isIdentity = 1;  // no distortion: callers use the point unchanged
  int32_t isSimple = 0;    // classic kind with only a quadratic term (and a centre)
  LensDistortFn distort = nullptr;
  LensUndistortFn undistort = nullptr;
  LensDistortDerivFn distortDeriv = nullptr;
};

// The classic kind's distortion: squared radius s = a²x² + ecc2·y'² in half image heights
// (divided by focal² with zooming distortion), radial factor 1 + k2·s + k3·s^1.5 + k4·s², and
// the zoom-dependent vertical squash y' = y / V. A pure quadratic lens reports a point beyond
// the turning point of its radial curve (k2 < 0 and factor below 2/3) as invalid.
double* ClassicDistort(const SolverLens& lens, double* out, const double* in, double focal,
                       int32_t* valid);

// The inverse of ClassicDistort: the centre is taken off, the radial factor removed by Newton
// iteration on the undistorted radius, and the height multiplied by V. Always reported valid;
// a point beyond the radial curve's turning point comes back on the turning-point radius.
double* ClassicUndistort(const SolverLens& lens, double* out, const double* in, double focal,
                         int32_t* valid);

// For a pure quadratic lens: the centred point p whose distortion by k (in the aspect's
// units) gives the centred distorted point d.
void QuadraticUndistort(const double* d, double k, double aspect, double* p);

// The vertical squash factor V = ((fref - focal)·slope + focal) / fref.
double ClassicVertScale(double fref, double slope, double focal);

}  // namespace molt
