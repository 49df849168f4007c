#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/document/tests/document_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"

namespace molt {
namespace {

class ObjConstraintsTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_->NewScene();
    doc_->UndoBegin();
    SetStoreInt(*doc_, 30, SHOT, 0, SHOT_FRAMECNT);
    SetStoreInt(*doc_, 29, SHOT, 0, SHOT_END);
  }
  void TearDown() override { doc_->UndoAccept("Constraints"); }
  ObjAxs& objects() { return doc_->objects(); }
  int32_t Word(int frame) {
    return SafeStoreInt(*doc_, 0, OBJECT, 0, OBJ_AXIS_LOCK, frame);
  }
  // Keys the seed path at a frame at a position (rotation zero, linear).
  void SeedKey(int frame, Vector p) {
    HexKey key;
    key.x = p.x;
    key.y = p.y;
    key.z = p.z;
    key.valid = kKey;
    key.keytypes = 63;
    objects().SetPathKey(0, frame, key, kPathSeed);
  }
};

TEST_F(ObjConstraintsTest, LockingAndUnlockingAChannelCarriesToTheNextKey) {
  objects().SetAxisLockFlags(0, 10, kLockX, kLockX);
  EXPECT_EQ(Word(10), kLockX | (kLockX << 12));
  EXPECT_EQ(Word(9), 0);
  for (int f = 11; f < 30; ++f) EXPECT_EQ(Word(f), kLockX) << f;
  // An unlock key of X at 20 ends the carry there.
  objects().SetAxisLockFlags(0, 20, 0, kLockX);
  EXPECT_EQ(Word(19), kLockX);
  EXPECT_EQ(Word(20), kLockX << 12);
  EXPECT_EQ(Word(25), 0);
  // Un-keying X at frame 10: from 10 on up to its next key, frame 9's state.
  objects().SetAxisLockFlags(0, 10, Word(10) & kLockStateBits, 0);
  EXPECT_EQ(Word(10), 0);
  EXPECT_EQ(Word(15), 0);
  EXPECT_EQ(Word(20), kLockX << 12);
  // A key at frame 0 uses 0 as the previous word; other channels keep their own keys.
  objects().SetAxisLockFlags(0, 0, kLockHold | kLockY, kLockHold | kLockY);
  EXPECT_EQ(Word(0), (kLockHold | kLockY) | ((kLockHold | kLockY) << 12));
  EXPECT_EQ(Word(20), (kLockHold | kLockY) | (kLockX << 12));
  EXPECT_EQ(objects().AxisLockSummary(0), (kLockHold | kLockY));
  objects().DeleteAxisLockKeys(0, 0, kLockHold);
  for (int f = 0; f < 30; ++f) {
    EXPECT_EQ(Word(f) & (kLockHold | (kLockHold << 12)), 0) << f;
    EXPECT_EQ(Word(f) & kLockY, kLockY) << f;
  }
  objects().SetAxisLockFlags(0, 12, 0, kLockY);
  EXPECT_EQ(objects().AxisLockSummary(0), kLockY | (kLockY << 12));
}

TEST_F(ObjConstraintsTest, HoldRangesLoseTheirTransitionFrames) {
  SetStoreInt(*doc_, 2, OBJECT, 0, OBJ_TRANSIT);
  // Holds on frames 0-5, 10-12 and 20-29.
  objects().SetAxisLockFlags(0, 0, kLockHold, kLockHold);
  objects().SetAxisLockFlags(0, 6, 0, kLockHold);
  objects().SetAxisLockFlags(0, 10, kLockHold, kLockHold);
  objects().SetAxisLockFlags(0, 13, 0, kLockHold);
  objects().SetAxisLockFlags(0, 20, kLockHold, kLockHold);
  Tab<int32_t> runs, frames;
  objects().HoldRanges(0, 0, 29, &runs, &frames);
  ASSERT_EQ(runs.Count(), 6);
  const int32_t expected_runs[6] = {0, 6, 10, 13, 20, 30};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(runs[i], expected_runs[i]) << i;
  ASSERT_EQ(frames.Count(), 30);
  std::vector<int32_t> held;
  for (int f = 0; f < 30; ++f)
    if (frames[f]) held.push_back(f);
  // The first run starts at the first frame asked for and keeps its start; its end loses two
  // frames. The middle run is shorter than twice the transition and goes whole. The last run
  // reaches the last frame and keeps its end.
  const std::vector<int32_t> expected = {0, 1, 2, 3, 22, 23, 24, 25, 26, 27, 28, 29};
  EXPECT_EQ(held, expected);
}

TEST_F(ObjConstraintsTest, WeightChannelsAndTheirDefaults) {
  for (int i = 0; i < 7; ++i) EXPECT_EQ(objects().SoftWeightAt(0, i, 4), 0) << i;
  EXPECT_EQ(objects().SoftWeightAt(0, 7, 4), 60);
  objects().SetSoftWeightKey(0, 2, 10, 40);
  EXPECT_EQ(objects().FindSoftWeightKey(0, 2, 10), 1);
  EXPECT_DOUBLE_EQ(objects().SoftWeightAt(0, 2, 5), 20);
  objects().SetSoftWeightKey(0, 2, 10, -30);
  EXPECT_EQ(objects().SoftWeightAt(0, 2, 10), 0);  // never negative
  objects().DeleteWeightChannelKeys(0, 2, 0, kDeleteEveryKey);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_SOFT_ZWEI), 1);  // one key of value 0 at frame 0
  EXPECT_EQ(objects().FindSoftWeightKey(0, 2, 0), 0);
  objects().SetDistCnsKey(0, 5, 35);
  objects().DeleteDistanceConstraintKeys(0, 0, kDeleteEveryKey);
  EXPECT_EQ(objects().DistCnsAt(0, 9), 20);  // the default element's value, kept as a key
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_DISTCNS), 1);
  objects().SetFilterFrequencyKey(0, 8, 9);
  objects().SetFilterStrengthKey(0, 8, 0.5);
  EXPECT_DOUBLE_EQ(objects().FiltFreqAt(0, 4), 7);
  EXPECT_DOUBLE_EQ(objects().FiltStrengthAt(0, 8), 0.5);
  objects().DeleteFilterFrequencyKeys(0, 8, 0);
  objects().DeleteFilterStrengthKeys(0, 0, kDeleteFromFrame);
  EXPECT_EQ(objects().FiltFreqAt(0, 8), 5);
  EXPECT_EQ(objects().FiltStrengthAt(0, 8), 0);  // the channel's default element is 0
}

TEST_F(ObjConstraintsTest, ConstraintKeysOfTheObjectAndItsCamera) {
  const int32_t o = objects().NewObject(1);
  EXPECT_TRUE(objects().AnyConstraintKeyAt(o, 0));  // weight keys at frame 0
  EXPECT_FALSE(objects().AnyConstraintKeyAt(o, 5));
  objects().SetAxisLockFlags(0, 5, kLockFov, kLockFov);  // the camera's field-of-view lock
  EXPECT_TRUE(objects().AnyConstraintKeyAt(o, 5));
  objects().SetAxisLockFlags(0, 6, kLockX, kLockX);  // the camera's X lock is its own
  EXPECT_FALSE(objects().AnyConstraintKeyAt(o, 6));
  objects().SetAxisLockFlags(o, 7, kLockDistance, kLockDistance);
  EXPECT_TRUE(objects().AnyConstraintKeyAt(o, 7));
  objects().SetSoftWeightKey(0, 6, 8, 5);
  EXPECT_TRUE(objects().AnyConstraintKeyAt(o, 8));
  objects().SetSoftWeightKey(o, 6, 9, 5);  // the object's own FOV weight does not count
  EXPECT_FALSE(objects().AnyConstraintKeyAt(o, 9));
}

TEST_F(ObjConstraintsTest, PathFollowingOrientation) {
  objects().DeletePathKeys(0, 0, kDeleteEveryKey, 1);
  SeedKey(0, {0, 0, 0});
  SeedKey(29, {29, 0, 0});
  objects().InterpolatePath(0, 1, 0);
  Vector p;
  ASSERT_TRUE(objects().SmoothedPathPos(0, 10, 3, &p, 1));
  EXPECT_NEAR(p.x, 10, 1e-12);  // a straight, even path averages to itself
  Transform x;
  ASSERT_EQ(objects().PathAlignedXform(0, 10, 3, &x, 1), 1);
  EXPECT_NEAR(x.m[0][0], 1, 1e-12);
  EXPECT_EQ(x.Row(1), (Vector{0, 0, 1}));  // even spacing: up is +Z
  EXPECT_NEAR(x.t[0], 10, 1e-12);
  // At the ends it looks from the frame to the next one, and from the previous one.
  ASSERT_EQ(objects().PathAlignedXform(0, 0, 3, &x, 1), 1);
  EXPECT_NEAR(x.m[0][0], 1, 1e-12);
  ASSERT_EQ(objects().PathAlignedXform(0, 29, 3, &x, 1), 1);
  EXPECT_NEAR(x.m[0][0], 1, 1e-12);

  // A bend at frame 10: the window averages its neighbours.
  SeedKey(10, {10, 5, 0});
  objects().InterpolatePath(0, 1, 0);
  ASSERT_TRUE(objects().SmoothedPathPos(0, 10, 2, &p, 1));
  EXPECT_LT(p.y, 5);
  EXPECT_GT(p.y, 3);
  ASSERT_TRUE(objects().SmoothedPathPos(0, 10, 0, &p, 1));  // half width 0: the plain position
  EXPECT_EQ(p.y, 5);
  // A frame without a value: no smoothed position, an identity orientation.
  objects().ClearPathHist(0);
  EXPECT_FALSE(objects().SmoothedPathPos(0, 10, 2, &p, 0));
  EXPECT_EQ(objects().PathAlignedXform(0, 10, 2, &x, 0), 0);
  EXPECT_EQ(x.m[2][2], 1);
}

}  // namespace
}  // namespace molt
