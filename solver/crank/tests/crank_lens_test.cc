#include "solver/crank/crank_lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lens/lens_kinds.h"
#include "solver/crank/stereo_geometry.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kShotDecimateAttr = 122;

class CrankLensTest : public CrankSceneTest {
 protected:
  CrankLens& Lens() {
    phase_ = std::make_unique<RegularScenePhase>(doc_.get());
    lens_ = std::make_unique<CrankLens>(*phase_, nullptr, kCamera);
    return *lens_;
  }
  std::unique_ptr<CrankLens> lens_;
};

// Solver frames: the shot range in steps of the decimation, without skipped frames.
TEST_F(CrankLensTest, SolverFramesFromTheShotRange) {
  struct Case {
    int32_t start, end, decimate;
    std::vector<int32_t> skipped, expected;
  };
  const Case cases[] = {
      {10, 20, 3, {16}, {10, 13, 19}},
      {0, 4, 1, {}, {0, 1, 2, 3, 4}},
      {0, 4, 1, {0, 4}, {1, 2, 3}},
      {5, 9, 10, {}, {5}},
      {0, 3, 0, {}, {0, 1, 2, 3}},   // a decimation below 1 takes every frame
      {0, 3, -4, {2}, {0, 1, 3}},
      {7, 6, 1, {}, {}},             // an empty range
  };
  for (const Case& c : cases) {
    SetShotRange(0, c.start, c.end);
    SetStoreInt(*doc_, c.decimate, SHOT, 0, kShotDecimateAttr);
    const uint8_t zero = 0, one = 1;
    for (int f = 0; f <= 25; ++f) doc_->Set(DT_CHAR, &zero, 1, SHOT, 0, SHOT_SKIPFRAME, f);
    for (int32_t f : c.skipped) doc_->Set(DT_CHAR, &one, 1, SHOT, 0, SHOT_SKIPFRAME, f);
    CrankLens& lens = Lens();
    EXPECT_EQ(lens.frames, c.expected) << c.start << ".." << c.end << " by " << c.decimate;
    EXPECT_EQ(lens.nframe, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(lens.focal.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(lens.FrameIndexOf(c.expected[i]), static_cast<int32_t>(i));
    }
  }
  EXPECT_EQ(lens_->FrameIndexOf(8), -1);
}

// A known lens is valid exactly on the frames whose seed field of view has an entry.
TEST_F(CrankLensTest, KnownLensTakesTheSeedFieldOfView) {
  SetShotRange(0, 0, 7);
  SetObj(kCamera, OBJ_LENSMODE, kLensKnown);
  doc_->PutNode(nullptr, OBJECT, kCamera, OBJ_FOVSEED);
  NewStoreList(*doc_, DT_FOVKEY, FovKey{}, OBJECT, kCamera, OBJ_FOVSEED);
  doc_->objects().SetFovSeed(kCamera, 3, kPi / 2, kKey);
  doc_->objects().SetFovSeed(kCamera, 5, kPi / 3, kValue);
  doc_->objects().SetFovSeed(kCamera, 7, kPi / 3, kKey);
  doc_->objects().SetFovSeed(kCamera, 1, 0.0, kKey);  // damaged: no focal factor from it
  doc_->objects().SetFovSeed(kCamera, 2, std::nan(""), kKey);
  CrankLens& lens = Lens();
  const std::vector<uint8_t> valid = {0, 0, 0, 1, 0, 1, 0, 1};
  EXPECT_EQ(lens.lensValid, valid);
  EXPECT_EQ(lens.validCount, 3);
  EXPECT_DOUBLE_EQ(lens.focal[3], 1.0);
  EXPECT_DOUBLE_EQ(lens.focal[5], 1 / std::tan(kPi / 6));
  EXPECT_EQ(lens.focal[4], 1.0);
  EXPECT_EQ(lens.focal[1], 1.0);
  EXPECT_EQ(lens.focal[2], 1.0);

  // Fixed with an estimate: the seed at the first solver frame, 45 degrees without one.
  SetObj(kCamera, OBJ_LENSMODE, kLensFixedEstimate);
  EXPECT_EQ(Lens().validCount, 0);
  EXPECT_DOUBLE_EQ(lens_->estimateFocal, 1 / std::tan(kPi / 8));
  SetShotRange(0, 3, 7);
  EXPECT_DOUBLE_EQ(Lens().estimateFocal, 1.0);
}

TEST_F(CrankLensTest, ClassicValuesAndRollingShutter) {
  SetObj(kCamera, OBJ_CALCLD, kCalcQuadratic | kCalcSquashFov | kCalcRolling | kCalcZooming);
  SetObjD(kCamera, OBJ_DISTORT, -0.05);
  SetObjD(kCamera, kObjEccentricityAttr, -0.5);
  SetObjD(kCamera, kObjSquashFovAttr, kPi / 2);
  SetObjD(kCamera, kObjRollingAttr, 0.3);
  SetStoreDouble(*doc_, 1.5, SHOT, 0, SHOT_SQEZ);
  CrankLens& lens = Lens();
  EXPECT_EQ(lens.lens.kind, LENSTYPE_PERSP);
  EXPECT_EQ(lens.lens.k2, -0.05);
  EXPECT_EQ(lens.lens.ecc2, -0.25);
  EXPECT_DOUBLE_EQ(lens.lens.fref, 1.0);
  EXPECT_EQ(lens.lens.zoom, 1);
  EXPECT_EQ(lens.lens.squeeze, 1.5);
  const int32_t expected[7] = {1, 0, 0, 0, 0, 0, 1};
  for (int b = 0; b < 7; ++b) EXPECT_EQ(lens.classicSolve[b], expected[b]) << b;
  EXPECT_EQ(lens.rollingShutter, 0.3);
  EXPECT_EQ(lens.solveRolling, 1);
  EXPECT_TRUE(lens.tracks.empty());

  // The shot's own rolling shutter wins, and is not solved.
  SetStoreInt(*doc_, 1, SHOT, 0, 107);
  SetStoreDouble(*doc_, 0.5, SHOT, 0, 108);
  EXPECT_EQ(Lens().rollingShutter, 0.5);
  EXPECT_EQ(lens_->solveRolling, 0);

  // A 360-degree shot: the lens is known and nothing of it is calculated.
  SetStoreInt(*doc_, 1, SHOT, 0, kShotVrModeAttr);
  SetObj(kCamera, OBJ_LENSMODE, kLensZooming);
  EXPECT_EQ(Lens().lensMode, kLensKnown);
  EXPECT_EQ(lens_->isVR, 1);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(lens_->classicSolve[b], 0);
}

TEST_F(CrankLensTest, AnamorphicDistanceTrack) {
  doc_->objects().SetObjAdvLensType(kCamera, LENSTYPE_ANAMORPH6);
  SetObj(kCamera, kObjAnaDistModeAttr, ALPMODE_MANUAL);
  doc_->objects().DeleteAnaDistKeys(kCamera, 0, kDeleteEveryKey);
  EXPECT_FALSE(Lens().anaTrack);  // a manual distance of 0 is none
  EXPECT_EQ(lens_->tracks.size(), 23u);
  doc_->objects().SetAnaDistKey(kCamera, 0, 4.0);
  ASSERT_TRUE(Lens().anaTrack);
  EXPECT_EQ(lens_->anaTrack->ValueAt(3), 4.0);
  SetObj(kCamera, kObjAnaDistModeAttr, ALPMODE_BYFRAME);
  CrankLens& lens = Lens();
  ASSERT_TRUE(lens.anaTrack);
  EXPECT_EQ(lens.byFrameCount, 1);
  EXPECT_EQ(lens.byFrameList[0], kParamAnamorphicDistance);
  EXPECT_EQ(lens.anaTrack->frameColumn, 0);
}

// Zooming with a field-of-view lock: the seed focal factor and the lock's weight on the locked
// frames.
TEST_F(CrankLensTest, ZoomSeedOnLockedFrames) {
  SetObj(kCamera, OBJ_LENSMODE, kLensZooming);
  doc_->objects().SetFovSeed(kCamera, 0, kPi / 2, kKey);
  doc_->objects().InterpolateFov(kCamera, 1);
  ObjAxs& o = doc_->objects();
  o.SetAxisLockFlags(kCamera, 5, kLockFov, kLockFov);
  o.SetAxisLockFlags(kCamera, 10, 0, kLockFov);
  o.SetSoftWeightKey(kCamera, 6, 0, 60.0);
  o.SetSoftWeightKey(kCamera, 6, 7, 60.0);
  o.SetSoftWeightKey(kCamera, 6, 8, 0.0);
  CrankLens& lens = Lens();
  ASSERT_EQ(lens.zoomSeedFocal.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(lens.zooming, 1);
  EXPECT_EQ(lens.zoomSeedFocal[4], 0);
  EXPECT_DOUBLE_EQ(lens.zoomSeedFocal[5], 1.0);
  EXPECT_NEAR(lens.zoomSeedWeight[5], 1.0, 1e-12);
  EXPECT_EQ(lens.zoomSeedWeight[8], 0);  // a hard lock
  EXPECT_DOUBLE_EQ(lens.zoomSeedFocal[8], 1.0);
  EXPECT_EQ(lens.zoomSeedFocal[10], 0);
}

// A stereo pair whose channels are all as they are and without an identical-lens weight is no
// rig; a fixed channel makes one, and the averaged geometry follows the solved frames.
TEST_F(CrankLensTest, StereoPairSetUp) {
  SetStoreInt(*doc_, 1, SHOT, 0, SHOT_STEREO);
  const int32_t right = doc_->objects().NewCamera();
  const int32_t right_shot = doc_->objects().ShotOf(right);
  SetShotRange(right_shot, 0, kFrames - 1);
  SetStoreInt(*doc_, 2, SHOT, right_shot, SHOT_STEREO);
  SetObj(right, OBJ_TRANSIT, 0);
  AddSpanTracker(kCamera, 0, 29);
  AddSpanTracker(right, 0, 29);
  SetStoreInt(*doc_, 0, SHOT, 0, SHOT_STDOMIN);
  {
    Crank& c = Build();
    EXPECT_EQ(c.Obj(kCamera).stereo, CRSTEREO_LEFT);
    EXPECT_EQ(c.Obj(right).stereo, CRSTEREO_RIGHT);
    EXPECT_EQ(c.lenses[0]->stereoEye, CRSTEREO_LEFT);
    EXPECT_EQ(c.lenses[0]->partnerLens, 1);
    EXPECT_EQ(c.lenses[0]->stereo.stereoPair, 0);
    EXPECT_EQ(c.DominantEye(kCamera), 1);
    EXPECT_EQ(c.DominantEye(right), -1);
  }
  SetStoreInt(*doc_, kStereoFixed, SHOT, 0, SHOT_STIOD_MD + 0);
  Crank& c = Build();
  CrankLens& lens = *c.lenses[0];
  ASSERT_EQ(lens.stereo.stereoPair, 1);
  ASSERT_EQ(lens.stereo.leftObjects.size(), 1u);
  EXPECT_EQ(lens.stereo.rightObjects[0], right);
  // Place the pair 0.5 apart on frames 3 and 4 and let the lens average them.
  const double values[6] = {0.5, 0.2, 0.1, 0.05, 0.02, -0.03};
  const Transform rel = StereoTransform(0, values);
  for (int32_t i : {3, 4}) {
    Transform left_pose = Transform::Identity();
    left_pose.t[0] = i;
    c.Obj(kCamera).SetPose(i, left_pose);
    c.Obj(kCamera).SetCamValid(i, 1);
    c.Obj(right).SetPose(i, Transform::Multiply(rel, left_pose));
    c.Obj(right).SetCamValid(i, 1);
  }
  lens.UpdateStereoGeometry(c.Obj(right));
  EXPECT_EQ(c.Obj(kCamera).stereoValid, 1);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(lens.stereo.averaged[k], values[k], 1e-12) << k;
  EXPECT_NEAR(lens.stereo.iodScale, 0.5, 1e-12);
}

}  // namespace
}  // namespace molt
