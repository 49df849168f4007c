#include "foundation/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/matrix.h"
#include "foundation/ui_services.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;

Transform Rotation(RotationOrder order, Vector a) {
  Transform x;
  x.SetRotation(order, a);
  return x;
}

void ExpectNear(const Transform& a, const Transform& b, double tol) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
    EXPECT_NEAR(a.t[i], b.t[i], tol) << "t" << i;
  }
}

void ExpectNear(const Vector& a, const Vector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A transform with rotation, non-uniform scale, shear and translation.
Transform Skewed() {
  Transform x;
  x.SetRotZXY({0.3, -1.1, 2.0});
  x.m[0][0] *= 2.5;
  x.m[1][2] += 0.7;
  x.m[2][1] -= 0.4;
  x.m[2][2] *= 0.2;
  x.t[0] = 10;
  x.t[1] = -3;
  x.t[2] = 0.5;
  return x;
}

// A stored order code names the order in which the elementary rotations act, leftmost first
// (0 ZXY, 1 XYZ, 2 ZYX, 3 YXZ), whatever angles it is given, and the angles read back from a
// rotation of that code are the ones it was built from.
TEST(TransformTest, StoredOrderCodesNameTheOrderOfAction) {
  const Vector a{0.1, -0.7, 1.3};
  const Vector p{0.3, -0.5, 0.8};
  // One elementary rotation (any order builds it alike).
  const auto turn = [](const Vector& v, const Vector& angles) {
    return TransformDirection(v, Rotation(kRotXYZ, angles));
  };
  const auto rx = [&](const Vector& v) { return turn(v, {a.x, 0, 0}); };
  const auto ry = [&](const Vector& v) { return turn(v, {0, a.y, 0}); };
  const auto rz = [&](const Vector& v) { return turn(v, {0, 0, a.z}); };
  const struct {
    int32_t code;
    Vector expect;
  } cases[] = {
      {0, ry(rx(rz(p)))},  // Z acts first, then X, then Y
      {1, rz(ry(rx(p)))},
      {2, rx(ry(rz(p)))},
      {3, rz(rx(ry(p)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Transform r = Rotation(static_cast<RotationOrder>(c.code), a);
    ExpectNear(TransformDirection(p, r), c.expect, 1e-15);
    ExpectNear(r.GetAngles(static_cast<RotationOrder>(c.code)), a, 1e-14);
  }
}

TEST(TransformTest, ElementaryRotationsAndOrderOfAction) {
  double q = kPi / 2;
  // Rx(90) takes Y to Z, Ry(90) takes Z to X, Rz(90) takes X to Y (counter-clockwise).
  ExpectNear(TransformDirection({0, 1, 0}, Rotation(kRotXYZ, {q, 0, 0})), {0, 0, 1}, 1e-15);
  ExpectNear(TransformDirection({0, 0, 1}, Rotation(kRotXYZ, {0, q, 0})), {1, 0, 0}, 1e-15);
  ExpectNear(TransformDirection({1, 0, 0}, Rotation(kRotXYZ, {0, 0, q})), {0, 1, 0}, 1e-15);
  // In XYZ the X rotation acts first: Y goes to Z under Rx, then Z goes to X under Ry.
  ExpectNear(TransformDirection({0, 1, 0}, Rotation(kRotXYZ, {q, q, 0})), {1, 0, 0}, 1e-15);
  // In ZYX the same angles act the other way round: Y is left alone by Ry, then goes to Z.
  ExpectNear(TransformDirection({0, 1, 0}, Rotation(kRotZYX, {q, q, 0})), {0, 0, 1}, 1e-15);
  // Builders leave no translation.
  Transform r = Rotation(kRotYXZ, {1, 2, 3});
  EXPECT_EQ(r.Translation(), (Vector{0, 0, 0}));
}

TEST(TransformTest, RoundTripsInEveryOrderIncludingGimbalLock) {
  const RotationOrder orders[] = {kRotZXY, kRotXYZ, kRotZYX, kRotYXZ};
  const double middles[] = {-kPi / 2, -1.2, -0.3, 0, 0.4, 1.5, kPi / 2};
  const double outers[] = {-3.0, -kPi / 2, -0.7, 0, 0.2, 1.9, kPi};
  for (RotationOrder order : orders) {
    // The middle angle is Y for XYZ and ZYX, X for ZXY and YXZ.
    bool middle_is_y = order == kRotXYZ || order == kRotZYX;
    for (double mid : middles) {
      for (double o1 : outers) {
        for (double o2 : outers) {
          Vector a = middle_is_y ? Vector{o1, mid, o2} : Vector{mid, o1, o2};
          Transform built = Rotation(order, a);
          Vector back = built.GetAngles(order);
          SCOPED_TRACE(testing::Message() << "order " << order << " angles " << a.x << " "
                                          << a.y << " " << a.z);
          ExpectNear(Rotation(order, back), built, 1e-12);
          double back_mid = middle_is_y ? back.y : back.x;
          EXPECT_LE(std::fabs(back_mid), kPi / 2);
          for (double outer : {middle_is_y ? back.x : back.y, back.z}) {
            // -pi only from a signed zero (atan2(-0, negative)).
            EXPECT_LE(std::fabs(outer), kPi);
          }
          if (std::fabs(mid) == kPi / 2) {
            EXPECT_EQ(std::fabs(back_mid), kPi / 2);
            // The outer angle that gimbal lock sets to zero.
            double zeroed = order == kRotXYZ ? back.x : (order == kRotYXZ ? back.y : back.z);
            EXPECT_EQ(zeroed, 0.0);
          }
        }
      }
    }
  }
}

TEST(TransformTest, MultiplyAppliesTheFirstThenTheSecond) {
  Transform a = Skewed();
  Transform b;
  b.SetRotXYZ({-0.5, 0.25, 1.0});
  b.t[0] = 1;
  b.t[2] = -2;
  Transform c = Transform::Multiply(a, b);
  for (Vector p : {Vector{0, 0, 0}, Vector{1, 2, 3}, Vector{-4, 0.5, 7}}) {
    ExpectNear(TransformPoint(p, c), TransformPoint(TransformPoint(p, a), b), 1e-12);
    ExpectNear(TransformDirection(p, c), TransformDirection(TransformDirection(p, a), b), 1e-12);
  }
}

TEST(TransformTest, InverseUndoesScaleShearAndTranslation) {
  Transform x = Skewed();
  Transform inv = x.Inverse();
  ExpectNear(Transform::Multiply(x, inv), Transform::Identity(), 1e-12);
  ExpectNear(Transform::Multiply(inv, x), Transform::Identity(), 1e-12);
  ExpectNear(TransformPoint(TransformPoint({3, -1, 2}, x), inv), {3, -1, 2}, 1e-12);
}

TEST(TransformTest, SingularInverseIsAllZeros) {
  Transform zero_scale;
  zero_scale.InitScale(0);
  zero_scale.t[0] = 5;
  Transform inv = zero_scale.Inverse();
  ExpectNear(inv, Transform{}, 0);

  Transform flat = Skewed();
  for (auto& row : flat.m) row[1] = 0;  // a zero column: the determinant is exactly 0
  ExpectNear(flat.Inverse(), Transform{}, 0);
}

TEST(TransformTest, OrthonormalizeKeepsRowTwoAndAHorizontalRowZero) {
  Transform x = Skewed();
  Vector dir = NormalizeVector(x.Row(2));
  x.Orthonormalize();
  ExpectNear(x.Row(2), dir, 1e-15);
  EXPECT_EQ(x.m[0][2], 0.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Length(x.Row(i)), 1.0, 1e-15);
    EXPECT_NEAR(Dot(x.Row(i), x.Row((i + 1) % 3)), 0.0, 1e-15);
  }
  EXPECT_EQ(x.Translation(), (Vector{10, -3, 0.5}));
}

TEST(TransformTest, OrthonormalizeWithVerticalOrZeroRowTwo) {
  Transform up;
  up.SetRow(0, {3, 4, 9});
  up.SetRow(1, {7, 7, 7});
  up.SetRow(2, {0, 0, 2});
  up.Orthonormalize();
  ExpectNear(up.Row(0), {0.6, 0.8, 0}, 1e-15);
  EXPECT_EQ(up.m[0][2], 0.0);
  ExpectNear(up.Row(2), {0, 0, 1}, 1e-15);
  ExpectNear(up.Row(1), {-0.8, 0.6, 0}, 1e-15);

  Transform degenerate;
  degenerate.SetRow(0, {0, 2, 5});
  degenerate.SetRow(1, {1, 1, 1});
  degenerate.Orthonormalize();
  EXPECT_EQ(degenerate.Row(0), (Vector{0, 1, 0}));
  EXPECT_EQ(degenerate.Row(1), (Vector{0, 0, 0}));
  EXPECT_EQ(degenerate.Row(2), (Vector{0, 0, 0}));
}

// The column-vector rotation of the matrices is the transpose of the row-vector one built
// here, so [R | t] converts to the ZYX transform of the same angles.
TEST(TransformTest, FromColumnVectorMatrix) {
  Matrix angles(3, 1);
  angles(0) = 0.3;
  angles(1) = -0.8;
  angles(2) = 2.1;
  Matrix rt(3, 4);
  rt.SetRotation3(angles);
  rt(0, 3) = 5;
  rt(1, 3) = -6;
  rt(2, 3) = 7;
  Transform x;
  x.FromMatrix(rt);
  Transform expected;
  expected.SetRotZYX({0.3, -0.8, 2.1});
  expected.t[0] = 5;
  expected.t[1] = -6;
  expected.t[2] = 7;
  ExpectNear(x, expected, 1e-15);

  Matrix column(3, 1);
  column(0) = 1.5;
  column(1) = -2;
  column(2) = 8;
  EXPECT_EQ(Vector::FromMatrix(column), (Vector{1.5, -2, 8}));
}

TEST(TransformTest, WrongMatrixShapesAreConsistencyFailures) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  Matrix row(1, 3);
  row(0, 0) = 1;
  row(0, 1) = 2;
  row(0, 2) = 3;
  EXPECT_EQ(Vector::FromMatrix(row), (Vector{1, 2, 3}));  // still read as a column
  Matrix small(2, 1);
  EXPECT_EQ(Vector::FromMatrix(small), (Vector{0, 0, 0}));  // too small to read
  Matrix square(4, 3);
  for (int i = 0; i < 12; ++i) square(i) = i;
  Transform x;
  x.FromMatrix(square);  // read as 3x4
  EXPECT_EQ(x.Row(0), (Vector{0, 4, 8}));
  EXPECT_EQ(x.Translation(), (Vector{3, 7, 11}));
  Transform kept = Transform::Identity();
  kept.FromMatrix(small);
  ExpectNear(kept, Transform::Identity(), 0);

  std::vector<std::string> texts;
  for (const auto& asked : ui.TakeLog()) {
    if (asked.kind == "assert") texts.push_back(asked.text);
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_NE(texts[0].find("mat.m == 3 && mat.n == 1"), std::string::npos);
  EXPECT_NE(texts[1].find("mat.m == 3 && mat.n == 1"), std::string::npos);
  EXPECT_NE(texts[2].find("mat.m == 3 && mat.n == 4"), std::string::npos);
  EXPECT_NE(texts[3].find("mat.m == 3 && mat.n == 4"), std::string::npos);
}

}  // namespace
}  // namespace molt
