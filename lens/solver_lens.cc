#include "lens/solver_lens.h"

#include <cmath>

namespace molt {
namespace {

double* PassThrough(const SolverLens&, double* out, const double* in, double, int32_t* valid) {
  out[0] = in[0];
  out[1] = in[1];
  if (valid) *valid = 1;
  return out;
}

}  // namespace

double ClassicVertScale(double fref, double slope, double focal) {
  return ((fref - focal) * slope + focal) / fref;
}

double* ClassicDistort(const SolverLens& lens, double* out, const double* in, double focal,
                       int32_t* valid) {
  if (lens.isIdentity) return PassThrough(lens, out, in, focal, valid);
  const double a = lens.aspect, x = in[0];
  const double zoom_div = lens.zoom ? focal * focal : 1.0;
  if (lens.isSimple) {
    const double y = in[1];
    const double s = (a * a * x * x + y * y) / zoom_div;
    const double m = 1 + lens.k2 * s;
    out[0] = x * m + lens.cx;
    out[1] = y * m + lens.cy;
    if (valid) *valid = (lens.k2 < 0 && m < 2.0 / 3.0) ? 0 : 1;
    return out;
  }
  const double y = lens.slope != 1 ? in[1] / ClassicVertScale(lens.fref, lens.slope, focal) : in[1];
  const double s = (a * a * x * x + lens.ecc2 * y * y) / zoom_div;
  double m;
  if (s < 0) {
    // A negative eccentricity gives negative squared radii; the cubic term has no meaning there.
    m = 1 + lens.k2 * s + lens.k4 * s * s;
  } else {
    m = 1 + lens.k2 * s + lens.k3 * s * std::sqrt(s) + lens.k4 * s * s;
  }
  out[0] = x * m + lens.cx;
  out[1] = y * m + lens.cy;
  // Without the radial inverter's table the turning point is not known; a factor that no
  // longer pushes the point outward is where the curve has certainly turned.
  if (valid) *valid = m > 0 ? 1 : 0;
  return out;
}

SolverLens::SolverLens(const LensRecord& record, double aspect) { Set(record, aspect); }

void SolverLens::Set(const LensRecord& record, double aspect_in) {
  static_cast<LensRecord&>(*this) = record;
  aspect = aspect_in;
  isIdentity = HasDistortion() ? 0 : 1;
  isAdvanced = kind != LENSTYPE_PERSP;
  isSimple = kind == LENSTYPE_PERSP && k3 == 0 && k4 == 0 && ecc2 == 1 && slope == 1;
  distort = kind == LENSTYPE_PERSP ? ClassicDistort : PassThrough;
}

}  // namespace molt
