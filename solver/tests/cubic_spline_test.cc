/*
 * Tests the spline routines: natural cubic splines that split into separate pieces at repeated
 * knots, evaluation of the value alone or with its slope, two- and three-component knots, linear
 * interpolation, the closed periodic spline, and the tridiagonal solvers. A setup call fills the
 * second derivatives y2 from the knots x and values y. Each evaluation then takes the same x, y
 * and y2 arrays with the same count. Failed setups are expected to zero y2, so later evaluations
 * still give finite numbers.
 */
#include "solver/cubic_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace molt {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(CubicSplineTest, StraightLinesAreReproducedWithTheirSlope) {
  // The spacing is uneven on purpose. A straight line has zero second derivative, so the natural
  // spline reproduces it exactly on any spacing.
  const double x[5] = {-1.0, 0.0, 0.5, 2.0, 4.0};
  double y[5], y2[5];
  for (int i = 0; i < 5; ++i) y[i] = 2 * x[i] + 1;
  ASSERT_TRUE(CubicSplineSetupPieces(x, y, 5, y2));
  for (double t : {-0.5, 0.25, 1.0, 3.9}) {
    EXPECT_NEAR(CubicSplineAt(x, y, y2, 5, t), 2 * t + 1, 1e-14);
    double v = 0, s = 0;
    EXPECT_EQ(CubicSplineAtSlope(x, y, y2, 5, t, &v, &s), 1);
    EXPECT_NEAR(v, 2 * t + 1, 1e-14);
    EXPECT_NEAR(s, 2.0, 1e-14);
  }
  // Outside, the value is clamped but the slope form continues along the end slope.
  EXPECT_EQ(CubicSplineAt(x, y, y2, 5, -3.0), y[0]);
  double v = 0, s = 0;
  // Below the first knot the call returns 2 and extends along slope 2, giving 2 * (-3) + 1 = -5.
  // Above the last knot it returns 3 and gives 2 * 5 + 1 = 11, with a null slope pointer accepted.
  EXPECT_EQ(CubicSplineAtSlope(x, y, y2, 5, -3.0, &v, &s), 2);
  EXPECT_NEAR(v, -5.0, 1e-14);
  EXPECT_EQ(CubicSplineAtSlope(x, y, y2, 5, 5.0, &v, nullptr), 3);
  EXPECT_NEAR(v, 11.0, 1e-14);

  // Two- and three-valued knots: each component on its own line.
  Point py[5], py2[5];
  Vector vy[5], vy2[5];
  for (int i = 0; i < 5; ++i) {
    py[i] = {x[i], -x[i]};
    vy[i] = {1.0, x[i], 3 * x[i]};
  }
  // These y2 are set by hand rather than by setup. All zero makes each interval linear, which
  // these lines follow exactly.
  for (int i = 0; i < 5; ++i) py2[i] = {0, 0}, vy2[i] = {0, 0, 0};
  Point p;
  EXPECT_EQ(&CubicSplineAt2(p, x, py, py2, 5, 1.5), &p);
  EXPECT_NEAR(p.x, 1.5, 1e-14);
  EXPECT_NEAR(p.y, -1.5, 1e-14);
  Vector q;
  CubicSplineAt3(q, x, vy, vy2, 5, 3.0);
  EXPECT_NEAR(q.z, 9.0, 1e-14);
  // A count of zero is expected to give zero components.
  CubicSplineAt3(q, x, vy, vy2, 0, 3.0);
  EXPECT_EQ(q.x, 0.0);
}

TEST(CubicSplineTest, KnownSplineValueAndSlope) {
  // Through (0, 0), (1, 1), (2, 0): y2 = (0, -3, 0); on [0, 1] the spline is
  // 1.5 t - 0.5 t^3, with slope 1.5 - 1.5 t^2.
  const double x[3] = {0, 1, 2}, y[3] = {0, 1, 0};
  double y2[3];
  ASSERT_TRUE(CubicSplineSetupPieces(x, y, 3, y2));
  for (double t : {0.1, 0.5, 0.9}) {
    double v = 0, s = 0;
    // At t = 0.5 the value is 0.75 - 0.0625 = 0.6875 and the slope is 1.5 - 0.375 = 1.125.
    EXPECT_EQ(CubicSplineAtSlope(x, y, y2, 3, t, &v, &s), 1);
    EXPECT_NEAR(v, 1.5 * t - 0.5 * t * t * t, 1e-14);
    EXPECT_NEAR(s, 1.5 - 1.5 * t * t, 1e-14);
    EXPECT_NEAR(CubicSplineAt(x, y, y2, 3, t), v, 1e-15);
  }
  EXPECT_EQ(CubicSplineAt(x, y, y2, 3, 1.0), 1.0);  // an interior knot exactly
  double v = 7, s = 7;
  // With no knots the call returns -1 and leaves both outputs as they were. With one knot it
  // returns 0.
  EXPECT_EQ(CubicSplineAtSlope(x, y, y2, 0, 0.5, &v, &s), -1);
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(CubicSplineAtSlope(x, y, y2, 1, 0.5, &v, &s), 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(s, 0.0);
  // Midway between (1, 1) and (2, 0) the line gives 0.5.
  EXPECT_EQ(LinearInterpAt(x, y, 3, 1.5), 0.5);
  EXPECT_EQ(LinearInterpAt(x, y, 0, 1.5), 0.0);
  EXPECT_EQ(LinearInterpAt(x, y, 3, 9.0), 0.0);
}

TEST(CubicSplineTest, RepeatedKnotsCutTheCurve) {
  // Pieces 0..2 and 2..4: each natural, with zero second derivatives at its ends.
  const double x[6] = {0, 1, 2, 2, 3, 4}, y[6] = {0, 1, 0, 5, 7, 5};
  double y2[6];
  ASSERT_TRUE(CubicSplineSetupPieces(x, y, 6, y2));
  EXPECT_EQ(y2[0], 0.0);
  // The second piece has unit spacing and values 5, 7, 5. Its middle equation 4 y2 = 6 (5 - 14 +
  // 5) gives -6, and likewise the first piece gives 4 y2 = 6 (0 - 2 + 0), so -3.
  EXPECT_DOUBLE_EQ(y2[1], -3.0);
  EXPECT_EQ(y2[2], 0.0);
  EXPECT_EQ(y2[3], 0.0);
  EXPECT_DOUBLE_EQ(y2[4], -6.0);
  EXPECT_EQ(y2[5], 0.0);
  EXPECT_EQ(CubicSplineAt(x, y, y2, 6, 2.0), 5.0);  // the jump takes the later piece
  // Just before the repeated knot, the first piece runs towards its own end value 0.
  EXPECT_NEAR(CubicSplineAt(x, y, y2, 6, 1.999999), 0.0, 1e-5);

  // A single-knot piece at the end is flat: no division by its zero width.
  const double xe[4] = {0, 1, 2, 2}, ye[4] = {0, 1, 2, 9};
  double ye2[4], v = 0, s = 0;
  ASSERT_TRUE(CubicSplineSetupPieces(xe, ye, 4, ye2));
  // Past the last knot the call returns 3. The one-knot piece at x = 2 holds its value 9 with
  // slope 0.
  EXPECT_EQ(CubicSplineAtSlope(xe, ye, ye2, 4, 3.0, &v, &s), 3);
  EXPECT_EQ(v, 9.0);
  EXPECT_EQ(s, 0.0);
}

TEST(CubicSplineTest, EqualFirstKnotsAreRefused) {
  const double x[4] = {1, 1, 2, 3}, y[4] = {0, 4, 1, 2};
  double y2[4] = {7, 7, 7, 7};
  // The zero-width first interval makes setup fail. The 7s placed beforehand show that y2 is
  // overwritten with zeros.
  EXPECT_FALSE(CubicSplineSetupPieces(x, y, 4, y2));
  for (double d : y2) EXPECT_EQ(d, 0.0);
  for (double t : {0.0, 1.0, 1.5, 2.5, 4.0}) {
    EXPECT_TRUE(std::isfinite(CubicSplineAt(x, y, y2, 4, t))) << t;
    double v = 0, s = 0;
    CubicSplineAtSlope(x, y, y2, 4, t, &v, &s);
    EXPECT_TRUE(std::isfinite(v) && std::isfinite(s)) << t;
  }
  EXPECT_FALSE(CubicSplineSetupPieces(x, y, 2, y2));
}

// The closed spline of cos over one period: y2 = -cos at the knots, nearly, and the curve
// runs on across the period.
TEST(CubicSplineTest, PeriodicSplineWrapsAround) {
  // x holds n + 1 knots, the last ending the period, while y and y2 hold only n values.
  const int n = 32;
  std::vector<double> x(n + 1), y(n), y2(n);
  for (int i = 0; i <= n; ++i) x[i] = 2 * kPi * i / n;
  for (int i = 0; i < n; ++i) y[i] = std::cos(x[i]);
  ASSERT_TRUE(PeriodicSplineSetup(x.data(), y.data(), n, y2.data()));
  // The second derivative of cos is -cos, matched only to the spline's accuracy.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(y2[i], -y[i], 1e-2);
  const double period = x[n];
  for (double t : {0.3, 1.0, 4.0, 6.0}) {
    EXPECT_NEAR(PeriodicSplineAt(x.data(), y.data(), y2.data(), n, t), std::cos(t), 1e-4);
  }
  EXPECT_EQ(PeriodicSplineAt(x.data(), y.data(), y2.data(), n, period), y[0]);
  // -period / 4 and 3 period / 4 are the same point of the period.
  EXPECT_NEAR(PeriodicSplineAt(x.data(), y.data(), y2.data(), n, -period / 4),
              PeriodicSplineAt(x.data(), y.data(), y2.data(), n, 3 * period / 4), 1e-15);
  // Huge and infinite positions end at once.
  EXPECT_TRUE(std::isfinite(PeriodicSplineAt(x.data(), y.data(), y2.data(), n, 1e300)));
  EXPECT_TRUE(std::isnan(PeriodicSplineAt(x.data(), y.data(), y2.data(), n, INFINITY)));
  // Two values, and one.
  const double x2[3] = {0, 1, 2}, yy[2] = {1, 3};
  double d2[2];
  ASSERT_TRUE(PeriodicSplineSetup(x2, yy, 2, d2));
  // With unit spacing, 4 y2[0] + 2 y2[1] = 6 (3 - 2 + 3) = 24 and 2 y2[0] + 4 y2[1] = -24, which
  // gives 12 and -12.
  EXPECT_DOUBLE_EQ(d2[0], 12.0);
  EXPECT_DOUBLE_EQ(d2[1], -12.0);
  ASSERT_TRUE(PeriodicSplineSetup(x2, yy, 1, d2));
  EXPECT_EQ(d2[0], 0.0);
  EXPECT_EQ(PeriodicSplineAt(x2, yy, d2, 1, 5.0), 1.0);
}

TEST(CubicSplineTest, DegeneratePeriodicKnotsReportFailure) {
  const double y[3] = {1, 2, 3};
  double y2[3] = {7, 7, 7};
  // The first knots are equal, the last knots are equal, and the knots are out of order; each is
  // refused.
  for (const std::vector<double>& x :
       {std::vector<double>{0, 0, 1, 2}, {0, 1, 2, 2}, {0, 2, 1, 3}}) {
    EXPECT_FALSE(PeriodicSplineSetup(x.data(), y, 3, y2));
    for (double d : y2) EXPECT_EQ(d, 0.0);
  }
}

TEST(CubicSplineTest, TridiagonalSolvers) {
  // [2 1 0; 1 2 1; 0 1 2] u = (4, 8, 8): u = (1, 2, 3).
  const double a[3] = {0, 1, 1}, b[3] = {2, 2, 2}, c[3] = {1, 1, 0}, r[3] = {4, 8, 8};
  double u[3];
  // The call returns 1 on success. a[0] and c[2] lie outside the matrix.
  ASSERT_EQ(SolveTridiagonal(a, b, c, r, u, 3), 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(u[i], i + 1.0, 1e-15);
  const double zero[3] = {0, 2, 2};
  EXPECT_EQ(SolveTridiagonal(a, zero, c, r, u, 3), 0);
  const double singular[3] = {2, 0.5, 2};  // second pivot 0.5 - 1 * 0.5 = 0
  EXPECT_EQ(SolveTridiagonal(a, singular, c, r, u, 3), 0);
  // A size of zero also reports failure.
  EXPECT_EQ(SolveTridiagonal(a, b, c, r, u, 0), 0);

  // With corners: [4 1 1; 1 4 1; 1 1 4] u = (6, 6, 6): u = (1, 1, 1).
  const double ca[3] = {1, 1, 1}, cb[3] = {4, 4, 4}, cc[3] = {1, 1, 1}, cr[3] = {6, 6, 6};
  // Here ca[0] and cc[2] supply the two corner entries.
  ASSERT_TRUE(SolveCyclicTridiagonal(ca, cb, cc, cr, u, 3));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(u[i], 1.0, 1e-15);
  // [1 1 1; 1 1 1; 1 1 1] is singular.
  const double ones[3] = {1, 1, 1};
  EXPECT_FALSE(SolveCyclicTridiagonal(ones, ones, ones, cr, u, 3));
  EXPECT_FALSE(SolveCyclicTridiagonal(ca, cb, cc, cr, u, 1));
}

}  // namespace
}  // namespace molt
