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

// The advanced kinds' first form: the identity, with identity point derivatives and no
// dependence on the parameters.
void PassThroughDeriv(const SolverLens& lens, int32_t, const double* in, double* out, double,
                      double* point_jacobian, double* param_jacobian, int32_t param_stride) {
  out[0] = in[0];
  out[1] = in[1];
  point_jacobian[0] = 1;
  point_jacobian[1] = 0;
  point_jacobian[2] = 0;
  point_jacobian[3] = 1;
  if (!param_jacobian) return;
  const uint32_t kind = static_cast<uint32_t>(lens.kind);
  const int32_t count = IsLensKind(kind) ? LensParamCount(kind) : 0;
  for (int32_t i = 0; i < count; ++i) {
    param_jacobian[i] = 0;
    param_jacobian[param_stride + i] = 0;
  }
}

// The classic kind has no derivative operation: the solver differentiates it itself.
void NoDeriv(const SolverLens&, int32_t, const double*, double*, double, double*, double*,
             int32_t) {}

// The radial curve of the classic kind in the undistorted radius rho (square root of the
// squared radius's magnitude): G(rho) = rho * m(±rho²), where a negative squared radius (a
// negative eccentricity) leaves the cubic term out.
struct RadialCurve {
  double k2, k3, k4;
  bool negative;

  double G(double rho) const {
    const double t = rho * rho;
    if (negative) return rho * (1 - k2 * t + k4 * t * t);
    return rho * (1 + k2 * t + k3 * t * rho + k4 * t * t);
  }
  double Slope(double rho) const {
    const double t = rho * rho;
    if (negative) return 1 - 3 * k2 * t + 5 * k4 * t * t;
    return 1 + 3 * k2 * t + 4 * k3 * t * rho + 5 * k4 * t * t;
  }
  // The first radius beyond which the curve no longer rises, between 0 (slope 1) and hi
  // (slope not positive), by bisection.
  double TurningRadius(double hi) const {
    double lo = 0;
    for (int i = 0; i < 60; ++i) {
      const double mid = 0.5 * (lo + hi);
      if (Slope(mid) > 0) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // The undistorted radius whose distorted radius is rd: Newton from rd; a target beyond the
  // curve's peak gives the turning radius.
  double Invert(double rd) const {
    double rho = rd;
    for (int it = 0; it < 50; ++it) {
      const double slope = Slope(rho);
      if (!(slope > 0)) {
        const double turn = TurningRadius(rho);
        if (G(turn) <= rd) return turn;
        rho = 0.5 * turn;  // the root lies below the turning point
        continue;
      }
      const double step = (G(rho) - rd) / slope;
      rho -= step;
      if (rho < 0) rho = 0;
      if (std::fabs(step) <= 1e-14 * (1 + rho)) break;
    }
    return rho;
  }
};

}  // namespace

void QuadraticUndistort(const double* d, double k, double a, double* p) {
  const double r = std::sqrt(a * a * d[0] * d[0] + d[1] * d[1]);
  if (k == 0 || r == 0) {
    p[0] = d[0];
    p[1] = d[1];
    return;
  }
  double scale;
  if (k < 0 && r >= 0.99 * (2.0 / 3.0) * std::sqrt(-1.0 / (3.0 * k))) {
    // At or beyond the peak of the distorted radius: the turning-point radius.
    scale = std::sqrt(-1.0 / (3.0 * k)) / r;
  } else {
    double rho = r;
    for (int it = 0; it < 20; ++it) {
      const double f = r - rho * (1 + k * rho * rho);
      if (std::fabs(f) < 1e-10) break;
      rho += f / (1 + 3 * k * rho * rho);
    }
    scale = rho / r;
  }
  p[0] = d[0] * scale;
  p[1] = d[1] * scale;
}

double* ClassicUndistort(const SolverLens& lens, double* out, const double* in, double focal,
                         int32_t* valid) {
  if (valid) *valid = 1;
  if (lens.isIdentity) return PassThrough(lens, out, in, focal, nullptr);
  const double d[2] = {in[0] - lens.cx, in[1] - lens.cy};
  const double zoom_div = lens.zoom ? focal * focal : 1.0;
  if (lens.isSimple) {
    QuadraticUndistort(d, lens.k2 / zoom_div, lens.aspect, out);
    return out;
  }
  const double a = lens.aspect;
  const double s = (a * a * d[0] * d[0] + lens.ecc2 * d[1] * d[1]) / zoom_div;
  if (s == 0) {
    out[0] = d[0];
    out[1] = d[1];
    return out;
  }
  const RadialCurve curve{lens.k2, lens.k3, lens.k4, s < 0};
  const double rd = std::sqrt(std::fabs(s));
  const double r = curve.Invert(rd) / rd;
  const double v = lens.slope != 1 ? ClassicVertScale(lens.fref, lens.slope, focal) : 1.0;
  out[0] = d[0] * r;
  out[1] = d[1] * r * v;
  return out;
}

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

void SolverLens::SetDefault(double aspect_in) {
  static_cast<LensRecord&>(*this) = LensRecord();
  aspect = aspect_in;
  isAdvanced = 0;
  isIdentity = 1;
  isSimple = 0;
  // Nothing installed yet: a caller that evaluates anyway gets the identity, which is what
  // the default lens is.
  distort = undistort = PassThrough;
  distortDeriv = PassThroughDeriv;
}

void SolverLens::Set(const LensRecord& record, double aspect_in) {
  static_cast<LensRecord&>(*this) = record;
  aspect = aspect_in;
  isIdentity = HasDistortion() ? 0 : 1;
  isAdvanced = kind != LENSTYPE_PERSP;
  isSimple = kind == LENSTYPE_PERSP && k3 == 0 && k4 == 0 && ecc2 == 1 && slope == 1;
  // A kind outside 1 to 12 (reported by HasDistortion) installs nothing and stays the
  // identity.
  distort = undistort = PassThrough;
  distortDeriv = PassThroughDeriv;
  InstallKindCallbacks();
}

void SolverLens::InstallKindCallbacks() {
  if (!IsLensKind(static_cast<uint32_t>(kind))) return;
  if (kind == LENSTYPE_PERSP) {
    distort = ClassicDistort;
    undistort = ClassicUndistort;
    distortDeriv = NoDeriv;
  } else {
    distort = PassThrough;
    undistort = PassThrough;
    distortDeriv = PassThroughDeriv;
  }
}

}  // namespace molt
