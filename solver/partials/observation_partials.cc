#include "solver/partials/observation_partials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lens/solver_lens.h"
#include "solver/bundle/bundle_state.h"
#include "solver/crank/crank.h"
#include "solver/partials/accumulate.h"

namespace molt {
namespace {

using M3 = double[3][3];

void MulMV(const Matrix& R, const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = R(i, 0) * v[0] + R(i, 1) * v[1] + R(i, 2) * v[2];
}

void MulMM(const Matrix& A, const Matrix& B, M3 out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = A(i, 0) * B(0, j) + A(i, 1) * B(1, j) + A(i, 2) * B(2, j);
}

void MulM3(const Matrix& A, const M3 B, M3 out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = A(i, 0) * B[0][j] + A(i, 1) * B[1][j] + A(i, 2) * B[2][j];
}

void Copy3(const Matrix& A, M3 out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = A(i, j);
}

// The camera-space point q = K (world side) and the matrices that map each unknown into it.
struct Geometry {
  double q[3];
  M3 KR;          // d q / d(scaled point)
  M3 Krot;        // d q / d(object rotation step)
  M3 Kpos;        // d q / d(scaled object position)
  bool camera_part = false;
  M3 KrotCam;     // d q / d(camera rotation step), object in the world
  M3 KposCam;     // d q / d(scaled camera position)
};

void ScaleRows(M3 m, const double k[3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] *= k[i];
}

// Fills g for the observation; K = diag(k).
void BuildGeometry(const CrankObj& obj, int32_t f, const CrankTrk& t, const double k[3],
                   Geometry& g) {
  const double L = 1 / obj.worldSize;
  const double P[3] = {t.position(0) * L, t.position(1) * L, t.position(2) * L};
  double v[3], u[3];
  M3 rot;
  if (obj.is_object == OBJ_CAMERA) {
    const Matrix& R = obj.rot[f];
    for (int i = 0; i < 3; ++i) v[i] = t.isFar ? P[i] : P[i] - obj.pos[f](i) * L;
    MulMV(R, v, u);
    Copy3(R, g.KR);
    RotationPartials(u, rot);
    std::memcpy(g.Krot, rot, sizeof(M3));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) g.Kpos[i][j] = t.isFar ? 0.0 : -R(i, j);
    for (int i = 0; i < 3; ++i) g.q[i] = u[i];
  } else if (obj.is_object == OBJ_IN_CAM) {
    const Matrix& R = obj.rot[f];
    MulMV(R, P, u);
    Copy3(R, g.KR);
    RotationPartials(u, g.Krot);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) g.Kpos[i][j] = i == j ? 1.0 : 0.0;
    for (int i = 0; i < 3; ++i) g.q[i] = u[i] + obj.pos[f](i) * L;
  } else {
    const CrankObj& cam = *obj.lens->cameraObj;
    const Matrix& Rc = cam.rot[f];
    const Matrix& Ro = obj.rot[f];
    MulMV(Ro, P, u);
    double world[3], rel[3];
    for (int i = 0; i < 3; ++i) world[i] = u[i] + obj.pos[f](i) * L;
    for (int i = 0; i < 3; ++i) rel[i] = world[i] - cam.pos[f](i) * L;
    MulMV(Rc, rel, g.q);
    MulMM(Rc, Ro, g.KR);
    RotationPartials(u, rot);
    MulM3(Rc, rot, g.Krot);
    Copy3(Rc, g.Kpos);
    double uc[3];
    MulMV(Rc, rel, uc);
    RotationPartials(uc, g.KrotCam);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) g.KposCam[i][j] = -Rc(i, j);
    g.camera_part = true;
    ScaleRows(g.KrotCam, k);
    ScaleRows(g.KposCam, k);
  }
  for (int i = 0; i < 3; ++i) g.q[i] *= k[i];
  ScaleRows(g.KR, k);
  ScaleRows(g.Krot, k);
  ScaleRows(g.Kpos, k);
}

// Projects the columns of a d q / d(unknown) matrix onto the undistorted image point.
// w and v are the reciprocals of the depths of x and y (they differ by the anamorphic
// distance), Q = x_u w and U = y_u v.
struct Projector {
  double w, v, Q, U;
  void Columns(const M3 m, double* J, int32_t n, int32_t at, int32_t zero_bits) const {
    for (int c = 0; c < 3; ++c) {
      const bool zero = (zero_bits >> c) & 1;
      J[at + c] = zero ? 0.0 : w * m[0][c] - Q * m[2][c];
      J[n + at + c] = zero ? 0.0 : v * m[1][c] - U * m[2][c];
    }
  }
};

// Multiplies every column of a 2 x n part by M, then weighs the rows.
void Finish(double* J, int32_t n, const double M[2][2], double sx, double sy, bool apply_m) {
  for (int32_t c = 0; c < n; ++c) {
    double x = J[c], y = J[n + c];
    if (apply_m) {
      const double nx = M[0][0] * x + M[0][1] * y;
      y = M[1][0] * x + M[1][1] * y;
      x = nx;
    }
    J[c] = x * sx;
    J[n + c] = y * sy;
  }
}

// The anamorphic distance at frame f in units of the object's world size, added to the depth
// of the vertical projection; far trackers have no depth to add it to.
double AnamorphicOffset(const CrankLens& lens, const CrankObj& obj, const CrankTrk& t, int32_t f) {
  if (!lens.anaTrack || t.isFar) return 0;
  return lens.anaTrack->ValueAt(f) / obj.worldSize;
}

int32_t HardBits(const Crank& crank, const CrankObj& obj, int32_t f) {
  if (!crank.constrainActive || obj.pathZap.empty()) return 0;
  return obj.pathZap[f];
}

// Distorts the undistorted point through the lens's partials, or through the lens evaluator
// for the kinds without them. lens_cols receives the lens-column derivatives.
void Distort(const BundleState& st, const CrankLens& lens, int32_t li, int32_t f,
             const double in[2], LensPartials& res, const MatBlock& lens_cols, bool value_only) {
  if (st.partia[li]) {
    st.partia[li]->Partials(f, in, res, lens_cols, value_only);
    return;
  }
  LensRecord rec;
  lens.FillLensRecord(f, &rec);
  SolverLens ev(rec, lens.aspect);
  const double F = lens.FocalAt(f);
  if (!ev.distortDeriv || ev.isIdentity) {
    res.out[0] = in[0];
    res.out[1] = in[1];
  } else {
    double pj[4];
    ev.distortDeriv(ev, 0, in, res.out, F, pj, nullptr, 0);
    res.M[0][0] = pj[0];
    res.M[0][1] = pj[1];
    res.M[1][0] = pj[2];
    res.M[1][1] = pj[3];
  }
  if (value_only) return;
  const double mx = res.M[0][0] * in[0] + res.M[0][1] * in[1];
  const double my = res.M[1][0] * in[0] + res.M[1][1] * in[1];
  const int32_t fov = st.lensColumns[li].fov;
  if (fov >= 0) {
    lens_cols(0, fov) = mx / lens.focalScale;
    lens_cols(1, fov) = my / lens.focalScale;
  }
  res.frame_fov[0] = mx / lens.focal[f];
  res.frame_fov[1] = my / lens.focal[f];
}

}  // namespace

void ObservedAt(const CrankLens& lens, const CrankTrk& t, int32_t f, double out[2],
                double by_rs[2]) {
  // A rolling shutter that is solved stays on the observations; one that is not was taken
  // off them when the solve was built (CrankTrk), and is not taken off again.
  if (lens.solveRolling) {
    t.ReadoutCorrected(f, lens.rollingShutter, out, by_rs);
    return;
  }
  out[0] = t.obs[f].x;
  out[1] = t.obs[f].y;
  by_rs[0] = by_rs[1] = 0;
}

void RotationPartials(const double u[3], double out[3][3]) {
  out[0][0] = 0;
  out[0][1] = u[2];
  out[0][2] = -u[1];
  out[1][0] = -u[2];
  out[1][1] = 0;
  out[1][2] = u[0];
  out[2][0] = u[1];
  out[2][1] = -u[0];
  out[2][2] = 0;
}

bool PredictObservation(const BundleState& st, int32_t o, int32_t f, const CrankTrk& t,
                        double out[2]) {
  const CrankObj& obj = st.crank.Obj(o);
  const CrankLens& lens = *obj.lens;
  const double F = lens.FocalAt(f);
  const double k[3] = {F, -F * lens.aspect, -1};
  Geometry g;
  BuildGeometry(obj, f, t, k, g);
  const double depth_y = g.q[2] + AnamorphicOffset(lens, obj, t, f);
  if (g.q[2] == 0 || depth_y == 0) return false;
  const double in[2] = {g.q[0] / g.q[2], g.q[1] / depth_y};
  LensPartials res;
  Distort(st, lens, obj.lensIndex, f, in, res, MatBlock(), true);
  out[0] = res.out[0];
  out[1] = res.out[1];
  return true;
}

bool BuildObservation(BundleState& st, int32_t o, int32_t f, const CrankTrk& t,
                      PartialsWorkspace& scratch, ObservationJacobian& jac) {
  if (t.column < 0 || !t.solved || t.dropped || !t.WeightedAt(f)) return false;
  Crank& crank = st.crank;
  const CrankObj& obj = crank.Obj(o);
  const CrankLens& lens = *obj.lens;
  const int32_t li = obj.lensIndex;
  const LayoutObject& lo = crank.bundleProblem.objects[o];
  const LayoutLens& ll = crank.bundleProblem.lenses[li];
  const double F = lens.FocalAt(f), a = lens.aspect;
  const double k[3] = {F, -F * a, -1};
  Geometry g;
  BuildGeometry(obj, f, t, k, g);
  const double L = 1 / obj.worldSize;
  const double ana = AnamorphicOffset(lens, obj, t, f);
  const double w = 1 / g.q[2], v = 1 / (g.q[2] + ana);
  const double xu = g.q[0] * w, yu = g.q[1] * v;
  const Projector pr{w, v, xu * w, yu * v};

  Observation& ob = jac.ob;
  ob = Observation();
  ob.block = lo.block[f];
  ob.pointColumn = t.column;
  pr.Columns(g.KR, ob.point, 3, 0, 0);

  const int32_t bits = HardBits(crank, obj, f);
  const int32_t pose_n = obj.tripod ? 3 : 6;
  double* objPart = jac.objPart;
  std::fill(objPart, objPart + 12, 0.0);
  pr.Columns(g.Krot, objPart, pose_n, 0, bits >> 3);
  if (pose_n == 6) pr.Columns(g.Kpos, objPart, pose_n, 3, bits & 7);

  double* camPart = jac.camPart;
  std::fill(camPart, camPart + 12, 0.0);
  int32_t cam_n = 0, cam_offset = -1, cam_index = -1;
  if (g.camera_part) {
    const CrankObj& cam = *lens.cameraObj;
    cam_index = cam.object;
    const LayoutObject& lc = crank.bundleProblem.objects[cam_index];
    if (lc.active && cam.camValid[f] && lc.block[f] >= 0 && lc.block[f] == ob.block) {
      cam_n = cam.tripod ? 3 : 6;
      cam_offset = lc.offset[f];
      const int32_t cbits = HardBits(crank, cam, f);
      pr.Columns(g.KrotCam, camPart, cam_n, 0, cbits >> 3);
      if (cam_n == 6) pr.Columns(g.KposCam, camPart, cam_n, 3, cbits & 7);
    }
  }

  // Distortion: the lens columns go into the worker's scratch.
  const int32_t gcount = ll.global_count;
  scratch.lensCols.ResizeGrowOnly(2, gcount > 0 ? gcount : 1);
  std::fill(scratch.lensCols.data, scratch.lensCols.data + 2 * std::max(gcount, 1), 0.0);
  MatBlock lens_cols(scratch.lensCols.data, 2, gcount, gcount);
  LensPartials res;
  const double in[2] = {xu, yu};
  Distort(st, lens, li, f, in, res, lens_cols, false);

  const CrankTrk::Obs& obs = t.obs[f];
  const double sy = obs.weight, sx = obs.weight * a;
  double seen[2], by_rs[2];
  ObservedAt(lens, t, f, seen, by_rs);
  ob.r[0] = (seen[0] - res.out[0]) * sx;
  ob.r[1] = (seen[1] - res.out[1]) * sy;
  // The anamorphic distance moves the vertical depth by L per unit: (0, -U L) through the lens,
  // into the columns of its keys (a distance solved by frame has no global column).
  if (lens.anaTrack && !t.isFar && gcount > 0) {
    Matrix d(2, 1);
    d(0) = res.M[0][1] * -pr.U * L;
    d(1) = res.M[1][1] * -pr.U * L;
    lens.anaTrack->AddKeyPartials(f, d, 0, scratch.lensCols);
  }
  // The rolling shutter moves the observation, not the prediction: its column is the
  // observation's derivative negated, in image space (no lens derivative).
  if (ll.rolling_shutter_offset >= 0) {
    scratch.lensCols(0, ll.rolling_shutter_offset) = -by_rs[0];
    scratch.lensCols(1, ll.rolling_shutter_offset) = -by_rs[1];
  }
  Finish(ob.point, 3, res.M, sx, sy, true);
  Finish(objPart, pose_n, res.M, sx, sy, true);
  if (cam_n) Finish(camPart, cam_n, res.M, sx, sy, true);
  double* fovPart = jac.fovPart;
  fovPart[0] = res.frame_fov[0] * sx;
  fovPart[1] = res.frame_fov[1] * sy;
  // A field-of-view target with no weight holds the frame's field of view where it is.
  if (!lens.zoomSeedFocal.empty() && lens.zoomSeedFocal[f] != 0 && lens.zoomSeedWeight[f] == 0) {
    fovPart[0] = fovPart[1] = 0;
    const int32_t fov = st.lensColumns[li].fov;
    if (fov >= 0) scratch.lensCols(0, fov) = scratch.lensCols(1, fov) = 0;
  }
  if (gcount > 0) Finish(scratch.lensCols.data, gcount, res.M, sx, sy, false);

  // The object's pose; its position moves to the global columns on frames of a shared position.
  const int32_t shared = lo.shared_column.empty() ? -1 : lo.shared_column[f];
  double* objRot = jac.objRot;
  double* objPos = jac.objPos;
  if (shared >= 0 && pose_n == 6) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        objRot[r * 3 + c] = objPart[r * 6 + c];
        objPos[r * 3 + c] = objPart[r * 6 + 3 + c];
      }
    ob.blockParts[ob.blockPartCount++] = {objRot, 3, lo.offset[f]};
    ob.globalParts[ob.globalPartCount++] = {objPos, 3, shared};
  } else {
    ob.blockParts[ob.blockPartCount++] = {objPart, pose_n, lo.offset[f]};
  }
  double* camRot = jac.camRot;
  double* camPos = jac.camPos;
  if (cam_n) {
    const LayoutObject& lc = crank.bundleProblem.objects[cam_index];
    const int32_t cshared = lc.shared_column.empty() ? -1 : lc.shared_column[f];
    if (cshared >= 0 && cam_n == 6) {
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
          camRot[r * 3 + c] = camPart[r * 6 + c];
          camPos[r * 3 + c] = camPart[r * 6 + 3 + c];
        }
      ob.blockParts[ob.blockPartCount++] = {camRot, 3, cam_offset};
      ob.globalParts[ob.globalPartCount++] = {camPos, 3, cshared};
    } else {
      ob.blockParts[ob.blockPartCount++] = {camPart, cam_n, cam_offset};
    }
  }
  const BlockSlot fov_slot = ll.frame_fov.empty() ? BlockSlot() : ll.frame_fov[f];
  if (fov_slot.block >= 0 && fov_slot.block == ob.block) {
    ob.blockParts[ob.blockPartCount++] = {fovPart, 1, fov_slot.offset};
  }
  if (gcount > 0) {
    ob.globalParts[ob.globalPartCount++] = {scratch.lensCols.data, gcount, ll.first_global};
  }
  return true;
}

int32_t ObservationPartials(BundleState& st, int32_t o, int32_t f, const CrankTrk& t,
                            PartialsWorkspace& scratch, PartialsWorkspace* acc) {
  ObservationJacobian jac;
  if (!BuildObservation(st, o, f, t, scratch, jac)) return 0;
  AccumulateObservation(st, jac.ob, acc);
  return 1;
}

}  // namespace molt
