/*
 * Evaluates the classic lens distortion and its derivatives for one undistorted point at a time.
 * MakePartiaLens picks one of three variants from the lens record's values and the solved columns.
 * The constructor copies the record's terms, zoom flag and aspect into p, zoom, a and a2, while
 * Focal reads the lens's focal values when it is called. Each Partials writes the distorted point
 * first and returns early when value_only is set; otherwise it fills M, the frame field-of-view
 * derivative through FovColumns, and the solved lens columns through Put, which skips unsolved
 * ones.
 */
#include "solver/partials/partia_lens.h"

#include <cmath>

#include "solver/bundle_layout.h"
#include "solver/crank/crank_lens.h"

namespace molt {
namespace {

// A negative column marks an unsolved unknown, so the write is skipped and callers can pass any
// LensColumns entry without checking it.
void Put(const MatBlock& cols, int32_t c, double x, double y) {
  if (c < 0) return;
  cols(0, c) = x;
  cols(1, c) = y;
}

// The two field-of-view columns: the undistorted point scales with the factor (through M), and
// `direct` is what the distortion itself changes per unit of the factor.
void FovColumns(const PartiaLens& pl, const CrankLens& lens, int32_t frame, const double in[2],
                const double direct[2], int32_t fov_col, LensPartials& res,
                const MatBlock& cols) {
  // The factor is focal[frame] * focalScale. Since the undistorted point scales as in / F, its
  // term by the global scale is M in / B, and by the frame value is M in / ff; the direct term is
  // multiplied by the other factor. Example: focal 2 and scale 3 give F = 6, and mx/3 equals
  // (mx/6) * 2.
  const double B = lens.focalScale, ff = lens.focal[frame];
  const double mx = res.M[0][0] * in[0] + res.M[0][1] * in[1];
  const double my = res.M[1][0] * in[0] + res.M[1][1] * in[1];
  Put(cols, fov_col, mx / B + direct[0] * ff, my / B + direct[1] * ff);
  res.frame_fov[0] = mx / ff + direct[0] * B;
  res.frame_fov[1] = my / ff + direct[1] * B;
  (void)pl;
}

}  // namespace

LensColumns LensColumnsOf(const LayoutLens& l) {
  LensColumns c;
  c.fov = l.fov_offset;
  c.quadratic = l.classic_offset[kP0];
  c.cubic = l.classic_offset[kP1];
  c.quartic = l.classic_offset[kP2];
  c.centre = l.classic_offset[kP3P4];
  c.squash = l.classic_offset[kP5];
  c.slope = l.classic_offset[kP7];
  c.ref = l.classic_offset[kP6];
  return c;
}

// Copies the distortion terms and aspect, so p, zoom, a and a2 keep their values from
// construction.
PartiaLens::PartiaLens(const CrankLens& lens, const LensColumns& columns)
    : lens_(lens), col_(columns) {
  const LensRecord& r = lens.lens;
  p[0] = r.k2;
  p[1] = r.k3;
  p[2] = r.k4;
  p[3] = r.cx;
  p[4] = r.cy;
  p[5] = r.ecc2;
  p[6] = r.fref;
  p[7] = r.slope;
  zoom = r.zoom;
  a = lens.aspect;
  a2 = a * a;
}

double PartiaLens::Focal(int32_t frame) const { return lens_.focal[frame] * lens_.focalScale; }

std::unique_ptr<PartiaLens> MakePartiaLens(const CrankLens& lens, const LensColumns& c) {
  const LensRecord& r = lens.lens;
  // With ecc2 and slope at 1 and squash, slope and ref unsolved, the vertical ratio is 1 and the
  // radius is a2 x^2 + y^2, the same as QuadPartiaLens computes. If k2, cx and cy are also zero
  // and unsolved, the output equals the input.
  const bool shape_fixed = r.ecc2 == 1 && r.slope == 1 && c.squash < 0 && c.slope < 0 && c.ref < 0;
  const bool no_higher = r.k3 == 0 && r.k4 == 0 && c.cubic < 0 && c.quartic < 0;
  if (shape_fixed && no_higher) {
    const bool nothing = r.k2 == 0 && r.cx == 0 && r.cy == 0 && c.quadratic < 0 && c.centre < 0;
    if (nothing) return std::make_unique<NullPartiaLens>(lens, c);
    return std::make_unique<QuadPartiaLens>(lens, c);
  }
  return std::make_unique<MaxiPartiaLens>(lens, c);
}

void NullPartiaLens::Partials(int32_t frame, const double in[2], LensPartials& res,
                              const MatBlock& cols, bool value_only) const {
  res.out[0] = in[0];
  res.out[1] = in[1];
  if (value_only) return;
  res.M[0][0] = res.M[1][1] = 1;
  res.M[0][1] = res.M[1][0] = 0;
  const double direct[2] = {0, 0};
  FovColumns(*this, lens_, frame, in, direct, col_.fov, res, cols);
}

void QuadPartiaLens::Partials(int32_t frame, const double in[2], LensPartials& res,
                              const MatBlock& cols, bool value_only) const {
  const double x = in[0], y = in[1];
  const double F = Focal(frame);
  // With zoom set the radius is divided by F^2. Example: F = 2, x = 1, y = 0, a = 1 gives raw = 1
  // and r2 = 0.25.
  const double s = zoom ? 1 / (F * F) : 1.0;
  const double raw = a2 * x * x + y * y;
  const double r2 = raw * s;
  const double m = 1 + p[0] * r2;
  res.out[0] = x * m + p[3];
  res.out[1] = y * m + p[4];
  if (value_only) return;
  // The factor g is dm/dr2 times the 2 s of dr2/dx or dr2/dy. For example, d(x m)/dx = m + x * p0
  // * 2 a2 x s.
  const double g = 2 * p[0] * s;
  res.M[0][0] = m + x * x * a2 * g;
  res.M[0][1] = x * y * g;
  res.M[1][0] = y * x * a2 * g;
  res.M[1][1] = m + y * y * g;
  // With the radius in field-of-view units, the radius itself shrinks as the factor grows.
  const double dr2 = zoom ? raw * -2 / (F * F * F) : 0.0;
  const double direct[2] = {x * p[0] * dr2, y * p[0] * dr2};
  FovColumns(*this, lens_, frame, in, direct, col_.fov, res, cols);
  // The output moves by (x r2, y r2) per unit of p0, and by unit steps in x and y per unit of the
  // centre.
  Put(cols, col_.quadratic, x * r2, y * r2);
  if (col_.centre >= 0) {
    Put(cols, col_.centre, 1, 0);
    Put(cols, col_.centre + 1, 0, 1);
  }
}

void MaxiPartiaLens::Partials(int32_t frame, const double in[2], LensPartials& res,
                              const MatBlock& cols, bool value_only) const {
  const double x = in[0], y = in[1];
  const double F = Focal(frame);
  // The vertical ratio rho = p6 / G; G = 0 leaves the ratio's derivatives at zero.
  const double G = (p[6] - F) * p[7] + F;
  const double H = G != 0 ? 1 / (G * G) : 0.0;
  // Example: p6 = 4, p7 = 0.5, F = 2 gives G = (4 - 2) * 0.5 + 2 = 3, so rho = 4/3.
  const double rho = p[7] != 1 ? p[6] / G : 1.0;
  const double yp = rho * y;
  const double s = zoom ? 1 / (F * F) : 1.0;
  const double raw = a2 * x * x + p[5] * yp * yp;
  const double r2 = raw * s;
  double o = 0, t = 0;
  // A negative squared radius (negative eccentricity) has no cubic term, as in the lens model.
  if ((p[1] != 0 || col_.cubic >= 0) && r2 >= 0) {
    o = std::sqrt(r2);
    t = o * r2;
  }
  const double m = 1 + p[0] * r2 + p[1] * t + p[2] * r2 * r2;
  res.out[0] = x * m + p[3];
  res.out[1] = yp * m + p[4];
  if (value_only) return;
  const double h = p[0] + 1.5 * p[1] * o + 2 * p[2] * r2;  // dm / dr2
  // Derivatives of the output by x and by y' = rho y.
  const double dx0 = m + x * h * 2 * a2 * x * s, dx1 = yp * h * 2 * a2 * x * s;
  // These are the derivatives by y' = rho y. The y column of M is multiplied by rho through the
  // chain rule.
  const double dyp0 = x * h * 2 * p[5] * yp * s, dyp1 = m + yp * h * 2 * p[5] * yp * s;
  res.M[0][0] = dx0;
  res.M[1][0] = dx1;
  res.M[0][1] = dyp0 * rho;
  res.M[1][1] = dyp1 * rho;
  // What the factor changes directly: the ratio, and the normalised radius.
  const double drho_dF = -p[6] * (1 - p[7]) * H;
  // Only s depends on the factor, and ds/dF = -2/F^3.
  const double dr2_ds = zoom ? raw * -2 / (F * F * F) : 0.0;
  // The ratio path goes through y' (d out/dy' * y * drho/dF). The radius path uses d out/dr2 = (x
  // h, yp h).
  const double direct[2] = {dyp0 * y * drho_dF + x * h * dr2_ds,
                            dyp1 * y * drho_dF + yp * h * dr2_ds};
  FovColumns(*this, lens_, frame, in, direct, col_.fov, res, cols);
  Put(cols, col_.quadratic, x * r2, yp * r2);
  Put(cols, col_.cubic, x * t, yp * t);
  Put(cols, col_.quartic, x * r2 * r2, yp * r2 * r2);
  if (col_.centre >= 0) {
    Put(cols, col_.centre, 1, 0);
    Put(cols, col_.centre + 1, 0, 1);
  }
  // dr2/dp5 = yp^2 s, so h times that is dm/dp5, and it is spread over the two outputs by x and
  // yp.
  const double dsq = h * yp * yp * s;
  Put(cols, col_.squash, x * dsq, yp * dsq);
  if (col_.ref >= 0 || col_.slope >= 0) {
    // drho/dp6 = (G - p6 p7) / G^2 = (1 - p7) F / G^2, and drho/dp7 = (F - p6) p6 / G^2. Each
    // column is the y' derivative times y times one of these.
    const double k_ref = (1 - p[7]) * F * H;
    const double k_slope = (F - p[6]) * p[6] * H;
    Put(cols, col_.ref, dyp0 * y * k_ref, dyp1 * y * k_ref);
    Put(cols, col_.slope, dyp0 * y * k_slope, dyp1 * y * k_slope);
  }
}

}  // namespace molt
