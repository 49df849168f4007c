// Rotation soft locks on a synthetic solve: which axes add terms, the residual a whole turn
// apart, and that the error form changes no matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "solver/bundle/bundle_state.h"
#include "solver/bundle/tests/synthetic_fixture.h"
#include "solver/partials/angle_partials.h"
#include "solver/partials/soft_locks.h"

namespace molt {
namespace {

using SoftLocksTest = SyntheticTest;

TEST_F(SoftLocksTest, RotationTermsByAxis) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  CrankObj& cam = c.Obj(0);
  const int32_t f = 9;
  ClearLocks(cam, true);
  // Tilt 0.1 off, pan hard-locked (no term), roll 0.05 off but a whole turn around.
  const Vector a = cam.angles[f];
  cam.rotateLock[f] = Vector{a.x + 0.1, a.y + 1, a.z + 0.05 - 2 * std::numbers::pi};
  cam.pathIsLocked[f] = 0x38;
  cam.pathZap[f] = 16;
  const double weight = 3;
  for (int k = 3; k < 6; ++k) cam.pathWeight[k][f] = weight;
  c.BuildBundleLayout();
  BundleState st(c);
  st.Allocate();
  const LayoutObject& lo = c.bundleProblem.objects[0];
  FrameBlockMatrices& b = st.blocks[lo.block[f]];
  const int32_t col = lo.offset[f];

  double errorSum = 0, weightSum = 0;
  SoftLockTerms(st, &errorSum, &weightSum);
  const double W = weight * weight;
  EXPECT_NEAR(errorSum, W * (0.1 * 0.1 + 0.05 * 0.05), 1e-12);
  EXPECT_EQ(weightSum, 2 * W);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.r(col + i), 0);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(b.U(col + i, col + j), 0);
  }

  SoftLockTerms(st, nullptr, nullptr);
  double d[3][3];
  ASSERT_TRUE(AngleStepPartials(a, cam.is_object, d));
  const double r[3] = {0.1, 0, 0.05};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.r(col + i), W * (d[0][i] * r[0] + d[2][i] * r[2]), 1e-9);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(b.U(col + i, col + j), W * (d[0][i] * d[0][j] + d[2][i] * d[2][j]), 1e-9);
    }
  }
}

}  // namespace
}  // namespace molt
