/*
 * Tests the solver lens as a pair of maps: undistort must invert distort for every classic shape,
 * must stop at the turning point of a negative quadratic instead of running away, and the default
 * lens and the advanced kinds must act as the identity, derivatives included.
 */
#include "lens/solver_lens.h"

#include <gtest/gtest.h>

#include <cmath>

namespace molt {
namespace {

// Undistorting a distorted point gives the point back, for each shape of the classic model.
TEST(SolverLensTest, ClassicUndistortInvertsDistort) {
  struct Case {
    const char* name;
    double k2, k3, k4, cx, cy, ecc2, slope;
    int32_t zoom;
    double aspect, focal;
  };
  const Case cases[] = {
      {"quadratic", -0.08, 0, 0, 0, 0, 1, 1, 0, 1.5, 1.7},
      {"quadratic with centre", 0.05, 0, 0, 0.02, -0.01, 1, 1, 0, 1.78, 1.7},
      {"quadratic zooming", -0.2, 0, 0, 0, 0, 1, 1, 1, 1.5, 2.0},
      {"cubic and quartic", -0.05, 0.02, 0.01, 0, 0, 1, 1, 0, 1.33, 1.7},
      {"eccentricity", 0.04, 0, 0.01, 0.01, 0.01, 1.2, 1, 0, 1.5, 1.7},
      {"negative eccentricity", 0.04, 0.3, 0.01, 0, 0, -0.5, 1, 0, 1.5, 1.7},
      {"squash", -0.03, 0, 0, 0, 0, 1, 1.4, 0, 1.78, 1.2},
  };
  // Points of both signs and on each axis; each must distort validly in every case, as the
  // assertion below requires.
  const double points[][2] = {{0.3, -0.2}, {-0.5, 0.45}, {0.05, 0.6}, {0.4, 0}, {0, -0.3}};
  for (const Case& c : cases) {
    LensRecord r;
    r.k2 = c.k2;
    r.k3 = c.k3;
    r.k4 = c.k4;
    r.cx = c.cx;
    r.cy = c.cy;
    r.ecc2 = c.ecc2;
    r.slope = c.slope;
    r.zoom = c.zoom;
    SolverLens lens(r, c.aspect);
    ASSERT_FALSE(lens.isIdentity) << c.name;
    for (const auto& p : points) {
      double d[2], u[2];
      int32_t valid = 0;
      lens.distort(lens, d, p, c.focal, &valid);
      ASSERT_EQ(valid, 1) << c.name;
      lens.undistort(lens, u, d, c.focal, &valid);
      EXPECT_EQ(valid, 1) << c.name;
      EXPECT_NEAR(u[0], p[0], 1e-9) << c.name;
      EXPECT_NEAR(u[1], p[1], 1e-9) << c.name;
    }
  }
}

// Beyond the peak of a negative quadratic lens's distorted radius no point distorts there; the
// undistortion answers with the turning-point radius instead of running away.
TEST(SolverLensTest, UndistortBeyondTheTurningPointStopsThere) {
  LensRecord r;
  r.k2 = -0.5;
  SolverLens quadratic(r, 1.0);
  const double far[2] = {0.9, 0};
  double u[2];
  int32_t valid = 0;
  quadratic.undistort(quadratic, u, far, 1.0, &valid);
  EXPECT_EQ(valid, 1);
  // The derivative of r − 0.5 r³ is zero at r² = 1/1.5 ≈ 0.667, where the distorted radius peaks
  // at about 0.544; 0.9 lies beyond that peak.
  EXPECT_NEAR(u[0], std::sqrt(1.0 / 1.5), 1e-12);
  EXPECT_EQ(u[1], 0);

  r.k4 = 1e-9;  // no longer the quadratic short path, same curve in effect
  SolverLens general(r, 1.0);
  general.undistort(general, u, far, 1.0, &valid);
  // The general path is held only to 1e-6 against the closed-form radius.
  EXPECT_NEAR(u[0], std::sqrt(1.0 / 1.5), 1e-6);
}

TEST(SolverLensTest, DefaultLensAndAdvancedKindsAreTheIdentity) {
  SolverLens lens;
  lens.SetDefault(1.5);
  EXPECT_EQ(lens.kind, 1);
  EXPECT_TRUE(lens.isIdentity);
  EXPECT_EQ(lens.aspect, 1.5);
  EXPECT_DOUBLE_EQ(lens.fref, 1.0 / std::tan(M_PI / 6));

  LensRecord r;
  r.kind = LENSTYPE_RADIAL4;
  r.params[0] = 0.1;
  SolverLens radial(r, 1.5);
  EXPECT_FALSE(radial.isIdentity);
  EXPECT_TRUE(radial.isAdvanced);
  const double in[2] = {0.25, -0.5};
  // jac takes the 2×2 Jacobian; params has room for two derivative values for each of 8
  // parameters.
  double out[2], jac[4], params[2 * 8];
  radial.distortDeriv(radial, 0, in, out, 1.7, jac, params, 8);
  EXPECT_EQ(out[0], 0.25);
  EXPECT_EQ(out[1], -0.5);
  EXPECT_EQ(jac[0], 1);
  EXPECT_EQ(jac[1], 0);
  EXPECT_EQ(jac[2], 0);
  EXPECT_EQ(jac[3], 1);
  // The solver lens leaves this advanced kind unchanged, so every parameter derivative is zero
  // too.
  for (double v : params) EXPECT_EQ(v, 0);
  radial.undistort(radial, out, in, 1.7, nullptr);
  EXPECT_EQ(out[0], 0.25);
}

}  // namespace
}  // namespace molt
