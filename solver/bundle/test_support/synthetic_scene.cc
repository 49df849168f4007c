/*
 * Builds a known single-camera scene for tests. AddSyntheticTrackers creates one tracker row per
 * point, enabled over the frame span that SyntheticSpan gives it. FillSyntheticCrank fills lens 0
 * and object 0 of an already built crank: it places one true point per tracker, projects it into
 * noisy observations over the tracker's span, and jitters the starting points and poses away from
 * the truth. The tracker index k must mean the same in both calls, since both derive spans from
 * it. The returned truth holds the true rotations, positions, points, focal and k2 to compare the
 * solve against.
 */
#include "solver/bundle/test_support/synthetic_scene.h"

#include <cmath>

#include "scene/document/scene_document.h"
#include "solver/crank/crank.h"
#include "tracking/tracker_records.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// The camera's rotation at frame i: a slow pan and tilt, world to camera.
void TrueRotation(const SyntheticSpec& spec, int32_t i, Matrix& R) {
  // t runs from 0 at the first frame to 1 at the last; a single frame stays at 0.
  const double t = spec.frames > 1 ? static_cast<double>(i) / (spec.frames - 1) : 0.0;
  Matrix angles(3, 1);
  angles(0) = 0.05 * std::sin(3 * t);
  angles(1) = -0.15 + 0.3 * t;
  angles(2) = 0.02 * std::cos(2 * t);
  R.SetRotation3(angles);
}

Vector TruePosition(const SyntheticSpec& spec, int32_t i) {
  const double t = spec.frames > 1 ? static_cast<double>(i) / (spec.frames - 1) : 0.0;
  // The path runs from x = -4 to 4 with a small sway in y and a rise of 1.5 in z.
  return Vector{-4 + 8 * t, 0.5 * std::sin(4 * t), 1.5 * t};
}

// Projects a world point through the camera (no distortion, then the quadratic term).
bool Project(const SyntheticSpec& spec, const Matrix& R, const Vector& C, const Vector& P,
             double aspect, double out[2]) {
  const double d[3] = {P.x - C.x, P.y - C.y, P.z - C.z};
  double u[3];
  for (int r = 0; r < 3; ++r) u[r] = R(r, 0) * d[0] + R(r, 1) * d[1] + R(r, 2) * d[2];
  // The camera looks down its -z axis; points less than 0.5 in front are rejected.
  if (u[2] > -0.5) return false;  // behind or too near
  const double x = spec.focal * u[0] / -u[2];
  // y is flipped and scaled by the aspect, so both coordinates run about -1 to 1 across the image.
  const double y = -spec.focal * aspect * u[1] / -u[2];
  // Quadratic radial factor: k2 = 0.1, x = 0.5, y = 0 and aspect 1.5 give m = 1 + 0.1 * 0.5625 =
  // 1.05625.
  const double m = 1 + spec.k2 * (aspect * aspect * x * x + y * y);
  out[0] = x * m;
  out[1] = y * m;
  // Only projections within 1.1 of the centre on both axes count as seen.
  return std::fabs(out[0]) < 1.1 && std::fabs(out[1]) < 1.1;
}

}  // namespace

void SyntheticSpan(const SyntheticSpec& spec, int32_t k, int32_t* first, int32_t* last) {
  // A span of 0 or less, or covering all frames, gives every tracker the whole range.
  if (spec.span <= 0 || spec.span >= spec.frames) {
    *first = 0;
    *last = spec.frames - 1;
    return;
  }
  const int32_t starts = spec.frames - spec.span + 1;
  *first = static_cast<int32_t>(static_cast<int64_t>(k) * starts / std::max(spec.points, 1));
  *last = *first + spec.span - 1;
}

void AddSyntheticTrackers(SceneDocument& doc, const SyntheticSpec& spec) {
  TrkAxs& trackers = doc.trackers();
  for (int32_t k = 0; k < spec.points; ++k) {
    int32_t first, last;
    SyntheticSpan(spec, k, &first, &last);
    const int32_t row = trackers.NewTracker(0);
    trackers.SetEnableKey(row, 0, 1);
    // Only the span's two end frames get a history entry, both marked visited and valid.
    trackers.SetHistAt(row, first, kHistVisited | kHistValid, Point{0, 0}, 0, 1);
    trackers.SetHistAt(row, last, kHistVisited | kHistValid, Point{0, 0}, 0, 1);
  }
}

SyntheticTruth FillSyntheticCrank(Crank& crank, const SyntheticSpec& spec) {
  // Everything random comes from the seed, so one spec always gives the same scene.
  std::mt19937_64 rng(spec.seed);
  std::normal_distribution<double> gauss(0, 1);
  std::uniform_real_distribution<double> uni(-1, 1);
  SyntheticTruth truth;
  truth.focal = spec.focal;
  truth.k2 = spec.k2;
  CrankLens& lens = *crank.lenses[0];
  CrankObj& cam = crank.Obj(0);
  const double aspect = static_cast<double>(spec.imageWidth) / spec.imageHeight;
  lens.aspect = aspect;
  lens.imageWidth = spec.imageWidth;
  lens.imageHeight = spec.imageHeight;
  lens.focalScale = spec.focal;
  // Per-frame focal factors are 1, so focalScale alone carries the true focal.
  std::fill(lens.focal.begin(), lens.focal.end(), 1.0);
  lens.lens.k2 = spec.k2;
  if (spec.knownLens) lens.lensMode = kLensKnown;
  cam.worldSize = spec.worldSize;
  cam.weight = 1;
  for (int32_t i = 0; i < cam.nframe; ++i) {
    cam.SetCamValid(i, 1);
    lens.SetLensValid(i, 1);
  }
  cam.validCount = cam.nframe;
  Matrix R(3, 3);
  for (int32_t i = 0; i < spec.frames; ++i) {
    TrueRotation(spec, i, R);
    truth.cameraRot.emplace_back(R.data, R.data + 9);
    truth.cameraPos.push_back(TruePosition(spec, i));
  }
  // Points in a slab in front of the path; each tracker's span sees its point.
  const double sx = spec.noisePixels / (0.5 * spec.imageWidth);
  const double sy = spec.noisePixels / (0.5 * spec.imageHeight);
  for (int32_t k = 0; k < static_cast<int32_t>(cam.trk.size()); ++k) {
    CrankTrk& t = *cam.trk[k];
    int32_t first, last;
    SyntheticSpan(spec, k, &first, &last);
    const int32_t mid = (first + last) / 2;
    const Vector C = truth.cameraPos[mid];
    Vector P;
    // A point in the middle frame's view, 12 to 30 units ahead.
    for (int tries = 0; tries < 100; ++tries) {
      // Depth uniform in 12 to 30, as uni gives -1 to 1.
      const double depth = 12 + 18 * (uni(rng) + 1) / 2;
      // Offsets keep the point within half a unit sideways and 0.3 vertically of the middle
      // frame's image centre.
      const double cx = uni(rng) * 0.5 * depth / spec.focal, cy = uni(rng) * 0.3 * depth / spec.focal;
      Matrix Rm(3, 3);
      TrueRotation(spec, mid, Rm);
      // Camera-space point (cx, cy, -depth) back to the world: X = R^T u + C.
      const double u[3] = {cx, cy, -depth};
      P = Vector{C.x + Rm(0, 0) * u[0] + Rm(1, 0) * u[1] + Rm(2, 0) * u[2],
                 C.y + Rm(0, 1) * u[0] + Rm(1, 1) * u[1] + Rm(2, 1) * u[2],
                 C.z + Rm(0, 2) * u[0] + Rm(1, 2) * u[1] + Rm(2, 2) * u[2]};
      break;
    }
    truth.points.push_back(P);
    // Every observation is reset first, so frames outside the span or not seen keep defaults.
    for (CrankTrk::Obs& o : t.obs) o = CrankTrk::Obs();
    for (int32_t f = first; f <= last && f < spec.frames; ++f) {
      Matrix Rf(3, 3);
      TrueRotation(spec, f, Rf);
      double xy[2];
      if (!Project(spec, Rf, truth.cameraPos[f], P, aspect, xy)) continue;
      t.obs[f].x = static_cast<float>(xy[0] + sx * gauss(rng));
      t.obs[f].y = static_cast<float>(xy[1] + sy * gauss(rng));
      t.obs[f].weight = 1;
    }
    t.CountObservations();
    t.solved = 1;
    t.dropped = 0;
    t.isFar = 0;
    // The starting point is the truth plus pointJitter noise on each axis.
    t.position(0) = P.x + spec.pointJitter * gauss(rng);
    t.position(1) = P.y + spec.pointJitter * gauss(rng);
    t.position(2) = P.z + spec.pointJitter * gauss(rng);
    if (k < spec.lockedPoints) {
      // The first lockedPoints trackers are locked on all three axes at their true points.
      t.lockFlags = 7;
      t.lockPosition(0) = P.x;
      t.lockPosition(1) = P.y;
      t.lockPosition(2) = P.z;
    } else {
      t.lockFlags = 0;
    }
  }
  crank.constrainActive = spec.lockedPoints > 0 ? 1 : 0;
  Matrix jitter(3, 1), turn(3, 3);
  for (int32_t i = 0; i < spec.frames; ++i) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) R(r, c) = truth.cameraRot[i][r * 3 + c];
    for (int a = 0; a < 3; ++a) jitter(a) = spec.rotJitter * gauss(rng);
    turn.SetRotation3(jitter);
    // Start rotation: the truth turned on its world side by a small random rotation.
    cam.rot[i].SetProduct(turn, R);
    const Vector C = truth.cameraPos[i];
    cam.pos[i](0) = C.x + spec.posJitter * gauss(rng);
    cam.pos[i](1) = C.y + spec.posJitter * gauss(rng);
    cam.pos[i](2) = C.z + spec.posJitter * gauss(rng);
  }
  return truth;
}

}  // namespace molt
