#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/document/tests/document_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;

class ObjPathsTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_->NewScene();
    doc_->UndoBegin();
    SetStoreInt(*doc_, 20, SHOT, 0, SHOT_FRAMECNT);
    SetStoreInt(*doc_, 19, SHOT, 0, SHOT_END);
    camera_ = 0;
    object_ = objects().NewObject(1);
    // Start both from seed paths without keys.
    for (int32_t o : {camera_, object_}) {
      objects().DeletePathKeys(o, 0, kDeleteEveryKey, 1);
      objects().InterpolatePath(o, 1, 0);
    }
  }
  void TearDown() override { doc_->UndoAccept("Paths"); }
  ObjAxs& objects() { return doc_->objects(); }
  void Key(int32_t o, int frame, double x, int32_t keytypes, int mode = kPathSeed) {
    HexKey key;
    key.x = x;
    key.valid = kKey;
    key.keytypes = keytypes;
    objects().SetPathKey(o, frame, key, mode);
  }
  double X(int32_t o, int frame, int mode = kPathSeed) {
    HexKey key;
    objects().PathKeyAt(o, frame, &key, mode);
    return key.x;
  }
  int32_t camera_ = 0, object_ = 1;
};

TEST_F(ObjPathsTest, LinearKeysGiveStraightLinesAndHoldTheirEnds) {
  Key(object_, 0, 0, 63);
  Key(object_, 10, 10, 63);
  objects().InterpolatePath(object_, 1, 1);
  for (int f = 0; f <= 10; ++f) EXPECT_DOUBLE_EQ(X(object_, f), f) << f;
  for (int f = 11; f < 20; ++f) EXPECT_DOUBLE_EQ(X(object_, f), 10) << f;
  HexKey key;
  EXPECT_EQ(objects().PathKeyAt(object_, 5, &key, kPathSeed), kValue);
  EXPECT_EQ(objects().PathKeyAt(object_, 10, &key, kPathSeed), kKey);
  EXPECT_DOUBLE_EQ(X(object_, 500), 10);  // frame 500 of a 20-element path reads element 19
}

TEST_F(ObjPathsTest, SmoothKeysMakeOneSplineLinearKeysSplitIt) {
  Key(object_, 0, 0, 63);
  Key(object_, 5, 8, 63 & ~1);  // smooth in x
  Key(object_, 10, 10, 63);
  objects().InterpolatePath(object_, 1, 0);
  // One natural spline through (0, 0), (5, 8), (10, 10): second derivative at 5 is -0.6/... so
  // the curve lies above the straight lines on both sides.
  EXPECT_GT(X(object_, 2), 8.0 * 2 / 5);
  EXPECT_GT(X(object_, 8), 8 + 2.0 * 3 / 5);
  Key(object_, 5, 8, 63);
  objects().InterpolatePath(object_, 1, 0);
  EXPECT_DOUBLE_EQ(X(object_, 2), 8.0 * 2 / 5);  // two straight lines meeting at frame 5
  EXPECT_DOUBLE_EQ(X(object_, 8), 8 + 2.0 * 3 / 5);
}

TEST_F(ObjPathsTest, APartialKeyTakesPartInItsOwnChannelsOnly) {
  Key(object_, 0, 0, 63);
  Key(object_, 8, 8, 63);
  HexKey pan_only;
  pan_only.x = 100;  // not keyed in x: overwritten
  pan_only.pan = 0.4;
  pan_only.valid = kKey;
  pan_only.keytypes = 63 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x2000;
  objects().SetPathKey(object_, 4, pan_only, kPathSeed);
  objects().InterpolatePath(object_, 1, 0);
  HexKey key;
  EXPECT_EQ(objects().PathKeyAt(object_, 4, &key, kPathSeed), kKey);
  EXPECT_DOUBLE_EQ(key.x, 4);
  EXPECT_DOUBLE_EQ(key.pan, 0.4);
  EXPECT_DOUBLE_EQ(X(object_, 2), 2);
  objects().PathKeyAt(object_, 2, &key, kPathSeed);
  EXPECT_DOUBLE_EQ(key.pan, 0.2);  // between the pan of frame 0's key and frame 4's
}

TEST_F(ObjPathsTest, PathsWithoutKeys) {
  HexKey key;
  EXPECT_EQ(doc_->GetCount(OBJECT, object_, OBJ_PATHSEED), 20);
  EXPECT_EQ(objects().PathKeyAt(object_, 7, &key, kPathSeed), kValue);
  EXPECT_EQ(key.x, 0);
  EXPECT_EQ(key.keytypes, 63);
  // A solved path without keys is not touched.
  Key(object_, 3, 5, 63, kPathSolved);
  key.valid = kValue;
  key.x = 6;
  objects().SetPathKey(object_, 4, key, kPathSolved);
  objects().DeletePathKeys(object_, 3, 0, 0);
  objects().InterpolatePath(object_, 0, 0);
  EXPECT_EQ(doc_->GetCount(OBJECT, object_, OBJ_PATHHIST), 5);
  EXPECT_EQ(X(object_, 4, kPathSolved), 6);
}

TEST_F(ObjPathsTest, ReadingModesAndTheirFallbacks) {
  Key(object_, 0, 1, 63);
  objects().InterpolatePath(object_, 1, 0);
  HexKey key;
  // An empty solved path: mode 2 reads the seed, mode 0 the default element.
  EXPECT_EQ(objects().PathKeyAt(object_, 3, &key, kPathBest), kValue);
  EXPECT_EQ(key.x, 1);
  EXPECT_EQ(objects().PathKeyAt(object_, 3, &key, kPathSolved), kNoValue);
  EXPECT_TRUE(objects().ShowsSeedPath(object_));
  EXPECT_EQ(objects().PathKeyAt(object_, 3, &key, kPathShown), kValue);
  // A solved path with a gap: mode 2 takes the seed element at the gap.
  key = HexKey();
  key.x = 9;
  key.valid = kValue;
  objects().SetPathKey(object_, 2, key, kPathSolved);  // frames 0 and 1 have no value
  EXPECT_EQ(objects().PathKeyAt(object_, 1, &key, kPathBest), kValue);
  EXPECT_EQ(key.x, 1);
  EXPECT_EQ(X(object_, 2, kPathBest), 9);
  EXPECT_EQ(X(object_, 12, kPathBest), 9);  // beyond the solved path's end: its last element
  EXPECT_FALSE(objects().ShowsSeedPath(object_));
  EXPECT_EQ(X(object_, 2, kPathShown), 9);
  doc_->SetViewFlag(kViewShowSeedPaths, 1);
  EXPECT_TRUE(objects().ShowsSeedPath(object_));
  EXPECT_EQ(X(object_, 2, kPathShown), 1);
  doc_->SetViewFlag(kViewShowSeedPaths, 0);
  EXPECT_TRUE(objects().HasPath(object_, 0));
  objects().ClearPathHist(object_);
  EXPECT_FALSE(objects().HasPath(object_, 0));
  EXPECT_TRUE(objects().HasPath(object_, 1));
}

TEST_F(ObjPathsTest, TransformsContinueTheAnglesOfEarlierFrames) {
  // A camera turning steadily about its viewing axis through 360 degrees.

  for (int f = 0; f < 20; ++f) {
    HexKey e;
    e.valid = kKey;
    e.keytypes = 63;
    e.roll = f * 2 * kPi / 19;
    objects().SetPathKey(camera_, f, e, kPathSolved);
  }
  std::vector<Transform> turns;
  for (int f = 0; f < 20; ++f) {
    Transform x;
    EXPECT_EQ(objects().SolvedXformAt(camera_, f, &x), kKey);
    turns.push_back(x);
  }
  objects().ClearPathHist(camera_);
  for (int f = 0; f < 20; ++f) objects().SetSolvedXformAt(camera_, f, turns[f], kKey, 63);
  HexKey first, last;
  objects().PathKeyAt(camera_, 0, &first, kPathSolved);
  objects().PathKeyAt(camera_, 19, &last, kPathSolved);
  EXPECT_NEAR(first.roll, 0, 1e-9);
  EXPECT_NEAR(last.roll, 2 * kPi, 1e-9);  // kept growing instead of jumping back by 360°
  for (int f = 1; f < 20; ++f) {
    HexKey a, b;
    objects().PathKeyAt(camera_, f - 1, &a, kPathSolved);
    objects().PathKeyAt(camera_, f, &b, kPathSolved);
    EXPECT_GT(b.roll, a.roll) << f;
  }
  // Reading back gives the same transforms.
  for (int f = 0; f < 20; ++f) {
    Transform x;
    objects().BestXformAt(camera_, f, &x);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(x.m[r][c], turns[f].m[r][c], 1e-12);
  }
  // A transform without a value is stored as zeros with valid 0.
  objects().SetXformAt(camera_, 3, XformKey{turns[3], kNoValue, 7}, kPathSolved);
  HexKey gap;
  EXPECT_EQ(objects().PathKeyAt(camera_, 3, &gap, kPathSolved), kNoValue);
  EXPECT_EQ(gap.roll, 0);
  EXPECT_EQ(gap.keytypes, 7);
  Transform identity;
  EXPECT_EQ(objects().SolvedXformAt(camera_, 3, &identity), kNoValue);
  EXPECT_EQ(identity.m[0][0], 1);
}

TEST_F(ObjPathsTest, KeyDeletionFlagsAndTheSeedReset) {
  for (int f : {2, 6, 9, 14}) Key(object_, f, f, 63);
  objects().DeletePathKeys(object_, 9, 0, 1);  // the key at the frame
  HexKey key;
  EXPECT_EQ(objects().PathKeyAt(object_, 9, &key, kPathSeed), kNoValue);
  EXPECT_EQ(key.keytypes & kUnkeyedChannels, kUnkeyedChannels);
  EXPECT_EQ(objects().PathKeyAt(object_, 6, &key, kPathSeed), kKey);
  objects().DeletePathKeys(object_, 5, kDeleteFromFrame, 1);  // from the frame on
  EXPECT_EQ(objects().PathKeyAt(object_, 6, &key, kPathSeed), kNoValue);
  EXPECT_EQ(objects().PathKeyAt(object_, 14, &key, kPathSeed), kNoValue);
  EXPECT_EQ(objects().PathKeyAt(object_, 2, &key, kPathSeed), kKey);
  objects().DeletePathKeys(object_, 40, 0, 1);  // no element at that frame: nothing
  EXPECT_EQ(doc_->GetCount(OBJECT, object_, OBJ_PATHSEED), 20);
  objects().InterpolatePath(object_, 1, 0);
  EXPECT_EQ(X(object_, 19), 2);
  objects().DeletePathKeys(object_, 0, kDeleteEveryKey, 1);  // every key in the range
  objects().InterpolatePath(object_, 1, 0);
  EXPECT_EQ(X(object_, 2), 0);

  // A hierarchy object in a scene tracking backwards deletes from the start to the frame.
  for (int f : {2, 6, 14}) Key(object_, f, f, 63);
  SetStoreInt(*doc_, kSolveModeGeoH, OBJECT, object_, OBJ_SOLVEMD);
  SetStoreInt(*doc_, 1, SCENE, 82);
  objects().DeletePathKeys(object_, 6, kDeleteFromFrame, 1);
  EXPECT_EQ(objects().PathKeyAt(object_, 2, &key, kPathSeed), kNoValue);
  EXPECT_EQ(objects().PathKeyAt(object_, 6, &key, kPathSeed), kNoValue);
  EXPECT_EQ(objects().PathKeyAt(object_, 14, &key, kPathSeed), kKey);

  // The seed reset of a camera on a shot starting at 0: one key at (0, -100, 10).
  Key(camera_, 4, 3, 63);
  Key(camera_, 11, 7, 63);
  objects().UnkeyPathSeed(camera_);
  int keys = 0;
  for (int f = 0; f < 20; ++f)
    if (objects().PathKeyAt(camera_, f, &key, kPathSeed) == kKey) ++keys;
  EXPECT_EQ(keys, 1);
  objects().PathKeyAt(camera_, 13, &key, kPathSeed);
  EXPECT_EQ(key.y, -100);
  EXPECT_EQ(key.z, 10);
  // On a shot starting at 5, keys before the start stay and no key is added.
  SetStoreInt(*doc_, 5, SHOT, 0, SHOT_START);
  Key(camera_, 2, 3, 63);
  Key(camera_, 8, 9, 63);
  objects().UnkeyPathSeed(camera_);
  EXPECT_EQ(objects().PathKeyAt(camera_, 2, &key, kPathSeed), kKey);
  EXPECT_EQ(objects().PathKeyAt(camera_, 8, &key, kPathSeed), kValue);
  EXPECT_EQ(objects().PathKeyAt(camera_, 0, &key, kPathSeed), kKey);  // the earlier reset's
}

TEST_F(ObjPathsTest, FieldsOfView) {
  double fov;
  // A seed field of view without keys becomes 45 degrees where it has elements.
  objects().DeleteFovKeys(camera_, 0, kDeleteEveryKey, 1);
  objects().InterpolateFov(camera_, 1);
  EXPECT_EQ(objects().FovSeedAt(camera_, 3, &fov), kValue);
  EXPECT_DOUBLE_EQ(fov, kPi / 4);
  EXPECT_EQ(doc_->GetCount(OBJECT, object_, OBJ_FOVSEED), 0);
  objects().InterpolateFov(object_, 1);
  EXPECT_EQ(doc_->GetCount(OBJECT, object_, OBJ_FOVSEED), 0);  // stays empty
  // Linear keys at 2 and 12; the frames between are interpolated, the ends held.
  objects().SetFovSeed(camera_, 2, 0.5, kKey);
  objects().SetFovSeed(camera_, 12, 1.5, kKey);
  objects().InterpolateFov(camera_, 1);
  EXPECT_DOUBLE_EQ((objects().FovSeedAt(camera_, 7, &fov), fov), 1.0);
  EXPECT_DOUBLE_EQ((objects().FovSeedAt(camera_, 0, &fov), fov), 0.5);
  EXPECT_DOUBLE_EQ((objects().FovSeedAt(camera_, 19, &fov), fov), 1.5);
  EXPECT_EQ(objects().FovAt(camera_, 2, &fov), kKey);
  EXPECT_TRUE(objects().ShowsSeedFov(camera_));
  // A smooth key in the middle bends the curve.
  objects().SetFovSeed(camera_, 7, 1.4, kKey);
  objects().SetFovKeyType(camera_, 7, 0);
  objects().InterpolateFov(camera_, 1);
  EXPECT_GT((objects().FovSeedAt(camera_, 4, &fov), fov), 0.5 + 0.9 * 2 / 5);
  // Deletion and the seed reset keep frame 0's key.
  objects().DeleteFovKeys(camera_, 7, 0, 1);
  EXPECT_EQ(objects().FovSeedAt(camera_, 7, &fov), kNoValue);
  objects().SetFovSeed(camera_, 0, 0.9, kKey);
  objects().UnkeyFovSeed(camera_);
  EXPECT_EQ(objects().FovSeedAt(camera_, 0, &fov), kKey);
  EXPECT_EQ(objects().FovSeedAt(camera_, 12, &fov), kValue);
  EXPECT_DOUBLE_EQ(fov, 0.9);
  // The solved field of view copied into the seed.
  objects().SetFovHist(camera_, 0, 0.7, kKey);
  objects().SetFovHist(camera_, 1, 0.8, kKey);
  EXPECT_TRUE(objects().HasFovHist(camera_));
  EXPECT_FALSE(objects().ShowsSeedFov(camera_));
  objects().CopyFovHistToSeed(camera_);
  EXPECT_DOUBLE_EQ((objects().FovSeedAt(camera_, 15, &fov), fov), 0.8);
  objects().SetShownFov(camera_, 4, 0.1, kValue);
  EXPECT_DOUBLE_EQ((objects().FovHistAt(camera_, 4, &fov), fov), 0.1);
  objects().ClearFovHist(camera_);
  objects().SetFov(camera_, 4, 0.2, kKey);
  EXPECT_DOUBLE_EQ((objects().FovSeedAt(camera_, 4, &fov), fov), 0.2);
  objects().SetFovHistKeyType(camera_, 2, 0);
  FovKey stored;
  doc_->Get(DT_FOVKEY, &stored, sizeof(stored), OBJECT, camera_, OBJ_FOVHIST, 2);
  EXPECT_EQ(stored.keytype, 0);
  objects().ClearFovKeyTypes(camera_, OBJ_FOVSEED);
  doc_->Get(DT_FOVKEY, &stored, sizeof(stored), OBJECT, camera_, OBJ_FOVSEED, 4);
  EXPECT_EQ(stored.keytype, 0);
  EXPECT_EQ(stored.fov, 0.2);
}

TEST_F(ObjPathsTest, ProjectionFocalLengthAndRadialInversion) {
  objects().SetFovSeed(camera_, 0, kPi / 2, kKey);
  objects().InterpolateFov(camera_, 1);
  Transform p;
  objects().ProjectionAt(camera_, 3, &p);
  EXPECT_NEAR(p.m[0][0], 1, 1e-12);
  EXPECT_NEAR(p.m[1][1], -1.7778, 1e-12);
  EXPECT_EQ(p.m[2][2], -1);
  EXPECT_EQ(p.m[0][1], 0);
  EXPECT_EQ(p.t[2], 0);
  SetStoreDouble(*doc_, 36, SHOT, 0, SHOT_PLATEW);
  EXPECT_NEAR(objects().FovToFocal(camera_, 2 * std::atan(0.5)), 36, 1e-12);
  EXPECT_NEAR(objects().FocalToFov(camera_, 36), 2 * std::atan(0.5), 1e-12);
  SetStoreDouble(*doc_, 0.25, SHOT, 0, SHOT_PREPADL);  // padding widens the plate
  EXPECT_NEAR(objects().FovToFocal(camera_, 2 * std::atan(0.5)), 45, 1e-12);

  const Point p0{0.3, -0.2};
  const Point same = UndistortRadialCubic(p0, 0, 1.3);
  EXPECT_EQ(same.x, p0.x);
  EXPECT_EQ(same.y, p0.y);
  const Point far = UndistortRadialCubic(Point{3, 0}, -0.1, 1);
  EXPECT_NEAR(far.x, std::sqrt(10.0 / 3), 1e-12);
  // Inside the reachable radius the inversion undoes the distortion.
  const double k = 0.08, ru = 0.7;
  const Point back = UndistortRadialCubic(Point{ru * (1 + k * ru * ru), 0}, k, 1);
  EXPECT_NEAR(back.x, ru, 1e-9);
}

}  // namespace
}  // namespace molt
