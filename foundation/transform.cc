/*
 * Builds, composes, inverts and decomposes row-vector affine transforms. Each rotation setter
 * multiplies the elementary RotX, RotY and RotZ through Product3, and each GetAngles* reads the
 * angles back from the product its matching setter builds. SetRotation and GetAngles only dispatch
 * on the order code. Multiply composes two transforms, Inverse undoes one, and Orthonormalize
 * rebuilds the rows as a right-handed unit frame around row 2.
 */
#include "foundation/transform.h"

#include <cmath>

#include "foundation/check.h"
#include "foundation/matrix.h"

namespace molt {
namespace {

// Below this the cosine of the middle angle counts as zero: gimbal lock.
constexpr double kGimbalCosine = 1e-8;

// Elementary rotations in the row-vector convention.
Transform RotX(double a) {
  // Only the y and z components mix: at a = pi/2, row 1 becomes (0, 0, 1), so the y axis maps to
  // z.
  double c = std::cos(a), s = std::sin(a);
  Transform r = Transform::Identity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Transform RotY(double a) {
  double c = std::cos(a), s = std::sin(a);
  Transform r = Transform::Identity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Transform RotZ(double a) {
  double c = std::cos(a), s = std::sin(a);
  Transform r = Transform::Identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// The product first * second * third, associated from the left; the results are relied on bit
// for bit, so the builders all go through this one path.
Transform Product3(const Transform& first, const Transform& second, const Transform& third) {
  return Transform::Multiply(Transform::Multiply(first, second), third);
}

}  // namespace

void Transform::InitScale(double s) {
  for (auto& row : m) row[0] = row[1] = row[2] = 0;
  t[0] = t[1] = t[2] = 0;
  m[0][0] = m[1][1] = m[2][2] = s;
}

void Transform::FromMatrix(const Matrix& mat) {
  MOLT_CHECK(mat.m == 3 && mat.n == 4);
  // A wrong shape is still read as 3x4; only a matrix too small for that is left unread.
  if (mat.data == nullptr || mat.count < 12) return;
  const double* a = mat.data;
  for (int i = 0; i < 3; ++i) {
    // Row i of the column-vector matrix becomes column i of m; for example a[1] (row 0, column 1)
    // lands in m[1][0].
    for (int j = 0; j < 3; ++j) m[j][i] = a[i * 4 + j];
    t[i] = a[i * 4 + 3];
  }
}

Transform Transform::Multiply(const Transform& a, const Transform& b) {
  Transform c;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The 3x3 parts multiply as a.m·b.m, since a row vector meets a.m first.
      c.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
  }
  for (int j = 0; j < 3; ++j) {
    // (p·a.m + a.t)·b.m + b.t gives the translation a.t·b.m + b.t.
    c.t[j] = a.t[0] * b.m[0][j] + a.t[1] * b.m[1][j] + a.t[2] * b.m[2][j] + b.t[j];
  }
  return c;
}

Transform Transform::Inverse() const {
  // Cofactor expansion along row 2 of m.
  double det = m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]) -
               m[2][1] * (m[0][0] * m[1][2] - m[0][2] * m[1][0]) +
               m[2][2] * (m[0][0] * m[1][1] - m[0][1] * m[1][0]);
  // A singular part gives zeros rather than infinities; callers that can meet one test det.
  double r = det != 0 ? 1.0 / det : 0.0;
  Transform inv;
  // Each entry is an adjugate entry (a cofactor, transposed) times 1/det.
  inv.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * r;
  inv.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r;
  inv.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r;
  inv.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * r;
  inv.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r;
  inv.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r;
  inv.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * r;
  inv.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r;
  inv.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r;
  for (int j = 0; j < 3; ++j) {
    // From p' = p·m + t it follows that p = (p' - t)·inv.m, so the translation is -t·inv.m.
    inv.t[j] = -(t[0] * inv.m[0][j] + t[1] * inv.m[1][j] + t[2] * inv.m[2][j]);
  }
  return inv;
}

void Transform::SetRotXYZ(const Vector& a) { *this = Product3(RotX(a.x), RotY(a.y), RotZ(a.z)); }
void Transform::SetRotZYX(const Vector& a) { *this = Product3(RotZ(a.z), RotY(a.y), RotX(a.x)); }
void Transform::SetRotZXY(const Vector& a) { *this = Product3(RotZ(a.z), RotX(a.x), RotY(a.y)); }
void Transform::SetRotYXZ(const Vector& a) { *this = Product3(RotY(a.y), RotX(a.x), RotZ(a.z)); }

void Transform::SetRotation(RotationOrder order, const Vector& a) {
  switch (order) {
    case kRotZXY: return SetRotZXY(a);
    case kRotXYZ: return SetRotXYZ(a);
    case kRotZYX: return SetRotZYX(a);
    case kRotYXZ: return SetRotYXZ(a);
  }
  // Only a code outside the four cases reaches this line, and it leaves the identity.
  InitScale(1);
}

Vector Transform::GetAnglesXYZ() const {
  // For Rx·Ry·Rz, row 0 is (cos y cos z, cos y sin z, -sin y), so c is |cos y| and y = atan2(sin
  // y, c) stays in [-pi/2, pi/2].
  double c = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
  if (c >= kGimbalCosine) {
    return {std::atan2(m[1][2], m[2][2]), std::atan2(-m[0][2], c), std::atan2(m[0][1], m[0][0])};
  }
  // With cos y near 0 only the combined turn is defined: x is fixed at 0, and row 1, which is then
  // (-sin z, cos z, 0), yields z.
  return {0.0, std::atan2(-m[0][2], 0.0), std::atan2(-m[1][0], m[1][1])};
}

Vector Transform::GetAnglesZYX() const {
  double c = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
  if (c >= kGimbalCosine) {
    return {std::atan2(-m[2][1], m[2][2]), std::atan2(m[2][0], c), std::atan2(-m[1][0], m[0][0])};
  }
  return {std::atan2(m[1][2], m[1][1]), std::atan2(m[2][0], 0.0), 0.0};
}

Vector Transform::GetAnglesZXY() const {
  double c = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
  if (c >= kGimbalCosine) {
    return {std::atan2(-m[2][1], c), std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])};
  }
  return {std::atan2(-m[2][1], 0.0), std::atan2(-m[0][2], m[0][0]), 0.0};
}

Vector Transform::GetAnglesYXZ() const {
  double c = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]);
  if (c >= kGimbalCosine) {
    return {std::atan2(m[1][2], c), std::atan2(-m[0][2], m[2][2]), std::atan2(-m[1][0], m[1][1])};
  }
  return {std::atan2(m[1][2], 0.0), 0.0, std::atan2(m[0][1], m[0][0])};
}

Vector Transform::GetAngles(RotationOrder order) const {
  switch (order) {
    case kRotZXY: return GetAnglesZXY();
    case kRotXYZ: return GetAnglesXYZ();
    case kRotZYX: return GetAnglesZYX();
    case kRotYXZ: return GetAnglesYXZ();
  }
  // An unknown order gives the zero vector.
  return {};
}

void Transform::Orthonormalize() {
  Vector r2 = NormalizeVector(Row(2));
  // h is horizontal and perpendicular to row 2; its length is the sine of row 2's angle from
  // vertical, so a length below 0.001 means row 2 lies within about 0.06 degrees of the z axis.
  Vector h = Cross({0, 0, 1}, r2);
  Vector r0;
  if (Length(h) < 0.001) {
    // Row 2 is (nearly) vertical: no horizontal direction follows from it, so keep the old
    // row 0 made horizontal and bend row 2 to it instead.
    r0 = Row(0);
    r0.z = 0;
    r0 = NormalizeVector(r0);
    r2 = NormalizeVector(r2 - Dot(r0, r2) * r0);
  } else {
    r0 = NormalizeVector(h);
  }
  SetRow(0, r0);
  // r2 × r0 completes a right-handed frame: r0 × (r2 × r0) = r2, because r0 is a unit vector
  // perpendicular to r2.
  SetRow(1, NormalizeVector(Cross(r2, r0)));
  SetRow(2, r2);
}

}  // namespace molt
