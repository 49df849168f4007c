// Undistortion by inverting the lens's distortion numerically: starting from the distorted
// point, each step moves the estimate by the distortion's error there. For the smooth radial
// distortions of real lenses this converges in a few steps; the full evaluator's inverse tables
// take its place.
#include <cmath>

#include "lens/solver_lens.h"

namespace molt {
namespace {

constexpr int kMaxSteps = 100;
constexpr double kTolerance = 1e-13;

}  // namespace

double* SolverLens::Undistort(double* out, const double* in, double focal, int32_t* valid) const {
  out[0] = in[0];
  out[1] = in[1];
  if (valid) *valid = 1;
  if (isIdentity || !distort) return out;
  double x[2] = {in[0], in[1]};
  for (int step = 0; step < kMaxSteps; ++step) {
    double d[2];
    int32_t ok = 1;
    distort(*this, d, x, focal, &ok);
    const double ex = d[0] - in[0], ey = d[1] - in[1];
    if (!std::isfinite(ex) || !std::isfinite(ey)) break;
    x[0] -= ex;
    x[1] -= ey;
    if (std::fabs(ex) + std::fabs(ey) < kTolerance) {
      out[0] = x[0];
      out[1] = x[1];
      if (valid) *valid = ok;
      return out;
    }
  }
  if (valid) *valid = 0;  // no inverse found: the input stands
  return out;
}

}  // namespace molt
