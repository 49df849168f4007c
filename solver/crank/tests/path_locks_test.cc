/*
 * Checks how a Crank built from the document turns per-frame axis locks, seed-path keys and
 * soft-weight keys into per-object arrays, and how the built CrankObj then snaps or zeroes solved
 * poses. The fixture gives the camera a tracker over frames 0 to 29. Its helpers write seed keys
 * and lock flags through the object accessors. Each test edits the document, calls Build and reads
 * or changes the returned CrankObj. A second Build in the same test sees the document as changed
 * since the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/scene_attr_numbers.h"
#include "solver/crank/crank.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;

class PathLocksTest : public CrankSceneTest {
 protected:
  void SetUp() override {
    CrankSceneTest::SetUp();
    AddSpanTracker(kCamera, 0, 29);
  }
  // A seed-path key at the frame.
  void SeedKey(int32_t object, int frame, const Vector& p, const Vector& angles) {
    HexKey key;
    key.x = p.x;
    key.y = p.y;
    key.z = p.z;
    // Channels 3, 4 and 5 carry angles x, y and z; SnapToLocks below restores z from channel 5
    // when roll is locked.
    key.SetChannel(3, angles.x);
    key.SetChannel(4, angles.y);
    key.SetChannel(5, angles.z);
    key.valid = kKey;
    key.keytypes = 63;
    doc_->objects().SetPathKey(object, frame, key, kPathSeed);
  }
  // Sets the bits under mask at the frame; the tests switch a lock on at one frame and clear the
  // same mask at a later one, so 20 on and 24 off locks frames 20 to 23.
  void Lock(int32_t object, int frame, int32_t bits, int32_t mask) {
    doc_->objects().SetAxisLockFlags(object, frame, bits, mask);
  }
  ObjAxs& objects() { return doc_->objects(); }
};

// Hard and soft: a lock with weight 0 on a seed key is in both arrays; with weight 60 only in
// pathIsLocked, with linear weight 1. A locked frame without a seed key is not locked.
TEST_F(PathLocksTest, HardSoftAndMissingSeedKeys) {
  // Removes every seed key first, so only the keys added below exist and frame 22 really has none.
  objects().DeletePathKeys(kCamera, 0, kDeleteEveryKey, 1);
  SeedKey(kCamera, 20, {1, 2, 3}, {0.1, 0.2, 0.3});
  SeedKey(kCamera, 21, {4, 5, 6}, {0.4, 0.5, 0.6});
  SeedKey(kCamera, 23, {4, 5, 6}, {0.4, 0.5, 0.6});  // frame 22 stays without a key
  Lock(kCamera, 20, kLockX | kLockTilt, kLockX | kLockTilt);
  Lock(kCamera, 24, 0, kLockX | kLockTilt);
  // Soft weight keys on channel 0 (X): weight 0 at frame 20 leaves X hard there, weight 60 at
  // frame 21 softens it.
  objects().SetSoftWeightKey(kCamera, 0, 20, 0.0);
  objects().SetSoftWeightKey(kCamera, 0, 21, 60.0);
  Crank& c = Build();
  const CrankObj& cam = c.Obj(kCamera);
  ASSERT_EQ(cam.pathIsLocked.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(cam.pathIsLocked[20], kLockX | kLockTilt);
  EXPECT_EQ(cam.pathZap[20], kLockX | kLockTilt);
  EXPECT_EQ(cam.pathIsLocked[21], kLockX | kLockTilt);
  EXPECT_EQ(cam.pathZap[21], kLockTilt);  // X is soft there
  EXPECT_NEAR(cam.pathWeight[0][21], 1.0, 1e-12);
  EXPECT_EQ(cam.pathWeight[0][20], 0);
  EXPECT_EQ(cam.pathIsLocked[22], 0);  // locked, but no seed key
  EXPECT_EQ(cam.pathIsLocked[19], 0);
  ASSERT_EQ(cam.pathLock.size(), static_cast<size_t>(kFrames));
  // Lock values come from the seed key at the frame: 4 is frame 21's x, 0.2 is frame 20's angle y.
  EXPECT_EQ(cam.pathLock[21].x, 4);
  ASSERT_EQ(cam.rotateLock.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(cam.rotateLock[20].y, 0.2);
  // With a lock present, angles is sized here too; ZeroRoll shows it empty after a plain build.
  EXPECT_EQ(cam.angles.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(cam.pathWeight[1].size() == static_cast<size_t>(kFrames));
  EXPECT_EQ(cam.is_object, OBJ_CAMERA);
}

// A tripod camera keeps only its rotation locks: no position lock array; the position bit
// stays in the words.
TEST_F(PathLocksTest, TripodCameraKeepsRotationLocksOnly) {
  SetObj(kCamera, OBJ_SOLVEMD, kModeTripod);
  objects().DeletePathKeys(kCamera, 0, kDeleteEveryKey, 1);
  SeedKey(kCamera, 5, {1, 2, 3}, {0.1, 0.2, 0.3});
  Lock(kCamera, 5, kLockX | kLockTilt, kLockX | kLockTilt);
  Lock(kCamera, 6, 0, kLockX | kLockTilt);
  Crank& c = Build();
  const CrankObj& cam = c.Obj(kCamera);
  EXPECT_TRUE(cam.pathLock.empty());
  ASSERT_FALSE(cam.rotateLock.empty());
  EXPECT_TRUE(cam.pathZap[5] & kLockTilt);
}

TEST_F(PathLocksTest, MovingObjectWithALockIsSolvedInTheWorld) {
  SetObjD(kCamera, OBJ_WLDSZ, 12.0);
  const int32_t object = AddMovingObject();
  AddSpanTracker(object, 0, 29);
  SetObjD(object, OBJ_WLDSZ, 3.0);
  // A pan lock from frame 0 turns the moving object into OBJ_IN_WLD; it then takes the camera's
  // world size 12 and keeps its own 3 as origWorldSize.
  Lock(object, 0, kLockPan, kLockPan);
  Crank& c = Build();
  EXPECT_EQ(c.Obj(object).is_object, OBJ_IN_WLD);
  EXPECT_EQ(c.Obj(object).worldSize, 12.0);
  EXPECT_EQ(c.Obj(object).origWorldSize, 3.0);
}

TEST_F(PathLocksTest, DistanceLocks) {
  // Distance is locked from frame 0 until cleared at 10; the constraint value 5 keyed at frame 0
  // fills locked frame 3, while frame 12, outside the lock, has value 0 and weight 0.
  Lock(kCamera, 0, kLockDistance, kLockDistance);
  Lock(kCamera, 10, 0, kLockDistance);
  objects().SetDistCnsKey(kCamera, 0, 5.0);
  // A single weight-60 key on channel 7 at frame 0 softens every locked frame with linear weight
  // 1, so distLocked stays empty.
  objects().SetSoftWeightKey(kCamera, 7, 0, 60.0);
  Crank& c = Build();
  const CrankObj& cam = c.Obj(kCamera);
  EXPECT_TRUE(cam.distLocked.empty());  // soft everywhere
  ASSERT_EQ(cam.distValue.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(cam.distValue[3], 5.0);
  EXPECT_NEAR(cam.distWeight[3], 1.0, 1e-12);
  EXPECT_EQ(cam.distValue[12], 0);
  EXPECT_EQ(cam.distWeight[12], 0);

  // A weight-0 key at frame 4 makes that frame hard, so distLocked is now sized per frame, holding
  // 1 at frame 4.
  objects().SetSoftWeightKey(kCamera, 7, 4, 0.0);
  Crank& d = Build();
  ASSERT_EQ(d.Obj(kCamera).distLocked.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(d.Obj(kCamera).distLocked[4], 1);
  EXPECT_EQ(d.Obj(kCamera).distLocked[12], 0);
}

// Snapping moves solved frames onto the locked values, hard and soft alike.
TEST_F(PathLocksTest, SnapToLocks) {
  objects().DeletePathKeys(kCamera, 0, kDeleteEveryKey, 1);
  SeedKey(kCamera, 3, {1, 2, 3}, {0.1, 0.2, 0.3});
  SeedKey(kCamera, 4, {1, 2, 3}, {0.1, 0.2, 0.3});
  Lock(kCamera, 3, kLockY | kLockRoll, kLockY | kLockRoll);
  Lock(kCamera, 5, 0, kLockY | kLockRoll);
  // Channel 1 is softened at weight 40 from frame 0 while roll stays hard; the snap below treats
  // both alike.
  objects().SetSoftWeightKey(kCamera, 1, 0, 40.0);
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  for (int32_t i : {3, 4}) {
    // Frames 3 and 4 get the same off-lock pose, but only frame 3 is marked solved, so frame 4
    // shows that unsolved frames are left alone.
    SetRotFromAngles(cam.rot[i], Vector{0.5, -0.4, 0.9}, 0);
    cam.pos[i](0) = cam.pos[i](1) = cam.pos[i](2) = 9;
  }
  cam.SetCamValid(3, 1);
  // X is not locked, so x stays 9; Y snaps to the seed's 2; roll snaps to 0.3 while angles x and y
  // keep 0.5 and -0.4, in both rot and angles.
  cam.SnapToLocks(-1);
  EXPECT_EQ(cam.pos[3](0), 9);
  EXPECT_EQ(cam.pos[3](1), 2);
  EXPECT_EQ(cam.pos[4](1), 9);  // not solved
  Vector a;
  SetAnglesFromRot(a, cam.rot[3], 0);
  EXPECT_NEAR(a.x, 0.5, 1e-12);
  EXPECT_NEAR(a.y, -0.4, 1e-12);
  EXPECT_NEAR(a.z, 0.3, 1e-12);
  EXPECT_NEAR(cam.angles[3].z, 0.3, 1e-12);
}

TEST_F(PathLocksTest, ZeroRoll) {
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  // A plain build leaves angles empty; LockRollToZero allocates one entry per frame.
  EXPECT_TRUE(cam.angles.empty());
  cam.LockRollToZero();
  EXPECT_EQ(cam.rollZeroed, 1);
  ASSERT_EQ(cam.angles.size(), static_cast<size_t>(kFrames));
  SetRotFromAngles(cam.rot[2], Vector{0.2, 0.3, 0.4}, 0);
  SetRotFromAngles(cam.rot[3], Vector{0.2, 0.3, 0.4}, 0);
  cam.SetCamValid(2, 1);
  // Only solved frame 2 has its roll set to 0, with its other two angles unchanged.
  cam.ApplyZeroRoll();
  Vector a;
  SetAnglesFromRot(a, cam.rot[2], 0);
  EXPECT_NEAR(a.x, 0.2, 1e-12);
  EXPECT_NEAR(a.y, 0.3, 1e-12);
  EXPECT_NEAR(a.z, 0, 1e-12);
  SetAnglesFromRot(a, cam.rot[3], 0);
  EXPECT_NEAR(a.z, 0.4, 1e-12);  // not solved: untouched
  EXPECT_TRUE(Checks().empty());

  // An object with path locks must not take the zero-roll lock.
  Lock(kCamera, 0, kLockX, kLockX);
  // With an X lock from frame 0 the rebuilt object has lock arrays, so LockRollToZero records two
  // consistency failures; the text before '|' in each is the failed condition.
  Crank& d = Build();
  d.Obj(kCamera).LockRollToZero();
  const std::vector<std::string> checks = Checks();
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].substr(0, checks[0].find('|')),
            "!pathIsLocked && !pathZap && !pathWeight[0]");
  EXPECT_EQ(checks[1].substr(0, checks[1].find('|')), "!pathLock && !rotateLock");
}

}  // namespace
}  // namespace molt
