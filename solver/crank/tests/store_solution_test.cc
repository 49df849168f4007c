/*
 * Checks Crank::StoreSolution, which writes solver records back into the scene document: poses as
 * solved path keys, lens distortion, centre and field of view, tracker positions, errors and
 * solved, far and ZWT flags, and the world size. Each test builds a Crank, edits its records
 * directly, stores, then reads the result through the document's accessors. The first test also
 * reads it back through a second Build. Other tests cover frames skipped by shot decimation,
 * runaway trackers, the world size change threshold, unwrapping of stored angles and
 * DefaultConstraintTransform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lens/lens_kinds.h"
#include "solver/crank/crank.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;
// Shot attribute number; the value 2 set on it below turns shot frames 0 to 4 into 3 solver
// frames.
constexpr int32_t kShotDecimateAttr = 122;

using StoreSolutionTest = CrankSceneTest;

// A camera pose that varies smoothly with k: ZXY angles 0.1k, 0.05k and -0.2k composed with the
// matrix SetRotFromAngles gives a camera at zero angles, and translation (k, -10 + 0.5k, 2); frame
// 13 uses k = 1.3, giving t = (1.3, -9.35, 2).
Transform CameraPose(double k) {
  Transform t;
  t.SetRotZXY({0.1 * k, 0.05 * k, -0.2 * k});
  t = Transform::Multiply(t, Transform{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {}});
  t.t[0] = k;
  t.t[1] = -10 + 0.5 * k;
  t.t[2] = 2;
  return t;
}

// Entry-wise comparison; a tolerance of 0 demands equal values, as the identity cases of
// DefaultConstraintTransform use.
void ExpectSame(const Transform& a, const Transform& b, double tolerance = 1e-9) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << c;
    EXPECT_NEAR(a.t[r], b.t[r], tolerance) << r;
  }
}

// A scene made with the document's accessors is read into the solver object; the solution is
// changed in the records, written back, and read again from the scene and by a new solve.
TEST_F(StoreSolutionTest, FillChangeWriteBackAndReadAgain) {
  const int32_t object = AddMovingObject();
  // Lens settings under which k2, cx, cy and the focal set below are all written back and read
  // again.
  SetObj(kCamera, OBJ_LENSMODE, kLensFixedUnknown);
  SetObj(kCamera, OBJ_CALCLD, kCalcQuadratic | kCalcCentre);
  const int32_t near_t = AddSpanTracker(kCamera, 0, 29);
  const int32_t far_t = AddSpanTracker(kCamera, 0, 29, 2);
  const int32_t object_t = AddSpanTracker(object, 0, 29, 3);
  const int32_t lost_t = AddSpanTracker(kCamera, 0, 29, 4);
  SetObjD(kCamera, OBJ_WLDSZ, 10.0);
  {
    Crank& c = Build();
    CrankObj& cam = c.Obj(kCamera);
    CrankObj& obj = c.Obj(object);
    CrankLens& lens = *c.lenses[0];
    // Every frame is solved; the object pose is rel, a z offset of -5 - 0.1i, applied ahead of the
    // camera pose, and it is checked again after the store.
    for (int32_t i = 0; i < cam.nframe; ++i) {
      cam.SetPose(i, CameraPose(0.1 * i));
      cam.SetCamValid(i, 1);
      Transform rel = Transform::Identity();
      rel.t[2] = -5 - 0.1 * i;
      obj.SetPose(i, Transform::Multiply(rel, cam.Pose(i)));
      obj.SetCamValid(i, 1);
    }
    // Only frame 4 gets a valid focal of 1.5; the stored field of view there is 2 atan(1/1.5),
    // about 1.176 radians.
    lens.focal[4] = 1.5;
    lens.SetLensValid(4, 1);
    lens.lens.k2 = -0.03;
    lens.lens.cx = 0.01;
    lens.lens.cy = -0.02;
    // These go to OBJ_SCNERR and OBJ_WLDSZ; 10.5 is 0.5 away from the stored 10, enough to be
    // written, as the checks after the store show.
    cam.rmsError = 0.75;
    cam.worldSize = 10.5;
    CrankTrk& tn = *c.trackerRecords[near_t];
    tn.solved = 1;
    tn.position(0) = 1;
    tn.position(1) = 2;
    tn.position(2) = 3;
    tn.error = 0.125;
    // Marking a solved tracker isFar makes the store convert it: it lands in madeFarTrackers, its
    // document weight becomes 0.25 and the log reports the count.
    CrankTrk& tf = *c.trackerRecords[far_t];
    tf.solved = 1;
    tf.isFar = 1;
    tf.position(0) = 10;
    CrankTrk& to = *c.trackerRecords[object_t];
    to.solved = 1;
    to.position(1) = 0.5;
    c.trackerRecords[lost_t]->solved = 0;
    c.StoreSolution();
    EXPECT_EQ(c.madeFarTrackers, std::vector<int32_t>{far_t});
    EXPECT_EQ(c.unsolvedTrackers, std::vector<int32_t>{lost_t});
    EXPECT_TRUE(c.madeZwtTrackers.empty());
    EXPECT_TRUE(log_.Has("**** Changed 1 trackers to 'far' with reduced weight. ****"));
    for (const std::string& l : log_.lines) EXPECT_EQ(l.find("ZWT"), std::string::npos);
  }
  // Read again through the document's accessors.
  ObjAxs& objects = doc_->objects();
  // Frames 0, 13 and 29 cover both ends and the middle of the span; each must be a key on the
  // solved path.
  for (int f : {0, 13, 29}) {
    Transform t;
    EXPECT_EQ(objects.SolvedXformAt(kCamera, f, &t), kKey) << f;
    ExpectSame(t, CameraPose(0.1 * f));
    EXPECT_EQ(objects.SolvedXformAt(object, f, &t), kKey) << f;
    Transform rel = Transform::Identity();
    rel.t[2] = -5 - 0.1 * f;
    ExpectSame(t, Transform::Multiply(rel, CameraPose(0.1 * f)));
  }
  EXPECT_EQ(GetStoreDouble(*doc_, OBJECT, kCamera, OBJ_SCNERR), 0.75);
  EXPECT_EQ(GetStoreDouble(*doc_, OBJECT, kCamera, OBJ_WLDSZ), 10.5);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, near_t, TRACKER_SOLVE), (Vector{1, 2, 3}));
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, near_t, TRACKER_ISSOLVED), 1);
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, near_t, TRACKER_ERR), 0.125);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, far_t, TRACKER_GOTFAR), 1);
  EXPECT_EQ(doc_->trackers().WeightAt(far_t, 0), 0.25);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, object_t, TRACKER_SOLVE), (Vector{0, 0.5, 0}));
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, lost_t, TRACKER_ISSOLVED), 0);
  EXPECT_EQ(objects.QuadraticDistortion(kCamera), -0.03);
  EXPECT_EQ(GetStorePoint(*doc_, OBJECT, kCamera, kObjLensCentreAttr).y, -0.02);
  double fov = 0;
  EXPECT_EQ(objects.FovHistAt(kCamera, 4, &fov), kKey);
  EXPECT_NEAR(fov, 2 * std::atan(1 / 1.5), 1e-12);
  EXPECT_EQ(objects.FovHistAt(kCamera, 20, &fov), kValue);  // the constant of a fixed lens
  EXPECT_NEAR(fov, 2 * std::atan(1 / 1.5), 1e-12);

  // A new solve reads the stored values.
  Crank& again = Build();
  // A second Build reads back the written lens values, the world size and the far tracker's
  // reduced weight as 0.25f.
  EXPECT_EQ(again.lenses[0]->lens.k2, -0.03);
  EXPECT_EQ(again.lenses[0]->lens.cx, 0.01);
  EXPECT_EQ(again.Obj(kCamera).worldSize, 10.5);
  EXPECT_EQ(again.trackerRecords[far_t]->obs[0].weight, 0.25f);
  EXPECT_TRUE(Checks().empty());
}

// Frames the solver skips by decimation get keys without a value, which the rebuild of the
// solved path fills between the solved keys.
TEST_F(StoreSolutionTest, DecimatedFramesAreInterpolated) {
  SetShotRange(0, 0, 4);
  SetStoreInt(*doc_, 2, SHOT, 0, kShotDecimateAttr);
  AddSpanTracker(kCamera, 0, 4);
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  ASSERT_EQ(cam.nframe, 3);
  for (int32_t i = 0; i < 3; ++i) {
    Transform t = Transform::Identity();
    t.t[0] = 2.0 * i;  // frames 0, 2, 4 at x = 0, 2, 4
    cam.SetPose(i, t);
    cam.SetCamValid(i, 1);
  }
  c.StoreSolution();
  for (int f = 0; f <= 4; ++f) {
    HexKey key;
    const int32_t valid = doc_->objects().PathKeyAt(kCamera, f, &key, kPathSolved);
    // Kept frames are keys; frames 1 and 3 are kValue, with x filled to 1 and 3 between their
    // neighbours.
    EXPECT_EQ(valid, f % 2 == 0 ? kKey : kValue) << f;
    EXPECT_NEAR(key.x, f, 1e-9) << f;
  }
}

// A tracker 1000 world sizes from its object's origin has run away; just below it it has not.
TEST_F(StoreSolutionTest, RunawayTrackers) {
  // With world size 1 the limit is 1000: keep at x = 999.9 stays solved, lose at z = -1000 does
  // not.
  SetObjD(kCamera, OBJ_WLDSZ, 1.0);
  const int32_t keep = AddSpanTracker(kCamera, 0, 29);
  const int32_t lose = AddSpanTracker(kCamera, 0, 29);
  // lose starts out solved in the document, so the store must clear that flag and zero its
  // position.
  SetStoreInt(*doc_, 1, TRACKER, lose, TRACKER_ISSOLVED);
  Crank& c = Build();
  c.trackerRecords[keep]->solved = 1;
  c.trackerRecords[keep]->position(0) = 999.9;
  c.trackerRecords[lose]->solved = 1;
  c.trackerRecords[lose]->position(2) = -1000;
  c.StoreSolution();
  EXPECT_EQ(c.unsolvedTrackers, std::vector<int32_t>{lose});
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, keep, TRACKER_ISSOLVED), 1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, lose, TRACKER_ISSOLVED), 0);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, lose, TRACKER_SOLVE), (Vector{0, 0, 0}));
}

TEST_F(StoreSolutionTest, FarTrackersAlreadyFarAndDroppedTrackers) {
  const int32_t far_t = AddSpanTracker(kCamera, 0, 29);
  const int32_t dropped = AddSpanTracker(kCamera, 0, 29, 2);
  // far_t is already flagged far in the document, so the store neither counts it as made far nor
  // lowers its weight from 1.0.
  SetStoreInt(*doc_, 1, TRACKER, far_t, TRACKER_WANTFAR);
  SetObj(kCamera, OBJ_NO_FAR_CONVERT, 2);
  Crank& c = Build();
  c.trackerRecords[far_t]->solved = 1;
  // A dropped tracker becomes ZWT: it is listed in madeZwtTrackers, flagged ISZWT and logged.
  c.trackerRecords[dropped]->dropped = 1;
  c.StoreSolution();
  EXPECT_TRUE(c.madeFarTrackers.empty());
  EXPECT_EQ(doc_->trackers().WeightAt(far_t, 0), 1.0);
  EXPECT_EQ(c.madeZwtTrackers, std::vector<int32_t>{dropped});
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, dropped, TRACKER_ISZWT), 1);
  EXPECT_TRUE(log_.Has("**** Made 1 trackers ZWT. ****"));
}

TEST_F(StoreSolutionTest, WorldSizeIsWrittenOnlyWhenItChanged) {
  AddSpanTracker(kCamera, 0, 29);
  // Each pass resets the stored world size to 10 and rebuilds; a change of 0.009 is not written, a
  // change of 0.011 is.
  for (double next : {10.009, 10.011}) {
    SetObjD(kCamera, OBJ_WLDSZ, 10.0);
    Crank& c = Build();
    c.Obj(kCamera).worldSize = next;
    c.StoreSolution();
    EXPECT_EQ(GetStoreDouble(*doc_, OBJECT, kCamera, OBJ_WLDSZ), next < 10.01 ? 10.0 : next);
  }
}

// On the angle fast path (a camera that keeps its angles, no default-constraint rotation) the
// stored angles continue the previous key's: pan 179 then -179 degrees becomes 179, 181.
TEST_F(StoreSolutionTest, StoredAnglesUnwrap) {
  AddSpanTracker(kCamera, 0, 29);
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  // LockRollToZero allocates angles, which puts the camera on the angle fast path.
  cam.LockRollToZero();  // keeps angles
  const double deg = kPi / 180;
  const double pans[3] = {179 * deg, -179 * deg, -175 * deg};
  for (int32_t i = 0; i < 3; ++i) {
    cam.angles[i] = Vector{0.1, pans[i], 0};
    SetRotFromAngles(cam.rot[i], cam.angles[i], 0);
    cam.SetCamValid(i, 1);
  }
  c.StoreSolution();
  const double expected[3] = {179, 181, 185};
  // Channel 4 holds pan: -179 continues 179 as 181, and -175 then becomes 185, 4 degrees past the
  // previous key.
  for (int f = 0; f < 3; ++f) {
    HexKey key;
    doc_->objects().PathKeyAt(kCamera, f, &key, kPathSolved);
    EXPECT_NEAR(key.Channel(4) / deg, expected[f], 1e-9) << f;
  }
}

// An object whose position the constraints leave open is placed where its seed path starts.
TEST_F(StoreSolutionTest, DefaultConstraintTransform) {
  AddSpanTracker(kCamera, 0, 29);
  // The seed key at frame 0 is CameraPose(3), while the solution at frame 0 is set to
  // CameraPose(1).
  XformKey seed{CameraPose(3), kKey, 63};
  doc_->objects().SetXformAt(kCamera, 0, seed, kPathSeed);
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  cam.SetPose(0, CameraPose(1));
  cam.SetCamValid(0, 1);
  ExpectSame(c.DefaultConstraintTransform(kCamera), Transform::Identity(), 0);
  // With flags 2 and 4 the transform moves frame 0 of the solution onto the seed pose: Pose(0)
  // times t equals CameraPose(3).
  cam.defaultConstraintFlags = 2 | 4;
  const Transform t = c.DefaultConstraintTransform(kCamera);
  ExpectSame(Transform::Multiply(cam.Pose(0), t), CameraPose(3));
  cam.mode = kModeRefine;  // refining keeps the solution where it is
  ExpectSame(c.DefaultConstraintTransform(kCamera), Transform::Identity(), 0);
}

}  // namespace
}  // namespace molt
