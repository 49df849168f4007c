/*
 * Tests the lens record's defaults and its distortion test, and the solver lens built from a
 * record: the classic quadratic term and the point where it stops being valid, focal-relative
 * zooming, and the vertical squash. Advanced kinds are checked at their per-kind defaults, and a
 * kind outside the table must report once and act as the identity.
 */
#include "lens/lens_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lens/solver_lens.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

// A record of an advanced kind with every parameter at that kind's default, from which single
// parameters are then moved.
LensRecord Advanced(int32_t kind) {
  LensRecord r;
  r.kind = kind;
  for (int i = 0; i < LensParamCount(kind); ++i) r.params[i] = LensParamDefault(kind, i);
  return r;
}

TEST(LensRecordTest, DefaultsAreTheClassicLensWithoutDistortion) {
  LensRecord r;
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.ecc2, 1);
  // 1 / tan(30°) = √3 ≈ 1.732, the reference value fref.
  EXPECT_DOUBLE_EQ(r.fref, 1.0 / std::tan(M_PI / 6));
  EXPECT_FALSE(r.HasDistortion());
  r.ecc2 = 9;  // eccentricity 3 alone moves nothing
  EXPECT_FALSE(r.HasDistortion());
  r.cy = 0.01;
  EXPECT_TRUE(r.HasDistortion());
  r.cy = 0;
  r.slope = 1.1;
  EXPECT_TRUE(r.HasDistortion());
}

TEST(LensRecordTest, EveryAdvancedKindIsTheIdentityAtItsDefaultsExceptFisheyes) {
  for (int32_t kind = 2; kind <= 12; ++kind) {
    SCOPED_TRACE(kind);
    LensRecord r = Advanced(kind);
    EXPECT_EQ(r.HasDistortion(), kind >= 9);
    if (kind >= 9) continue;
    // Each parameter moved off its default makes a distortion, a NaN too.
    for (int i = 0; i < LensParamCount(kind); ++i) {
      LensRecord moved = r;
      moved.params[i] += 0.5;
      EXPECT_TRUE(moved.HasDistortion()) << i;
      moved.params[i] = std::numeric_limits<double>::quiet_NaN();
      EXPECT_TRUE(moved.HasDistortion()) << i;
    }
  }
}

TEST(LensRecordTest, AKindOutsideTheTableIsReported) {
  CheckCapture checks;
  LensRecord r;
  r.kind = 13;
  EXPECT_FALSE(r.HasDistortion());
  EXPECT_EQ(checks.Take(), std::vector<std::string>{"0|solverlens"});
  SolverLens lens(r, 1.5);  // behaves as the identity
  // Building the solver lens from the same record may add checks of its own; they are dropped here
  // so they do not reach later assertions.
  checks.Take();
  double in[2] = {0.3, -0.2}, out[2];
  int32_t valid = 0;
  lens.distort(lens, out, in, 1.0, &valid);
  EXPECT_EQ(out[0], 0.3);
  EXPECT_EQ(out[1], -0.2);
  EXPECT_EQ(valid, 1);
}

TEST(SolverLensTest, ClassicQuadraticDistortionAndItsTurningPoint) {
  LensRecord r;
  r.k2 = -0.3;
  SolverLens lens(r, 1.5);
  EXPECT_TRUE(lens.isSimple);
  EXPECT_FALSE(lens.isIdentity);
  double out[2];
  int32_t valid = 1;
  const double far[2] = {1, 1};
  // With aspect 1.5 the x term counts 1.5², so s = 2.25 + 1 = 3.25, past s = 1/(3·0.3) ≈ 1.11
  // where the distorted radius peaks, so valid drops to 0.
  lens.distort(lens, out, far, 1.0, &valid);  // s = 3.25, m = 0.025
  EXPECT_EQ(valid, 0);
  const double near[2] = {0.2, 0};
  lens.distort(lens, out, near, 1.0, &valid);  // s = 0.09, m = 0.973
  EXPECT_EQ(valid, 1);
  // Scaled by m: 0.2 × 0.973 = 0.1946.
  EXPECT_NEAR(out[0], 0.1946, 1e-12);
  EXPECT_EQ(out[1], 0);
}

TEST(SolverLensTest, ZoomingDistortionIsRelativeToTheFocalLength) {
  LensRecord r;
  r.k2 = 0.1;
  r.zoom = 1;
  SolverLens lens(r, 1.0);
  const double in[2] = {0.5, 0};
  double at1[2], at2[2];
  lens.distort(lens, at1, in, 1.0, nullptr);
  lens.distort(lens, at2, in, 2.0, nullptr);
  EXPECT_DOUBLE_EQ(at1[0], 0.5 * (1 + 0.1 * 0.25));
  // At focal 2 the k2 term is divided by 2² = 4, so the same point distorts less.
  EXPECT_DOUBLE_EQ(at2[0], 0.5 * (1 + 0.1 * 0.25 / 4));
}

TEST(SolverLensTest, SquashDividesTheHeightByTheVerticalScale) {
  LensRecord r;
  r.slope = 2;
  SolverLens lens(r, 1.0);
  // A slope other than 1 takes the solver off its simple path.
  EXPECT_FALSE(lens.isSimple);
  const double in[2] = {0, 0.4};
  double out[2];
  // At the reference field of view the squash is 1.
  lens.distort(lens, out, in, r.fref, nullptr);
  EXPECT_DOUBLE_EQ(out[1], 0.4);
  const double focal = 1.0;
  lens.distort(lens, out, in, focal, nullptr);
  EXPECT_DOUBLE_EQ(out[1], 0.4 / ClassicVertScale(r.fref, 2, focal));
}

}  // namespace
}  // namespace molt
