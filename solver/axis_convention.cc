/*
 * Builds the fixed rotation matrices of the three axis modes and hands them out.
 * GetAxisModeTransforms resolves a mode, from the scene when it is -1, to a pair of matrices.
 * AxisConvention keeps that pair, plus the Y-up pair as the camera's turn. ToInternal and
 * ToExternal then move positions through the mode pair and angles through the angle convention.
 */
#include "solver/axis_convention.h"

#include "foundation/check.h"

namespace molt {
namespace {

// The scene attribute is read only when it is stored as DT_INT; otherwise mode -1 falls back to 0.
constexpr int32_t kSceneAxesAttr = 4;

// Fills only the 3x3 part, row by row; the other fields keep what Transform's default construction
// gives them.
Transform Rows(const double r0[3], const double r1[3], const double r2[3]) {
  Transform x;
  for (int c = 0; c < 3; ++c) {
    x.m[0][c] = r0[c];
    x.m[1][c] = r1[c];
    x.m[2][c] = r2[c];
  }
  return x;
}

// Rows (1, 0, 0), (0, 0, -1), (0, 1, 0): internal Z-up to Y-up.
Transform YUpFromInternal() {
  const double a[3] = {1, 0, 0}, b[3] = {0, 0, -1}, c[3] = {0, 1, 0};
  return Rows(a, b, c);
}
// Rows (1, 0, 0), (0, 0, 1), (0, -1, 0): the inverse, also a camera's fixed turn.
Transform YUpToInternal() {
  const double a[3] = {1, 0, 0}, b[3] = {0, 0, 1}, c[3] = {0, -1, 0};
  return Rows(a, b, c);
}
// Rows (1, 0, 0), (0, 0, 1), (0, 1, 0): the left-handed swap, its own inverse.
Transform YZSwap() {
  const double a[3] = {1, 0, 0}, b[3] = {0, 0, 1}, c[3] = {0, 1, 0};
  return Rows(a, b, c);
}

}  // namespace

int32_t GetAxisModeTransforms(const SceneStore* scene, Transform* to_internal,
                              Transform* from_internal, int32_t mode) {
  // The resolved mode is also the return value: -1 with a stored 1 returns 1. A stored value
  // outside 0..2 reaches the default case below.
  if (mode == -1) {
    mode = 0;
    if (scene && scene->GetSafeType(SCENE, kSceneAxesAttr) == DT_INT)
      scene->Get(DT_INT, &mode, 4, SCENE, kSceneAxesAttr);
  }
  Transform to, from;
  switch (mode) {
    case 0:
      to = from = Transform::Identity();
      break;
    case 1:
      to = YUpToInternal();
      from = YUpFromInternal();
      break;
    case 2:
      to = from = YZSwap();
      break;
    default:
      // Reported once per transform asked for, each left as it was.
      if (to_internal) AssertFailAt("0", __FILE__, __LINE__, __TIMESTAMP__);
      if (from_internal) AssertFailAt("0", __FILE__, __LINE__, __TIMESTAMP__);
      return mode;
  }
  if (to_internal) *to_internal = to;
  if (from_internal) *from_internal = from;
  return mode;
}

AxisConvention::AxisConvention(const SceneStore* scene, int32_t use_zxy, int32_t mode)
    : use_zxy_(use_zxy), requested_mode_(mode), camera_from_internal_(YUpFromInternal()),
      camera_to_internal_(YUpToInternal()) {
  // This runs after the member initializers, so for an invalid mode to_internal_ and
  // from_internal_ stay identity.
  axis_mode_ = GetAxisModeTransforms(scene, &to_internal_, &from_internal_, mode);
}

void AxisConvention::ToInternal(Transform& out, const Vector* position,
                                const double* angles) const {
  if (angles) {
    // The translation is saved first because assigning r replaces the whole transform.
    double t[3] = {out.t[0], out.t[1], out.t[2]};
    Transform r;
    if (use_zxy_) {
      r.SetRotZXY({angles[0], angles[1], angles[2]});
      r = Transform::Multiply(r, camera_to_internal_);
    } else {
      // External (a0, a1, a2) goes in as (a0, a2, a1); ToExternal swaps the last two back.
      r.SetRotYXZ({angles[0], angles[2], angles[1]});
    }
    out = r;
    for (int i = 0; i < 3; ++i) out.t[i] = t[i];
  }
  if (position) {
    // This comes after the angle branch, so a given position replaces the translation that branch
    // kept.
    const Vector p = TransformDirection(*position, to_internal_);
    out.t[0] = p.x;
    out.t[1] = p.y;
    out.t[2] = p.z;
  }
}

void AxisConvention::ToExternal(const Transform& in, Vector* position, double* angles) const {
  if (position) *position = TransformDirection(in.Translation(), from_internal_);
  if (angles) {
    if (use_zxy_) {
      const Vector a = Transform::Multiply(in, camera_from_internal_).GetAnglesZXY();
      angles[0] = a.x;
      angles[1] = a.y;
      angles[2] = a.z;
    } else {
      const Vector a = in.GetAnglesYXZ();
      angles[0] = a.x;
      angles[1] = a.z;
      angles[2] = a.y;
    }
  }
}

}  // namespace molt
