#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/random.h"
#include "solver/crank/crank.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;

void ExpectRows(const Matrix& m, const double rows[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m(r, c), rows[r][c], 1e-15) << r << "," << c;
}

TEST(SolverAnglesTest, ZeroAngles) {
  Matrix m(3, 3);
  SetRotFromAngles(m, Vector{0, 0, 0}, 0);
  const double turn[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  ExpectRows(m, turn);
  SetRotFromAngles(m, Vector{0, 0, 0}, OBJ_IN_WLD);
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ExpectRows(m, identity);
}

// Angles to rotation and back, for cameras and objects, away from the gimbal case.
TEST(SolverAnglesTest, RoundTrips) {
  CombinedRandom random(11);
  auto uniform = [&](double half) { return (2.0 * random.Next() / 2147483648.0 - 1.0) * half; };
  for (int32_t flag : {0, OBJ_IN_CAM, OBJ_IN_WLD}) {
    for (int n = 0; n < 200; ++n) {
      const Vector a{uniform(1.5), uniform(3.1), uniform(3.1)};
      Matrix m(3, 3);
      SetRotFromAngles(m, a, flag);
      Vector back;
      SetAnglesFromRot(back, m, flag);
      EXPECT_NEAR(back.x, a.x, 1e-9) << flag;
      EXPECT_NEAR(back.y, a.y, 1e-9) << flag;
      EXPECT_NEAR(back.z, a.z, 1e-9) << flag;
    }
  }
}

// An object rotation with m01 = m11 = 0 is the gimbal case: the third angle is 0 and the first
// +-90 degrees by the sign of m21.
TEST(SolverAnglesTest, ObjectGimbalCase) {
  for (double sign : {1.0, -1.0}) {
    Matrix m(3, 3);
    SetRotFromAngles(m, Vector{sign * kPi / 2, 0.4, 0.7}, OBJ_IN_WLD);
    m(0, 1) = m(1, 1) = 0;  // exactly, as the case is decided on
    Vector a;
    SetAnglesFromRot(a, m, OBJ_IN_WLD);
    EXPECT_EQ(a.z, 0);
    EXPECT_NEAR(a.x, sign * kPi / 2, 1e-12);
  }
}

class SolverPosesTest : public CrankSceneTest {
 protected:
  void SetUp() override {
    CrankSceneTest::SetUp();
    object_ = AddMovingObject();
    world_ = AddMovingObject();
    AddSpanTracker(kCamera, 0, 29);
    AddSpanTracker(object_, 0, 29);
    AddSpanTracker(world_, 0, 29);
    doc_->objects().SetAxisLockFlags(world_, 0, kLockPan, kLockPan);  // solved in the world
  }
  static Transform Sample(double k) {
    Transform t;
    t.SetRotZXY({0.3 * k, -0.2 * k, 0.5 + k});
    t.t[0] = k;
    t.t[1] = -2 * k;
    t.t[2] = 0.5;
    return t;
  }
  static void ExpectSame(const Transform& a, const Transform& b) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-12);
      EXPECT_NEAR(a.t[r], b.t[r], 1e-12);
    }
  }
  int32_t object_ = -1, world_ = -1;
};

TEST_F(SolverPosesTest, PoseAndSetPoseRoundTrip) {
  Crank& c = Build();
  ASSERT_EQ(c.Obj(world_).is_object, OBJ_IN_WLD);
  ASSERT_EQ(c.Obj(object_).is_object, OBJ_IN_CAM);
  for (int32_t o : {kCamera, object_, world_}) {
    for (int32_t i : {0, 7}) {
      const Transform t = Sample(0.1 * (o + 1) + i);
      c.Obj(o).SetPose(i, t);
      ExpectSame(c.Obj(o).Pose(i), t);
    }
  }
  // A camera's rot is the transform's rotation rows; an object in the world keeps it
  // transposed; one relative to its camera holds its pose in the camera's frame.
  const Transform cam = Sample(0.1);
  EXPECT_NEAR(c.Obj(kCamera).rot[0](0, 1), cam.m[0][1], 1e-15);
  const Transform w = Sample(0.3);
  EXPECT_NEAR(c.Obj(world_).rot[0](0, 1), w.m[1][0], 1e-12);
  const Transform rel = Transform::Multiply(Sample(0.2), cam.Inverse());
  EXPECT_NEAR(c.Obj(object_).pos[0](0), rel.t[0], 1e-12);
  // Kept angles follow the rotation.
  ASSERT_TRUE(c.Obj(world_).KeepsAngles());
  Vector a;
  SetAnglesFromRot(a, c.Obj(world_).rot[7], OBJ_IN_WLD);
  EXPECT_EQ(c.Obj(world_).angles[7].y, a.y);
}

// The camera form and back returns every pose; the camera form describes each object as a
// static scene: its rotation object-to-camera, its position the camera centre.
TEST_F(SolverPosesTest, CameraFormRoundTrip) {
  Crank& c = Build();
  for (int32_t o : {kCamera, object_, world_}) {
    for (int32_t i = 0; i < 4; ++i) {
      c.Obj(o).SetPose(i, Sample(0.05 * (o + 1) + 0.3 * i));
      c.Obj(o).SetCamValid(i, i != 2);
    }
  }
  Transform before[3][4];
  for (int32_t o : {kCamera, object_, world_})
    for (int32_t i = 0; i < 4; ++i) before[o][i] = c.Obj(o).Pose(i);
  c.PosesToCameraForm(-1, -1);
  // Object in the world, frame 1: the camera centre in object coordinates.
  const Vector centre =
      TransformPoint(before[kCamera][1].Translation(), before[world_][1].Inverse());
  EXPECT_NEAR(c.Obj(world_).pos[1](0), centre.x, 1e-12);
  EXPECT_NEAR(c.Obj(world_).pos[1](2), centre.z, 1e-12);
  c.PosesToObjectForm(-1, -1);
  for (int32_t o : {kCamera, object_, world_})
    for (int32_t i = 0; i < 4; ++i) ExpectSame(c.Obj(o).Pose(i), before[o][i]);
  // One frame converted whatever its camValid.
  c.PosesToCameraForm(object_, 2);
  c.PosesToObjectForm(object_, 2);
  ExpectSame(c.Obj(object_).Pose(2), before[object_][2]);
}

}  // namespace
}  // namespace molt
