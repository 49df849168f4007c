// Transform: an affine 3-D transform, a 3x3 rotation/scale part m and a translation row t.
// Points are row vectors, p' = p·m + t, so row i of m is the image of the i-th unit axis and t
// the image of the origin. The twelve doubles (m row by row, then t) are also the scene
// store's transform datum, so the layout is fixed.
//
// Rotations are built from the elementary rotations (row-vector convention, radians):
//   Rx rows (1, 0, 0), (0, c, s), (0, -s, c)
//   Ry rows (c, 0, -s), (0, 1, 0), (s, 0, c)
//   Rz rows (c, s, 0), (-s, c, 0), (0, 0, 1)
// each turning counter-clockwise about its axis. In an order's name the leftmost rotation acts
// on a point first: XYZ is Rx·Ry·Rz.
#pragma once

#include <cstdint>

#include "foundation/vector.h"

namespace molt {

class Matrix;

// The rotation-order codes that callers store beside angle triples.
enum RotationOrder : int32_t {
  kRotZXY = 0,
  kRotXYZ = 1,
  kRotZYX = 2,
  kRotYXZ = 3,
};

struct Transform {
  double m[3][3] = {};
  double t[3] = {};

  // All zero, then s on the diagonal of m; s = 1 gives the identity.
  void InitScale(double s);
  static Transform Identity() {
    Transform x;
    x.InitScale(1);
    return x;
  }

  // From a 3x4 matrix in the column-vector layout [R | t]: m is R transposed and t the last
  // column. Any other shape is a consistency failure, after which the matrix is read as if it
  // were 3x4 (one with fewer than twelve elements leaves this transform as it was).
  void FromMatrix(const Matrix& mat);

  // The product that applies `a` first and then `b`.
  static Transform Multiply(const Transform& a, const Transform& b);
  // The general inverse (scale and shear allowed). A singular m gives all zeros.
  Transform Inverse() const;

  // Pure rotations (t = 0) from an angle triple (x, y, z) in radians.
  void SetRotXYZ(const Vector& a);  // Rx·Ry·Rz
  void SetRotZYX(const Vector& a);  // Rz·Ry·Rx
  void SetRotZXY(const Vector& a);  // Rz·Rx·Ry
  void SetRotYXZ(const Vector& a);  // Ry·Rx·Rz
  void SetRotation(RotationOrder order, const Vector& a);

  // The angle triple (x, y, z) of each order, read from m. The middle angle lies in
  // [-pi/2, pi/2] and the outer ones in (-pi, pi]. In gimbal lock (the middle angle at +-pi/2)
  // one outer angle is returned as 0 and the other carries the combined turn.
  Vector GetAnglesXYZ() const;
  Vector GetAnglesZYX() const;
  Vector GetAnglesZXY() const;
  Vector GetAnglesYXZ() const;
  Vector GetAngles(RotationOrder order) const;

  // Unit, mutually perpendicular rows keeping the direction of row 2 and, where possible, a
  // horizontal row 0. Scale is discarded; t is unchanged. Degenerate rows become zero.
  void Orthonormalize();

  Vector Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  void SetRow(int i, const Vector& v) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
  }
  Vector Translation() const { return {t[0], t[1], t[2]}; }
};

static_assert(sizeof(Transform) == 12 * sizeof(double));

// p·m + t.
inline Vector TransformPoint(const Vector& p, const Transform& x) {
  return {p.x * x.m[0][0] + p.y * x.m[1][0] + p.z * x.m[2][0] + x.t[0],
          p.x * x.m[0][1] + p.y * x.m[1][1] + p.z * x.m[2][1] + x.t[1],
          p.x * x.m[0][2] + p.y * x.m[1][2] + p.z * x.m[2][2] + x.t[2]};
}

// p·m: a direction ignores the translation.
inline Vector TransformDirection(const Vector& p, const Transform& x) {
  return {p.x * x.m[0][0] + p.y * x.m[1][0] + p.z * x.m[2][0],
          p.x * x.m[0][1] + p.y * x.m[1][1] + p.z * x.m[2][1],
          p.x * x.m[0][2] + p.y * x.m[1][2] + p.z * x.m[2][2]};
}

}  // namespace molt
