/*
 * Builds solver records from small scenes and checks how each tracker's per-frame observations and
 * each object's settings come out. The Weights helper flattens a tracker's observation weights so
 * a whole row can be compared at once. The tests cover weight ramps around gaps and hold regions,
 * tracker order within an object, rolling-shutter correction, filler trackers, snapshot and
 * restore, and how locks and links turn into lock positions. Every test rebuilds the Crank after
 * changing the document, so each Build sees the settings made before it.
 */
#include "solver/crank/crank_obj.h"

#include <gtest/gtest.h>

#include <memory>

#include "scene/scene_attr_numbers.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

using CrankObjTest = CrankSceneTest;

// Reads the weights in the order of obs, which is indexed by frame, so the result has one entry
// for each frame of the solve.
std::vector<float> Weights(const CrankTrk& t) {
  std::vector<float> w;
  for (const CrankTrk::Obs& o : t.obs) w.push_back(o.weight);
  return w;
}

// Weights fade in after every gap and out before it over the transition frames, but not at the
// ends of the solver range.
TEST_F(CrankObjTest, TransitionWeightsAroundZeroWeightRanges) {
  // Three transition frames with weight 2 ramp in steps of 2 / (3 + 1) = 0.5: a frame one step
  // from the gap gets 0.5, two steps 1.0, three steps 1.5.
  SetObj(kCamera, OBJ_TRANSIT, 3);
  SetObjD(kCamera, OBJ_WEIGHT, 2.0);
  const int32_t t = AddTracker(kCamera, [](int32_t f, float* u, float* v) {
    *u = 0.1f;
    *v = 0.2f;
    // The tracker is missing on frames 10..14, a five-frame gap.
    return f < 10 || f > 14;
  });
  Crank& c = Build();
  const CrankTrk& rec = *c.trackerRecords[t];
  std::vector<float> expected(kFrames, 2.0f);
  for (int f = 10; f <= 14; ++f) expected[f] = 0;
  expected[15] = expected[9] = 0.5f;
  expected[16] = expected[8] = 1.0f;
  expected[17] = expected[7] = 1.5f;
  EXPECT_EQ(Weights(rec), expected);
  // nobs counts every frame with an observation, ramped frames included: 30 - 5 = 25.
  EXPECT_EQ(rec.nobs, kFrames - 5);
  // First and last stay at the ends of the range, because no ramp is applied there.
  EXPECT_EQ(rec.first, 0);
  EXPECT_EQ(rec.last, kFrames - 1);
  EXPECT_EQ(rec.obs[3].x, 0.1f);
  EXPECT_EQ(rec.obs[3].y, 0.2f);

  // An animated weight channel weighs each frame by its own value; without animation one value
  // (the first frame's) serves the whole solve.
  SetObj(kCamera, OBJ_TRANSIT, 0);
  SetObjD(kCamera, OBJ_WEIGHT, 1.0);
  GenKeyTrack weight(*doc_, 1, TRACKER, t, TRACKER_WEIGHT);
  weight.SetKey1(0, 0.5);
  // A single key at frame 0 still sets frame 20, since its value is held across the whole solve.
  EXPECT_EQ(Build().trackerRecords[t]->obs[20].weight, 0.5f);
  weight.SetKey1(19, 0.5);
  weight.SetKey1(20, -1.0);  // negative weights count as 0
  const CrankTrk& animated = *Build().trackerRecords[t];
  EXPECT_EQ(animated.obs[0].weight, 0.5f);
  EXPECT_EQ(animated.obs[20].weight, 0.0f);
  // From frame 20 on, the weight is zero, so the tracker's last usable frame moves back to 19.
  EXPECT_EQ(animated.last, 19);
}

// The midpoints are 24.5, 7, 7 and 2.5. The tie between a and b goes to b, which starts earlier.
TEST_F(CrankObjTest, TrackersSortedByTheMiddleOfTheirSpan) {
  const int32_t late = AddSpanTracker(kCamera, 20, 29);
  const int32_t a = AddSpanTracker(kCamera, 4, 10);   // 14
  const int32_t b = AddSpanTracker(kCamera, 2, 12);   // 14, earlier start
  const int32_t early = AddSpanTracker(kCamera, 0, 5);
  Crank& c = Build();
  const CrankObj& cam = c.Obj(kCamera);
  ASSERT_EQ(cam.trk.size(), 4u);
  EXPECT_EQ(cam.trk[0]->tracker, early);
  EXPECT_EQ(cam.trk[1]->tracker, b);
  EXPECT_EQ(cam.trk[2]->tracker, a);
  EXPECT_EQ(cam.trk[3]->tracker, late);
  // After sorting, each record's index is its position in trk.
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(cam.trk[k]->index, k);
  int32_t lo = 0, hi = 0;
  // At frame 4 the trackers present are early, b and a, so the range covers their union, 0..12. At
  // frame 15 no tracker is present, so both bounds fall back to the frame itself.
  cam.TrackerFrameRange(4, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 12);
  cam.TrackerFrameRange(15, &lo, &hi);
  EXPECT_EQ(lo, 15);
  EXPECT_EQ(hi, 15);
}

TEST_F(CrankObjTest, SettingsLockSourceAndSeedStart) {
  const int32_t object = AddMovingObject();
  // A refine-tripod mode also sets tripod, and the glitch mode set on the next line is dropped to
  // 0.
  SetObj(object, OBJ_SOLVEMD, kModeRefineTripod);
  SetObj(object, 135, 1);  // glitch mode "First", not for a refine mode
  SetObjD(object, OBJ_WLDSZ, 7.0);
  SetObj(object, kObjIndependentAttr, 1);
  AddSpanTracker(object, 0, 29);
  AddSpanTracker(kCamera, 0, 29);
  XformKey seed{Transform::Identity(), kKey, 63};
  seed.xform.t[0] = 3;
  // The seed transform keyed at frame 0 becomes seedStart, so its x translation of 3 shows up
  // below.
  doc_->objects().SetXformAt(object, 0, seed, kPathSeed);
  Crank& c = Build();
  const CrankObj& o = c.Obj(object);
  EXPECT_EQ(o.name.Text(), std::string("Object01"));
  EXPECT_EQ(o.mode, kModeRefineTripod);
  EXPECT_EQ(o.tripod, 1);
  EXPECT_EQ(o.glitchMode, 0);
  EXPECT_EQ(o.independent, 1);
  EXPECT_EQ(o.worldSize, 7.0);
  EXPECT_EQ(o.is_object, OBJ_IN_CAM);
  // The object takes its lock source from itself and has no partner.
  EXPECT_EQ(o.lockSource, object);
  EXPECT_EQ(o.partner, -1);
  EXPECT_EQ(o.stereo, 0);
  EXPECT_NEAR(o.seedStart.t[0], 3, 1e-12);
  ASSERT_EQ(o.rot.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(o.rot[0].m, 3);
  // Nothing is solved yet, so no frame counts as valid.
  EXPECT_EQ(o.validCount, 0);
}

// A hold region over the whole range leaves only far trackers there; a region inside the range
// fades the others out into it and back in after it.
TEST_F(CrankObjTest, HoldRegions) {
  ObjAxs& o = doc_->objects();
  const int32_t near_t = AddSpanTracker(kCamera, 0, 29);
  const int32_t far_t = AddSpanTracker(kCamera, 0, 29, 2);
  SetStoreInt(*doc_, 1, TRACKER, far_t, TRACKER_WANTFAR);
  // Setting the hold flag at frame 0 with no later change holds the whole range, recorded as the
  // half-open span [0, kFrames).
  o.SetAxisLockFlags(kCamera, 0, kLockHold, kLockHold);
  {
    Crank& c = Build();
    const CrankObj& cam = c.Obj(kCamera);
    ASSERT_EQ(cam.holds.size(), 1u);
    EXPECT_EQ(cam.holds[0]->first, 0);
    EXPECT_EQ(cam.holds[0]->end, kFrames);
    // Inside the hold, only the tracker marked as wanting far keeps its observations.
    EXPECT_EQ(c.trackerRecords[near_t]->nobs, 0);
    EXPECT_EQ(c.trackerRecords[far_t]->nobs, kFrames);
  }
  SetObj(kCamera, OBJ_TRANSIT, 2);
  // Clearing the flag at frame 0, setting it at 10 and clearing it at 20 gives the single hold
  // [10, 20).
  o.SetAxisLockFlags(kCamera, 0, 0, kLockHold);
  o.SetAxisLockFlags(kCamera, 10, kLockHold, kLockHold);
  o.SetAxisLockFlags(kCamera, 20, 0, kLockHold);
  Crank& c = Build();
  const CrankObj& cam = c.Obj(kCamera);
  ASSERT_EQ(cam.holds.size(), 1u);
  EXPECT_EQ(cam.HoldIndexAt(9), -1);
  EXPECT_EQ(cam.HoldIndexAt(10), 0);
  EXPECT_EQ(cam.HoldIndexAt(19), 0);
  const std::vector<float> w = Weights(*c.trackerRecords[near_t]);
  // The fade happens inside the hold. With two transition frames the steps are 1/3, so frames 10
  // and 11 carry 2/3 and 1/3, and frames 18 and 19 mirror them.
  EXPECT_FLOAT_EQ(w[10], 2.0f / 3);
  EXPECT_FLOAT_EQ(w[11], 1.0f / 3);
  for (int f = 12; f < 18; ++f) EXPECT_EQ(w[f], 0) << f;
  EXPECT_FLOAT_EQ(w[18], 1.0f / 3);
  EXPECT_FLOAT_EQ(w[19], 2.0f / 3);
  // The six zero-weight frames 12..17 drop out of nobs.
  EXPECT_EQ(c.trackerRecords[near_t]->nobs, kFrames - 6);

  // The hold's mean position over its solved frames becomes every such frame's position.
  CrankObj& solved = c.Obj(kCamera);
  // A frame counts as solved only when both its camera and its lens are marked valid.
  for (int32_t i : {10, 12}) {
    solved.SetCamValid(i, 1);
    c.lenses[0]->SetLensValid(i, 1);
    solved.pos[i](0) = i;
  }
  // Frames 10 and 12 average to 11, and both take that value. Frame 11 is not solved, so it keeps
  // 0.
  EXPECT_EQ(solved.holds[0]->AveragePosition(), 2);
  EXPECT_EQ(solved.pos[10](0), 11);
  EXPECT_EQ(solved.pos[12](0), 11);
  EXPECT_EQ(solved.pos[11](0), 0);
}

TEST_F(CrankObjTest, ZeroWeightedFrames) {
  AddSpanTracker(kCamera, 0, 29);
  // The flag set at frame 5 and cleared at frame 8 marks frames 5, 6 and 7.
  doc_->objects().SetAxisLockFlags(kCamera, 5, 0x200, 0x200);
  doc_->objects().SetAxisLockFlags(kCamera, 8, 0, 0x200);
  Crank& c = Build();
  const std::vector<uint8_t>& z = c.Obj(kCamera).zeroWeightFrames;
  ASSERT_EQ(z.size(), static_cast<size_t>(kFrames));
  for (int f = 0; f < kFrames; ++f) EXPECT_EQ(z[f], f >= 5 && f < 8 ? 1 : 0) << f;
}

// Each observation moves by the image motion during the readout of its row: backward
// differences in the upper half, forward ones in the lower half, the other where one is
// missing.
TEST_F(CrankObjTest, RollingShutterCorrection) {
  // With a readout fraction r, an observation at height y is shifted by its per-frame motion times
  // y * r / 2, divided by 1 + vy * r / 2.
  const double r = 0.5;
  SetObjD(kCamera, kObjRollingAttr, r);
  const int32_t t = AddTracker(kCamera, [](int32_t f, float* u, float* v) {
    *u = 0.01f * f;
    *v = f < 10 ? -0.5f : 0.5f + 0.02f * f;
    // Frame 5 has no observation, so frame 6 cannot look back and uses the forward difference to
    // frame 7.
    return f != 5;
  });
  Crank& c = Build();
  const CrankTrk& rec = *c.trackerRecords[t];
  auto corrected = [&](double x, double y, double vx, double vy, float* cx, float* cy) {
    const double m = 1 / (vy * r / 2 + 1);
    *cx = static_cast<float>(x - vx * m * y * r / 2);
    *cy = static_cast<float>(y - vy * m * y * r / 2);
  };
  float cx, cy;
  // At frame 3, vx = 0.03 - 0.02 = 0.01 and vy = 0. That gives cx = 0.03 + 0.01 * 0.5 * 0.25 =
  // 0.03125.
  corrected(0.03, -0.5, 0.01, 0, &cx, &cy);  // upper half: backward difference
  EXPECT_FLOAT_EQ(rec.obs[3].x, cx);
  EXPECT_FLOAT_EQ(rec.obs[3].y, cy);
  corrected(0.06, -0.5, 0.01, 0, &cx, &cy);  // no frame 5: forward difference
  EXPECT_FLOAT_EQ(rec.obs[6].x, cx);
  // The jump in v at frame 10 does not affect frame 12, which differences forward to frame 13.
  const double y12 = 0.5f + 0.02f * 12;
  const double y13 = 0.5f + 0.02f * 13;
  corrected(0.12f, y12, 0.13f - 0.12f, y13 - y12, &cx, &cy);  // lower half: forward
  EXPECT_FLOAT_EQ(rec.obs[12].x, cx);
  EXPECT_FLOAT_EQ(rec.obs[12].y, cy);
}

TEST_F(CrankObjTest, FillerCopiesTheStartOfATracker) {
  const int32_t t = AddSpanTracker(kCamera, 3, 20);
  Crank& c = Build();
  // The returned filler is owned by the unique_ptr. Observations on frames 3..10 of the source
  // give nobs 8.
  std::unique_ptr<CrankTrk> filler(CrankTrk::MakeFiller(*c.trackerRecords[t], 10));
  EXPECT_EQ(filler->name.Text(), std::string("Tracker1Filler"));
  EXPECT_EQ(filler->filler, 1);
  EXPECT_EQ(filler->nobs, 8);
  EXPECT_EQ(filler->first, 0);
  EXPECT_EQ(filler->firstUsable, 0);
  EXPECT_EQ(filler->last, 10);
  // The filler ends at frame 10, so frame 11 has zero weight even though the source has data
  // there.
  EXPECT_EQ(filler->obs[11].weight, 0);
  EXPECT_EQ(filler->obs[10].weight, 1);
  // A filler is neither linked nor locked.
  EXPECT_EQ(filler->link, nullptr);
  EXPECT_EQ(filler->lockFlags, 0);
}

TEST_F(CrankObjTest, SnapshotAndRestore) {
  const int32_t t = AddSpanTracker(kCamera, 0, 29);
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  cam.rot[2](0, 0) = 1;
  cam.pos[2](1) = 5;
  c.trackerRecords[t]->position(2) = 7;
  c.lenses[0]->focal[2] = 3;
  // The lens snapshot also covers camera rotations and positions and tracker positions, as the
  // checks after Restore show.
  c.lenses[0]->Snapshot();
  cam.rot[2](0, 0) = 9;
  cam.pos[2](1) = 9;
  c.trackerRecords[t]->position(2) = 9;
  c.lenses[0]->focal[2] = 9;
  c.lenses[0]->Restore();
  EXPECT_EQ(cam.rot[2](0, 0), 1);
  EXPECT_EQ(cam.pos[2](1), 5);
  EXPECT_EQ(c.trackerRecords[t]->position(2), 7);
  EXPECT_EQ(c.lenses[0]->focal[2], 3);
}

// Locks and links of tracker records: seed positions, far directions at the world size, and
// trackers linked into a disabled object taking its known positions.
TEST_F(CrankObjTest, TrackerLocksAndLinksIntoDisabledObjects) {
  // Constraints are on, and the world size of 10 is used to scale far trackers.
  SetStoreInt(*doc_, 1, SCENE, SCENE_CONSTRAIN);
  SetObjD(kCamera, OBJ_WLDSZ, 10.0);
  const int32_t other = AddMovingObject();
  // A disabled object gets no records, so links into it resolve to its stored solved or seed
  // positions rather than to a record.
  SetObj(other, OBJ_SOLVEMD, kModeDisabled);
  const int32_t solved_target = AddSpanTracker(other, 0, 29);
  const int32_t seed_target = AddSpanTracker(other, 0, 29);
  const int32_t plain_target = AddSpanTracker(other, 0, 29);
  SetStoreInt(*doc_, 1, TRACKER, solved_target, TRACKER_ISSOLVED);
  // A tracker linked to this solved target takes (1, 2, 3) as both its lock position and its
  // position.
  SetStoreVector(*doc_, Vector{1, 2, 3}, TRACKER, solved_target, TRACKER_SOLVE);
  SetStoreInt(*doc_, 1, TRACKER, seed_target, TRACKER_ISSEED);
  SetStoreVector(*doc_, Vector{4, 5, 6}, TRACKER, seed_target, TRACKER_SEED);

  const int32_t a = AddSpanTracker(kCamera, 0, 29);
  const int32_t b = AddSpanTracker(kCamera, 0, 29);
  const int32_t plain = AddSpanTracker(kCamera, 0, 29);
  const int32_t far_t = AddSpanTracker(kCamera, 0, 29);
  const int32_t pegged = AddSpanTracker(kCamera, 0, 29);
  SetStoreInt(*doc_, solved_target, TRACKER, a, TRACKER_LINK);
  SetStoreInt(*doc_, seed_target, TRACKER, b, TRACKER_LINK);
  // This target is neither solved nor seeded, so the tracker linked to it stays unlocked and
  // unsolved.
  SetStoreInt(*doc_, plain_target, TRACKER, plain, TRACKER_LINK);
  SetStoreInt(*doc_, 1, TRACKER, far_t, TRACKER_WANTFAR);
  // The seed (0, 3, 4) has length 5. As a far direction it is scaled to the world size 10, giving
  // (0, 6, 8).
  SetStoreVector(*doc_, Vector{0, 3, 4}, TRACKER, far_t, TRACKER_SEED);
  // The pegged bit is removed from the stored lock flags. Locking at zero gives lock position (0,
  // 0, 0), while the seed becomes the starting position.
  SetStoreInt(*doc_, kAxisLockX | kAxisLockAtZero | kAxisPegged, TRACKER, pegged,
              TRACKER_AXLOCK);
  SetStoreVector(*doc_, Vector{1, 1, 1}, TRACKER, pegged, TRACKER_SEED);
  Crank& c = Build();
  const CrankTrk& ta = *c.trackerRecords[a];
  EXPECT_EQ(Vector::FromMatrix(ta.lockPosition), (Vector{1, 2, 3}));
  EXPECT_EQ(Vector::FromMatrix(ta.position), (Vector{1, 2, 3}));
  EXPECT_EQ(ta.lockFlags, 7);
  EXPECT_EQ(ta.solved, 1);
  EXPECT_EQ(ta.link, nullptr);  // the disabled object has no records
  EXPECT_EQ(Vector::FromMatrix(c.trackerRecords[b]->lockPosition), (Vector{4, 5, 6}));
  EXPECT_EQ(c.trackerRecords[plain]->lockFlags, 0);
  EXPECT_EQ(c.trackerRecords[plain]->solved, 0);
  const Vector far_pos = Vector::FromMatrix(c.trackerRecords[far_t]->position);
  EXPECT_NEAR(far_pos.y, 6, 1e-12);
  EXPECT_NEAR(far_pos.z, 8, 1e-12);
  const CrankTrk& tp = *c.trackerRecords[pegged];
  EXPECT_EQ(tp.lockFlags, kAxisLockX | kAxisLockAtZero);
  EXPECT_EQ(Vector::FromMatrix(tp.lockPosition), (Vector{0, 0, 0}));
  EXPECT_EQ(Vector::FromMatrix(tp.position), (Vector{1, 1, 1}));
  // Only the pegged tracker has active locks, and the linked tracker a has none.
  EXPECT_EQ(tp.activeLocks, kAxisLockX | kAxisLockAtZero);
  EXPECT_EQ(c.trackerRecords[a]->activeLocks, 0);
}

}  // namespace
}  // namespace molt
