/*
 * Checks that unwrapping picks, among the Euler triples that build the same rotation, the one
 * nearest the previous frame's triple, and that NearestInt32 rounds as expected. Rotations are
 * compared by building each triple into a Transform and matching the matrices element by element,
 * so an unwrapped triple must give the same rotation, not the same numbers. The cases cover
 * whole-turn shifts, the twin triple, gimbal lock at a middle angle of plus or minus 90, and a
 * long smooth path in each of the four orders.
 */
#include "foundation/angle_unwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace molt {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

Vector ToRadians(const Vector& d) { return {d.x * kDeg, d.y * kDeg, d.z * kDeg}; }
Vector ToDegrees(const Vector& r) { return {r.x / kDeg, r.y / kDeg, r.z / kDeg}; }

Transform Built(RotationOrder order, const Vector& degrees) {
  Transform x;
  x.SetRotation(order, ToRadians(degrees));
  return x;
}

void ExpectSameRotation(RotationOrder order, const Vector& a, const Vector& b) {
  Transform x = Built(order, a), y = Built(order, b);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(x.m[i][j], y.m[i][j], 1e-12) << i << "," << j;
  }
}

const RotationOrder kOrders[] = {kRotZXY, kRotXYZ, kRotZYX, kRotYXZ};

TEST(AngleUnwrapTest, WholeTurnsFollowThePreviousFrame) {
  // The first argument is the new triple and the second the previous one: 10 + 360 = 370 and 30 -
  // 360 = -330 land on the previous values exactly.
  Vector a = UnwrapAnglesXYZ({10, 20, 30}, {370, 20, -330});
  EXPECT_EQ(a, (Vector{370, 20, -330}));
}

TEST(AngleUnwrapTest, TwinTripleIsTakenWhenNearer) {
  Vector a = UnwrapAnglesXYZ({0, 10, 0}, {180, 170, 180});
  EXPECT_EQ(a, (Vector{180, 170, 180}));
  ExpectSameRotation(kRotXYZ, a, {0, 10, 0});
  // Mirrored below zero: the middle goes to -180 - middle.
  Vector b = UnwrapAnglesZXY({-10, 0, 0}, {-170, 180, 180});
  EXPECT_EQ(b, (Vector{-170, 180, 180}));
  // An exact tie keeps the triple.
  EXPECT_EQ(UnwrapAnglesXYZ({0, 10, 0}, {90, 10, 90}), (Vector{0, 10, 0}));
}

TEST(AngleUnwrapTest, GimbalLockHoldsOneOuterAngle) {
  Vector previous{33, 44, 55};
  for (RotationOrder order : kOrders) {
    bool middle_is_y = order == kRotXYZ || order == kRotZYX;
    for (double middle : {90.0, -90.0}) {
      Vector next = middle_is_y ? Vector{20, middle, -70} : Vector{middle, 20, -70};
      Vector a = UnwrapAngles(order, next, previous);
      SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middle);
      ExpectSameRotation(order, a, next);
      // The outer angle held at its previous value is x for XYZ, y for YXZ, and z for ZXY and ZYX.
      double kept = order == kRotXYZ ? a.x : (order == kRotYXZ ? a.y : a.z);
      double was = order == kRotXYZ ? previous.x : (order == kRotYXZ ? previous.y : previous.z);
      EXPECT_EQ(kept, was);
    }
  }
}

// A smooth path of rotations through every region, decomposed frame by frame and unwrapped:
// consecutive triples must stay close while each still builds its frame's rotation.
TEST(AngleUnwrapTest, SmoothPathGivesContinuousCurves) {
  for (RotationOrder order : kOrders) {
    Vector previous;
    // 721 frames with s running from 0 to 360 in steps of 0.5, so x grows by 0.85 and z by 1.15
    // per frame, well inside the bound of 5; the middle swings by at most 80.
    for (int frame = 0; frame <= 720; ++frame) {
      double s = frame * 0.5;
      Vector path{s * 1.7, 80 * std::sin(s * kDeg * 1.3), -s * 2.3};
      Transform x = Built(order, path);
      Vector raw = ToDegrees(x.GetAngles(order));
      // Frame 0 has no previous triple, so the raw decomposition starts the curves.
      Vector a = frame == 0 ? raw : UnwrapAngles(order, raw, previous);
      SCOPED_TRACE(testing::Message() << "order " << order << " frame " << frame);
      ExpectSameRotation(order, a, raw);
      if (frame > 0) {
        EXPECT_LT(std::fabs(a.x - previous.x), 5);
        EXPECT_LT(std::fabs(a.y - previous.y), 5);
        EXPECT_LT(std::fabs(a.z - previous.z), 5);
      }
      previous = a;
    }
    // At the end x is near 612 and z near -828, so only unwrapping could have kept them
    // continuous.
    EXPECT_GT(std::fabs(previous.x) + std::fabs(previous.z), 360);  // curves ran past a turn
  }
}

TEST(AngleUnwrapTest, NearestIntRoundsTiesToEven) {
  EXPECT_EQ(NearestInt32(0.5), 0);
  EXPECT_EQ(NearestInt32(1.5), 2);
  EXPECT_EQ(NearestInt32(-0.5), 0);
  EXPECT_EQ(NearestInt32(-2.5), -2);
  EXPECT_EQ(NearestInt32(-2.6), -3);
  // Values outside the int32 range and NaN both come back as INT32_MIN.
  EXPECT_EQ(NearestInt32(3e9), INT32_MIN);
  EXPECT_EQ(NearestInt32(std::nan("")), INT32_MIN);
}

}  // namespace
}  // namespace molt
