/*
 * Checks AxisConvention's conversions between internal and external coordinates in the three axis
 * modes, GetAxisModeTransforms with a mode taken from the scene and with an invalid mode, and
 * round trips of angles, including the fixed turn a camera gets at zero angles. checks.Take() is
 * expected empty after the valid call and to hold one entry after the invalid one.
 */
#include "solver/axis_convention.h"

#include <gtest/gtest.h>

#include "scene/tests/check_capture.h"

namespace molt {
namespace {

void ExpectNear(const Vector& a, const Vector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(AxisConventionTest, PositionsInEveryAxisMode) {
  const Vector internal{1, 2, 3};
  // The internal point (1, 2, 3) as each mode writes it: mode 1 gives (x, z, -y), mode 2 gives (x,
  // z, y).
  const Vector external[3] = {{1, 2, 3}, {1, 3, -2}, {1, 3, 2}};
  for (int mode = 0; mode < 3; ++mode) {
    AxisConvention axes(nullptr, 0, mode);
    Transform x = Transform::Identity();
    x.t[0] = internal.x;
    x.t[1] = internal.y;
    x.t[2] = internal.z;
    Vector out;
    axes.ToExternal(x, &out, nullptr);
    ExpectNear(out, external[mode]);
    Transform back = Transform::Identity();
    axes.ToInternal(back, &external[mode], nullptr);
    ExpectNear(back.Translation(), internal);
  }
}

TEST(AxisConventionTest, SceneModeAndBadModes) {
  CheckCapture checks;
  SceneStore scene;
  scene.SuppressUndo();
  scene.NewNodeTab(SCENE);
  const int32_t one = 1;
  scene.Set(DT_INT, &one, 4, SCENE, 4);
  Transform to, from;
  // With -1 as mode the call returns 1, the int just stored in the scene, and to and from hold 1
  // and -1 at [1][2].
  EXPECT_EQ(GetAxisModeTransforms(&scene, &to, &from, -1), 1);
  EXPECT_EQ(to.m[1][2], 1);
  EXPECT_EQ(from.m[1][2], -1);
  EXPECT_TRUE(checks.Take().empty());
  Transform untouched = Transform::Identity();
  untouched.t[0] = 5;
  // With no scene and mode 7 the call returns 7, leaves the transform as it was and reports one
  // check.
  EXPECT_EQ(GetAxisModeTransforms(nullptr, &untouched, nullptr, 7), 7);
  EXPECT_EQ(untouched.t[0], 5);
  EXPECT_EQ(checks.Take().size(), 1u);
  scene.EndUndoSuppress();
}

TEST(AxisConventionTest, AnglesRoundTripAndTheCameraTurn) {
  AxisConvention object(nullptr, 0, 0);
  const double angles[3] = {0.1, 0.2, 0.3};
  Transform x = Transform::Identity();
  object.ToInternal(x, nullptr, angles);
  double back[3];
  object.ToExternal(x, nullptr, back);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], angles[i], 1e-12);

  AxisConvention camera(nullptr, 1, 0);
  const double zero[3] = {0, 0, 0};
  Transform c = Transform::Identity();
  c.t[1] = 7;  // the translation survives
  camera.ToInternal(c, nullptr, zero);
  // The rows expected for a camera at zero angles: y and z exchanged, with one sign flipped.
  const double rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.m[r][k], rows[r][k], 1e-15);
  EXPECT_EQ(c.t[1], 7);
  const double turn[3] = {0.4, -0.3, 1.2};
  camera.ToInternal(c, nullptr, turn);
  camera.ToExternal(c, nullptr, back);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], turn[i], 1e-12);
}

}  // namespace
}  // namespace molt
