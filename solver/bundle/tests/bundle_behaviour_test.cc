// The run's handling of runaway trackers, constraints and soft locks, empty solves and trouble,
// on synthetic scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/bundle/bundle_iterate.h"
#include "solver/bundle/runaway_trackers.h"
#include "solver/bundle/tests/synthetic_fixture.h"

namespace molt {
namespace {

using BundleBehaviourTest = SyntheticTest;

double Norm3(const Matrix& a) { return std::sqrt(a(0) * a(0) + a(1) * a(1) + a(2) * a(2)); }

// A point planted behind the camera is taken out; one planted far beyond any parallax is made
// far (a direction at the world size, a quarter of its weight); locked or near ones stay.
TEST_F(BundleBehaviourTest, RunawayTrackersAreCaught) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  BundleAdjuster bundle(c);
  bundle.BuildLayout();
  CrankObj& cam = c.Obj(0);
  CrankTrk& behind = *cam.trk[10];
  CrankTrk& far = *cam.trk[11];
  CrankTrk& locked = *cam.trk[0];
  // Behind: 5 units along the camera's +z axis (it looks down -z) at the reference frame.
  for (int i = 0; i < 3; ++i) behind.position(i) = cam.pos[0](i) + 5 * cam.rot[0](2, i);
  for (int i = 0; i < 3; ++i) far.position(i) = cam.pos[15](i) - 1e6 * cam.rot[15](2, i);
  for (int i = 0; i < 3; ++i) locked.position(i) = cam.pos[15](i) - 1e6 * cam.rot[15](2, i);
  const float weight = far.obs[15].weight;
  EXPECT_EQ(CatchRunawayTrackers(bundle.state()), 2);
  EXPECT_TRUE(behind.dropped && !behind.solved);
  EXPECT_TRUE(far.isFar && far.solved && !far.dropped);
  EXPECT_NEAR(Norm3(far.position), spec.worldSize, 1e-9);
  EXPECT_EQ(far.obs[15].weight, weight * 0.25f);
  EXPECT_FALSE(locked.isFar || locked.dropped);
  EXPECT_EQ(CatchRunawayTrackers(bundle.state()), 0);
}

// "Never convert to Far" leaves distant trackers alone; a camera that never moves keeps all.
TEST_F(BundleBehaviourTest, RunawayModesAndStillCamera) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  BundleAdjuster bundle(c);
  bundle.BuildLayout();
  CrankObj& cam = c.Obj(0);
  for (int i = 0; i < 3; ++i) cam.trk[11]->position(i) = cam.pos[15](i) - 1e6 * cam.rot[15](2, i);
  cam.noFarConvert = 1;
  EXPECT_EQ(CatchRunawayTrackers(bundle.state()), 0);
  for (int32_t f = 0; f < cam.nframe; ++f) cam.pos[f].CopyFrom(cam.pos[0]);
  cam.noFarConvert = 0;
  EXPECT_EQ(CatchRunawayTrackers(bundle.state()), 0);
}

// A run with a planted runaway point reports it and still converges on the rest.
TEST_F(BundleBehaviourTest, RunReportsRunawayTrackers) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  CrankObj& cam = c.Obj(0);
  for (int i = 0; i < 3; ++i) cam.trk[20]->position(i) = cam.pos[0](i) + 40 * cam.rot[0](2, i);
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 1);
  EXPECT_TRUE(log_.Has("Caught 1 runaway trackers"));
  EXPECT_TRUE(cam.trk[20]->dropped);
  EXPECT_LT(cam.rmsError, NoiseLevelHpix());
}

// Hard path locks keep a frame's pose where it was; a heavy soft lock pulls a frame's position
// onto its target; a heavy distance lock holds the camera's distance from the origin; the
// locked points stay at their targets.
TEST_F(BundleBehaviourTest, LocksHold) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  CrankObj& cam = c.Obj(0);
  const int32_t n = cam.nframe;
  ClearLocks(cam, false);
  cam.pathLock.assign(n, Vector{});
  cam.pathIsLocked[5] = cam.pathZap[5] = 0x3f;  // hard: position and rotation
  cam.pathIsLocked[9] = 7;                     // soft position lock
  for (int a = 0; a < 3; ++a) cam.pathWeight[a][9] = 1e4;
  const Vector target9 = truth_.cameraPos[9] + Vector{0.3, -0.2, 0.1};
  cam.pathLock[9] = target9;
  cam.distWeight.assign(n, 0.0);
  cam.distValue.assign(n, 0.0);
  cam.distWeight[20] = 1e3;
  cam.distValue[20] = Length(truth_.cameraPos[20]) + 0.4;
  Matrix pos5(3, 1), rot5(3, 3);
  pos5.CopyFrom(cam.pos[5]);
  rot5.CopyFrom(cam.rot[5]);
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cam.pos[5](i), pos5(i));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cam.rot[5].data[i], rot5.data[i]);
  EXPECT_NEAR(cam.pos[9](0), target9.x, 2e-3);
  EXPECT_NEAR(cam.pos[9](1), target9.y, 2e-3);
  EXPECT_NEAR(cam.pos[9](2), target9.z, 2e-3);
  EXPECT_NEAR(Norm3(cam.pos[20]), cam.distValue[20], 2e-3);
}

// The angle of the turn between two rotations.
double TurnBetween(const Matrix& a, const Matrix& b) {
  double trace = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) trace += a(i, k) * b(i, k);
  return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

// A soft rotation lock on one frame pulls that frame's rotation from where the footage puts it
// toward the target angles, the more the heavier its weight: a slight weight leaves it where
// the run without the lock puts it, a heavy one brings it to the target. Noise-free footage
// keeps the unlocked run at one answer; the frame's tilt is near the gimbal, so turns are
// compared rather than angles.
TEST_F(BundleBehaviourTest, RotationSoftLockPullsByWeight) {
  const Vector offset{0.05, -0.04, 0.03};
  double previous_gap = std::numeric_limits<double>::infinity();
  Matrix unlocked(3, 3);
  for (const double weight : {0.0, 1e-3, 0.1, 1e4}) {
    SCOPED_TRACE(weight);
    SyntheticSpec spec;
    spec.noisePixels = 0;
    Crank& c = BuildSynthetic(spec);
    CrankObj& cam = c.Obj(0);
    ClearLocks(cam, true);
    Matrix truth(3, 3), target(3, 3);
    for (int i = 0; i < 9; ++i) truth.data[i] = truth_.cameraRot[9][i];
    Vector truth_angles;
    SetAnglesFromRot(truth_angles, truth, 0);
    cam.rotateLock[9] = truth_angles + offset;
    SetRotFromAngles(target, cam.rotateLock[9], 0);
    cam.pathIsLocked[9] = 0x38;
    for (int a = 3; a < 6; ++a) cam.pathWeight[a][9] = weight;
    BundleAdjuster bundle(c);
    EXPECT_EQ(bundle.Run(), 1);
    const double gap = TurnBetween(cam.rot[9], target);
    if (weight == 0) {
      unlocked.CopyFrom(cam.rot[9]);
      previous_gap = gap;
      continue;
    }
    const double moved = TurnBetween(cam.rot[9], unlocked);
    EXPECT_LT(gap, previous_gap);
    previous_gap = gap;
    if (weight < 0.01) {
      EXPECT_LT(moved, 1e-4);
    } else if (weight > 1e3) {
      EXPECT_LT(gap, 1e-6);
    } else {
      EXPECT_GT(gap, 1e-3);
      EXPECT_GT(moved, 1e-3);
    }
  }
}

// No trackers, or no solved frames: the run reports a progress share in range and ends.
TEST_F(BundleBehaviourTest, EmptySolvesReportProgressSafely) {
  for (bool frames : {true, false}) {
    TearDown();
    SetUp();
    Crank& c = Build();
    CrankObj& cam = c.Obj(0);
    for (int32_t i = 0; i < cam.nframe && frames; ++i) {
      cam.SetCamValid(i, 1);
      c.lenses[0]->SetLensValid(i, 1);
    }
    cam.validCount = frames ? cam.nframe : 0;
    int32_t shown = -1;
    BundleAdjuster bundle(c, [&shown](int32_t p) { shown = p; });
    bundle.Run();
    EXPECT_GE(shown, 0);
    EXPECT_LE(shown, 100);
  }
}

// Trouble (a reduced matrix that is not positive definite, made here by a negative damping)
// by the solve's trouble mode: after the grace period "Stop" fails the iteration and "Advance
// and hope" lets the solve go on, marked as not converged; within the grace period the slow
// solve takes over and the step is made.
TEST_F(BundleBehaviourTest, TroubleByMode) {
  struct Case {
    int32_t mode;
    bool late;
    int expected;
    const char* message;
  };
  const Case cases[] = {
      {0, true, kIterateFailed, "\rNot a crisp solution, stopping the solve for examination and repair."},
      {1, true, kIterateFinished,
       "\rWarning: not a crisp solution, advancing to next step and hoping for the best."},
      {0, false, kIterateStepDone, "\rWarning: not a crisp solution, using safer algorithm"},
      {2, true, kIterateStepDone, "\rWarning: not a crisp solution, using safer algorithm"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    TearDown();
    SetUp();
    cancel_ = kSolveRun;
    SyntheticSpec spec;
    Crank& c = BuildSynthetic(spec);
    BundleAdjuster bundle(c);
    bundle.BuildLayout();
    c.troubleMode = k.mode;
    c.stopwatch.start_count = k.late ? 0 : ReadPerformanceCounter();
    c.lambda = -1e6;
    double step = 0.5;
    EXPECT_EQ(BundleIterate(bundle.state(), step), k.expected);
    EXPECT_TRUE(log_.Has(k.message));
    EXPECT_EQ(bundle.state().troublePassed, k.mode == 1);
    EXPECT_EQ(c.safer, k.expected == kIterateStepDone ? 1 : 0);
  }
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

// The run's limits: no iteration at all with maxiters 0 (stopping only when the iteration limit
// stops the solve), and an error at or above the limit stops it for the artist.
TEST_F(BundleBehaviourTest, IterationAndErrorLimits) {
  struct Case {
    int32_t maxIterations, stopOnIterations;
    double limit;
    int expected;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, 0, 1, "\rOptimization complete, 0 iterations, RMS error 26.38 hpix (FOV 67.4 deg)"},
      {0, 1, 0, 0, "Reached the maximum iteration count, stopping for artist intervention."},
      {200, 0, 0.1, 0, "Camera01: Error of 0.7 exceeds 0.1 hpix error limit, stopping solve for "
                       "artist intervention."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    TearDown();
    SetUp();
    cancel_ = kSolveRun;
    SyntheticSpec spec;
    Crank& c = BuildSynthetic(spec);
    c.maxIterations = k.maxIterations;
    c.stopOnIterations = k.stopOnIterations;
    c.stopErrorHpix = k.limit;
    c.Obj(0).name = StringBuf("Camera01");
    BundleAdjuster bundle(c);
    EXPECT_EQ(bundle.Run(), k.expected);
    EXPECT_EQ(cancel_, k.expected ? kSolveRun : kSolveFailed);
    EXPECT_TRUE(log_.Has(k.message));
    EXPECT_TRUE(log_.Has("Beginning optimization: 1/0 objs, 30/0 frms, 60/0 pts active/remaining."));
  }
}

// A frame whose trackers are all gone stops the run before any iteration.
TEST_F(BundleBehaviourTest, FrameWithoutTrackersAborts) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  for (auto& t : c.Obj(0).trk) t->obs[7].weight = 0;
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 0);
  EXPECT_EQ(cancel_, kSolveFailed);
  EXPECT_TRUE(log_.Has("*** CRUCIAL: Some active frames no longer have any trackers, abort. ****"));
  EXPECT_TRUE(log_.Has("Use 'Unsolve frames' on Advanced Solver Settings to fix this."));
}

// A stop requested by the user between iterations ends the run and keeps the request.
TEST_F(BundleBehaviourTest, UserStopIsKept) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  cancel_ = kSolveStopRequested;
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 0);
  EXPECT_EQ(cancel_, kSolveStopRequested);
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

// A solve without a camera (a damaged scene) has nothing to optimise and ends quietly.
TEST_F(BundleBehaviourTest, NoCameraNoLayout) {
  Crank& c = Build();
  c.lensCount = 0;
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 1);
  EXPECT_EQ(c.itersDone, 0);
}

// A zooming lens solves every frame's field of view, except where a target with no weight holds
// it; a weighted target pulls the frame's field of view onto it.
TEST_F(BundleBehaviourTest, FieldOfViewHoldsAndTargets) {
  SyntheticSpec spec;
  SetObj(kCamera, OBJ_LENSMODE, kLensZooming);
  Crank& c = BuildSynthetic(spec);
  CrankLens& lens = *c.lenses[0];
  lens.zoomSeedFocal.assign(lens.nframe, 0.0);
  lens.zoomSeedWeight.assign(lens.nframe, 0.0);
  for (int32_t f = 0; f < lens.nframe; ++f) lens.focal[f] = 1.01;
  lens.zoomSeedFocal[4] = 1.3;  // held: no weight
  lens.zoomSeedFocal[12] = 1.2 * spec.focal;
  lens.zoomSeedWeight[12] = 1e4;
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 1);
  EXPECT_EQ(lens.focal[4], 1.01);
  EXPECT_NEAR(lens.focal[12], 1.2, 1e-3);
}

}  // namespace
}  // namespace molt
