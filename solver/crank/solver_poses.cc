// Solver poses: what rot[i] and pos[i] of an object mean for each is_object (crank_obj.h),
// the scene transforms they stand for, the camera form that pre-alignment and seeding work in
// (every object as a static scene filmed by its camera: rot object-to-camera, pos the camera
// centre in object coordinates), and the angle triples of rotations.
#include <cmath>

#include "foundation/check.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_obj.h"

namespace molt {
namespace {

// A camera's fixed turn: a camera looks down its -Z axis. Rows (1, 0, 0), (0, 0, 1),
// (0, -1, 0); its transpose undoes it.
Transform CameraTurn(bool transposed) {
  Transform f;
  f.m[0][0] = 1;
  f.m[1][2] = transposed ? -1 : 1;
  f.m[2][1] = transposed ? 1 : -1;
  return f;
}

// The gimbal threshold of the angle decompositions.
constexpr double kGimbal = 1e-8;

// Transform with rotation part m = R (rows of R) or R transposed, translation p.
Transform FromRotation(const Matrix& rot, const Matrix& p, bool transpose) {
  Transform t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.m[r][c] = transpose ? rot(c, r) : rot(r, c);
    t.t[r] = p(r);
  }
  return t;
}

void ToRotation(const Transform& t, bool transpose, Matrix& rot, Matrix& p) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rot(r, c) = transpose ? t.m[c][r] : t.m[r][c];
    p(r) = t.t[r];
  }
}

// out = A^T b and out = A b for a 3 x 3 A and 3-vectors.
void MulT(const Matrix& a, const double b[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = a(0, r) * b[0] + a(1, r) * b[1] + a(2, r) * b[2];
}
void Mul(const Matrix& a, const double b[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = a(r, 0) * b[0] + a(r, 1) * b[1] + a(r, 2) * b[2];
}
// out = A B, out = A^T B (3 x 3); out may not be A or B.
void MatMul(const Matrix& a, const Matrix& b, bool transpose_a, Matrix& out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += (transpose_a ? a(k, r) : a(r, k)) * b(k, c);
      out(r, c) = s;
    }
  }
}

}  // namespace

void SetRotFromAngles(Matrix& rot, const Vector& a, int32_t flag) {
  Transform t;
  if (flag == 0) {
    t.SetRotZXY({a.x, a.y, a.z});
    t = Transform::Multiply(t, CameraTurn(false));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rot(r, c) = t.m[r][c];
  } else {
    t.SetRotYXZ({a.x, a.z, a.y});
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rot(r, c) = t.m[c][r];
  }
}

void SetAnglesFromRot(Vector& a, const Matrix& m, int32_t flag) {
  if (flag == 0) {
    Transform t;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) t.m[r][c] = m(r, c);
    a = Transform::Multiply(t, CameraTurn(true)).GetAnglesZXY();
    return;
  }
  const double h = std::sqrt(m(0, 1) * m(0, 1) + m(1, 1) * m(1, 1));
  if (std::fabs(h) < kGimbal) {
    a = {std::atan2(m(2, 1), 0.0), std::atan2(m(1, 0), m(0, 0)), 0.0};
  } else {
    a = {std::atan2(m(2, 1), h), std::atan2(-m(0, 1), m(1, 1)), std::atan2(-m(2, 0), m(2, 2))};
  }
}

Transform CrankObj::Pose(int32_t i) const {
  switch (is_object) {
    case OBJ_CAMERA:
      return FromRotation(rot[i], pos[i], false);
    case OBJ_IN_WLD:
      return FromRotation(rot[i], pos[i], true);
    default: {
      const Transform rel = FromRotation(rot[i], pos[i], true);
      const CrankObj* camera = lens ? lens->cameraObj : nullptr;
      if (!MOLT_CHECK(camera && camera != this)) return rel;
      return Transform::Multiply(rel, camera->Pose(i));
    }
  }
}

void CrankObj::SetPose(int32_t i, const Transform& t) {
  switch (is_object) {
    case OBJ_CAMERA:
      ToRotation(t, false, rot[i], pos[i]);
      break;
    case OBJ_IN_WLD:
      ToRotation(t, true, rot[i], pos[i]);
      break;
    default: {
      const CrankObj* camera = lens ? lens->cameraObj : nullptr;
      if (!MOLT_CHECK(camera && camera != this)) {
        ToRotation(t, true, rot[i], pos[i]);
        break;
      }
      ToRotation(Transform::Multiply(t, camera->Pose(i).Inverse()), true, rot[i], pos[i]);
      break;
    }
  }
  RefreshAngles(i);
}

void CrankObj::RefreshAngles(int32_t i) {
  if (angles.empty()) return;
  SetAnglesFromRot(angles[i], rot[i], is_object);
}

namespace {

// Runs fn(object, frame) over the objects and frames of a conversion: object -1 for every
// object; frame -1 for every frame with camValid, a frame index for that frame whatever its
// camValid.
template <typename Fn>
void ForPoses(Crank& crank, int32_t object, int32_t frame, Fn fn) {
  const int32_t first = object < 0 ? 0 : object;
  const int32_t last = object < 0 ? crank.objectCount : object + 1;
  for (int32_t o = first; o < last && o < crank.objectCount; ++o) {
    CrankObj& obj = crank.Obj(o);
    if (frame >= 0) {
      if (frame < obj.nframe) fn(obj, frame);
      continue;
    }
    for (int32_t i = 0; i < obj.nframe; ++i) {
      if (obj.camValid[i]) fn(obj, i);
    }
  }
}

const CrankObj* CameraOf(const CrankObj& obj) {
  return obj.lens && obj.lens->cameraObj != &obj ? obj.lens->cameraObj : nullptr;
}

}  // namespace

void Crank::PosesToCameraForm(int32_t object, int32_t frame) {
  ForPoses(*this, object, frame, [](CrankObj& obj, int32_t i) {
    const double p[3] = {obj.pos[i](0), obj.pos[i](1), obj.pos[i](2)};
    double out[3];
    if (obj.is_object == OBJ_IN_WLD) {
      const CrankObj* cam = CameraOf(obj);
      if (!MOLT_CHECK(cam)) return;
      const double d[3] = {cam->pos[i](0) - p[0], cam->pos[i](1) - p[1], cam->pos[i](2) - p[2]};
      MulT(obj.rot[i], d, out);
      Matrix r(3, 3);
      MatMul(cam->rot[i], obj.rot[i], false, r);
      obj.rot[i].CopyFrom(r);
      for (int k = 0; k < 3; ++k) obj.pos[i](k) = out[k];
    } else if (obj.is_object == OBJ_IN_CAM) {
      MulT(obj.rot[i], p, out);
      for (int k = 0; k < 3; ++k) obj.pos[i](k) = -out[k];
    }
    obj.RefreshAngles(i);
  });
}

void Crank::PosesToObjectForm(int32_t object, int32_t frame) {
  ForPoses(*this, object, frame, [](CrankObj& obj, int32_t i) {
    const double p[3] = {obj.pos[i](0), obj.pos[i](1), obj.pos[i](2)};
    double out[3];
    if (obj.is_object == OBJ_IN_WLD) {
      const CrankObj* cam = CameraOf(obj);
      if (!MOLT_CHECK(cam)) return;
      Matrix r(3, 3);
      MatMul(cam->rot[i], obj.rot[i], true, r);
      obj.rot[i].CopyFrom(r);
      Mul(obj.rot[i], p, out);
      for (int k = 0; k < 3; ++k) obj.pos[i](k) = cam->pos[i](k) - out[k];
    } else if (obj.is_object == OBJ_IN_CAM) {
      Mul(obj.rot[i], p, out);
      for (int k = 0; k < 3; ++k) obj.pos[i](k) = -out[k];
    }
    obj.RefreshAngles(i);
  });
}

}  // namespace molt
