// SolverLens: the lens evaluator the projections own for one frame: a copy of the camera's
// lens record and image aspect, an identity flag that lets callers skip distortion, and the
// distort operation of the lens kind.
//
// This is the evaluator's first form: it distorts with the classic kind's model and treats the
// advanced kinds (2 to 12) as not yet evaluated, passing points through unchanged. The full
// evaluator (undistortion, derivatives for the solver, the advanced kinds' polynomials) takes
// its place without changing how the projections call it.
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

class SolverLens : public LensRecord {
 public:
  SolverLens(const LensRecord& record, double aspect);

  // Copies the record and the aspect and installs the kind's operations.
  void Set(const LensRecord& record, double aspect);

  // The undistorted point whose distortion is `in` (the inverse of `distort`), with the same
  // focal factor; the input unchanged for a lens without distortion. `valid`, when given, is
  // 0 where no inverse was found (the distortion folds over there).
  double* Undistort(double* out, const double* in, double focal, int32_t* valid) const;

  double aspect = 1;       // image width over height
  int32_t isAdvanced = 0;  // kind is not 1
  int32_t isIdentity = 1;  // no distortion: callers use the point unchanged
  int32_t isSimple = 0;    // classic kind with only a quadratic term (and a centre)
  LensDistortFn distort = nullptr;
};

// The classic kind's distortion: squared radius s = a²x² + ecc2·y'² in half image heights
// (divided by focal² with zooming distortion), radial factor 1 + k2·s + k3·s^1.5 + k4·s², and
// the zoom-dependent vertical squash y' = y / V. A pure quadratic lens reports a point beyond
// the turning point of its radial curve (k2 < 0 and factor below 2/3) as invalid.
double* ClassicDistort(const SolverLens& lens, double* out, const double* in, double focal,
                       int32_t* valid);

// The vertical squash factor V = ((fref - focal)·slope + focal) / fref.
double ClassicVertScale(double fref, double slope, double focal);

}  // namespace molt
