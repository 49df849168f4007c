#include "solver/crank/crank_param.h"

#include <gtest/gtest.h>

#include "foundation/matrix.h"
#include "lens/lens_kinds.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

// Tracks of an advanced lens (kind 2, eight parameters) on the camera of a 30-frame shot.
class CrankParamTest : public CrankSceneTest {
 protected:
  void SetUp() override {
    CrankSceneTest::SetUp();
    doc_->objects().SetObjAdvLensType(kCamera, LENSTYPE_RADIAL4);
  }
  void Mode(int32_t i, int32_t mode) {
    const uint8_t m = static_cast<uint8_t>(mode);
    doc_->Set(DT_CHAR, &m, 1, OBJECT, kCamera, kObjLensModesAttr, i);
  }
  void Key(int32_t i, int frame, double value) {
    doc_->objects().SetLensParamKey(kCamera, i, frame, value);
  }
  // The lens with its tracks, built outside a solve.
  CrankLens& Lens() {
    phase_ = std::make_unique<RegularScenePhase>(doc_.get());
    lens_ = std::make_unique<CrankLens>(*phase_, nullptr, kCamera);
    return *lens_;
  }
  CrankParam& Track(int32_t i) { return *lens_->tracks[i]; }

  std::unique_ptr<CrankLens> lens_;
};

TEST_F(CrankParamTest, AtKeysWithOneKeyIsCalculate) {
  Mode(0, ALPMODE_ATKEYS);
  Key(0, 12, 0.25);
  Mode(1, ALPMODE_CALCULATE);
  Key(1, 3, 0.5);
  Lens();
  for (int32_t i : {0, 1}) {
    CrankParam& t = Track(i);
    EXPECT_EQ(t.mode, ALPMODE_CALCULATE) << i;
    ASSERT_EQ(t.keyCount, 1) << i;
    EXPECT_TRUE(t.frameMap.empty()) << i;
    t.MarkFrameUsed(20);
    EXPECT_EQ(t.keys[0].active, 1) << i;
  }
  EXPECT_EQ(Track(0).keys[0].frame, 12);  // the key keeps its frame
  EXPECT_EQ(Track(1).keys[0].frame, 0);   // a calculated value is one constant
  EXPECT_EQ(Track(0).ValueAt(0), 0.25);
  EXPECT_EQ(Track(1).ValueAt(29), 0.5);
}

TEST_F(CrankParamTest, ManualKeysInterpolateAndNeverBecomeUnknowns) {
  Mode(2, ALPMODE_MANUAL);
  Key(2, 10, 1.0);
  Key(2, 20, 3.0);
  CrankLens& lens = Lens();
  CrankParam& t = Track(2);
  ASSERT_EQ(t.keyCount, 2);
  EXPECT_EQ(t.ValueAt(0), 1.0);
  EXPECT_EQ(t.ValueAt(10), 1.0);
  EXPECT_DOUBLE_EQ(t.ValueAt(15), 2.0);
  EXPECT_NEAR(t.ValueAt(13), 1.6, 1e-6);  // fractions are single precision
  EXPECT_EQ(t.ValueAt(20), 3.0);
  EXPECT_EQ(t.ValueAt(29), 3.0);
  for (int32_t i = 0; i < lens.nframe; ++i) lens.SetLensValid(i, 1);
  EXPECT_EQ(t.keys[0].active + t.keys[1].active, 0);
  EXPECT_EQ(lens.baseValues[2], 1.0);  // a manual track's first key
  EXPECT_EQ(lens.baseValues[3], LensParamDefault(LENSTYPE_RADIAL4, 3));
}

TEST_F(CrankParamTest, KeysJoinTheSolveAsFramesNearThemAreMarked) {
  Mode(0, ALPMODE_ATKEYS);
  Key(0, 0, 0);
  Key(0, 10, 0);
  Key(0, 20, 0);
  Lens();
  CrankParam& t = Track(0);
  // The left key is active; frames 1, 2, 3 lie in its first 55 %: the fourth marked frame of
  // the interval brings the right key in.
  t.MarkFrameUsed(0);
  ASSERT_EQ(t.keys[0].active, 1);
  for (int f : {1, 2, 3}) {
    t.MarkFrameUsed(f);
    EXPECT_EQ(t.keys[1].active, 0) << f;
  }
  t.MarkFrameUsed(4);
  EXPECT_EQ(t.keys[1].active, 1);

  // Between two inactive keys: 0.5 activates the left, beyond it the right.
  Mode(1, ALPMODE_ATKEYS);
  Key(1, 100, 0);
  Key(1, 200, 0);
  SetShotRange(0, 0, 200);
  Lens();
  Track(1).MarkFrameUsed(150);
  EXPECT_EQ(Track(1).keys[0].active, 1);
  EXPECT_EQ(Track(1).keys[1].active, 0);
  Lens();
  Track(1).MarkFrameUsed(151);
  EXPECT_EQ(Track(1).keys[0].active, 0);
  EXPECT_EQ(Track(1).keys[1].active, 1);
}

TEST_F(CrankParamTest, ByFrameTracksCarryTheLastMarkedValue) {
  Mode(4, ALPMODE_BYFRAME);
  for (int f = 0; f < kFrames; ++f) Key(4, f, f * 0.01);
  CrankLens& lens = Lens();
  CrankParam& t = Track(4);
  EXPECT_EQ(t.keyCount, 0);
  EXPECT_EQ(t.frameColumn, 0);
  EXPECT_EQ(lens.byFrameCount, 1);
  ASSERT_EQ(lens.byFrameList.size(), 1u);
  EXPECT_EQ(lens.byFrameList[0], 4);
  EXPECT_EQ(lens.anyVarying, 1);
  EXPECT_DOUBLE_EQ(t.ValueAt(9), 0.09);
  t.MarkFrameUsed(7);
  t.MarkFrameUsed(3);
  t.MarkFrameUsed(9);
  EXPECT_DOUBLE_EQ(t.ValueAt(3), 0.07);
  EXPECT_DOUBLE_EQ(t.ValueAt(9), 0.07);
  EXPECT_EQ(t.table[3].active, 1);
  EXPECT_EQ(t.table[4].active, 0);
}

// Driven tracks follow the natural spline through their keys over time. One key holds its
// value; keys of a damaged list out of frame order are skipped instead of dividing by zero.
TEST_F(CrankParamTest, DrivenTracksHoldOrFollowTheirKeys) {
  Mode(0, ALPMODE_DRIVEN);
  Key(0, 5, 0.75);
  Mode(1, ALPMODE_DRIVEN);
  Key(1, 0, 0.0);
  Key(1, 10, 1.0);
  Key(1, 20, 4.0);
  Mode(2, ALPMODE_DRIVEN);
  Key(2, 10, 2.0);
  Key(2, 20, 3.0);
  // Damage: the second key gets the first key's frame.
  GenKey k{};
  doc_->Get(DT_GENKEY, &k, sizeof(k), OBJECT, kCamera, kObjLensParamAttr0 + 2, 1);
  k.frame = 10;
  doc_->Set(DT_GENKEY, &k, sizeof(k), OBJECT, kCamera, kObjLensParamAttr0 + 2, 1);
  CrankLens& lens = Lens();
  ASSERT_TRUE(lens.driverTrack);
  EXPECT_EQ(lens.driverTrack->dependants, 3);
  EXPECT_EQ(Track(0).driver, lens.driverTrack.get());
  for (int32_t i = 0; i < lens.nframe; ++i) EXPECT_EQ(Track(0).ValueAt(i), 0.75) << i;
  EXPECT_EQ(Track(1).ValueAt(0), 0.0);
  EXPECT_DOUBLE_EQ(Track(1).ValueAt(10), 1.0);
  EXPECT_DOUBLE_EQ(Track(1).ValueAt(20), 4.0);
  EXPECT_GT(Track(1).ValueAt(15), 1.0);
  EXPECT_LT(Track(1).ValueAt(15), 4.0);
  EXPECT_EQ(Track(1).ValueAt(29), 4.0);
  EXPECT_EQ(Track(2).knotCount, 1);
  EXPECT_EQ(Track(2).ValueAt(25), 2.0);
  EXPECT_TRUE(Checks().empty());
  // Driven values are not unknowns of the solve.
  for (int32_t i = 0; i < lens.nframe; ++i) lens.SetLensValid(i, 1);
  Matrix d(2, 8), j(2, 4);
  d(0, 1) = 1;
  d(1, 1) = 2;
  Track(1).AddKeyPartials(15, d, 1, j);
  EXPECT_EQ(j.MaxAbs(), 0);
}

// A mode without a meaning of its own holds the channel's value, and an unknown one is
// reported.
TEST_F(CrankParamTest, ModesWithoutValuesHoldTheChannel) {
  Mode(0, ALPMODE_NONE);
  Key(0, 4, 0.3);
  Mode(1, 9);
  Key(1, 4, 0.6);
  AddSpanTracker(kCamera, 0, 29);
  Crank& c = Build();
  const CrankLens& lens = *c.lenses[0];
  EXPECT_EQ(lens.tracks[0]->ValueAt(10), 0.3);
  EXPECT_EQ(lens.tracks[1]->ValueAt(10), 0.6);
  EXPECT_EQ(lens.tracks[1]->mode, ALPMODE_MANUAL);
  EXPECT_TRUE(log_.Has("*** Lens parameter 1 has solve mode 9, which the solver does not know; "
                       "its value is held."));
}

TEST_F(CrankParamTest, PartialsGoToTheKeyAndFrameColumns) {
  Mode(0, ALPMODE_ATKEYS);
  Key(0, 10, 0);
  Key(0, 20, 0);
  Mode(1, ALPMODE_BYFRAME);
  Lens();
  CrankParam& keyed = Track(0);
  keyed.keys[0].column = 2;
  keyed.keys[1].column = 5;
  Matrix d(2, 8);
  d(0, 0) = 1.0;
  d(1, 0) = -2.0;
  d(0, 1) = 3.0;
  Matrix j(2, 6);
  keyed.AddKeyPartials(13, d, 0, j);  // 30 % of the way to the second key
  EXPECT_NEAR(j(0, 2), 0.7, 1e-7);
  EXPECT_NEAR(j(1, 2), -1.4, 1e-7);
  EXPECT_NEAR(j(0, 5), 0.3, 1e-7);
  EXPECT_NEAR(j(1, 5), -0.6, 1e-7);
  Matrix f(2, 1);
  keyed.AddFramePartials(13, d, 0, f);  // not a by-frame track
  EXPECT_EQ(f.MaxAbs(), 0);
  Track(1).AddFramePartials(13, d, 1, f);
  EXPECT_EQ(f(0, 0), 3.0);
}

TEST_F(CrankParamTest, SnapshotAndRestore) {
  Mode(0, ALPMODE_CALCULATE);
  Mode(1, ALPMODE_BYFRAME);
  CrankLens& lens = Lens();
  Track(0).keys[0].value = 1.5;
  Track(1).table[4].value = 2.5;
  lens.Snapshot();
  Track(0).keys[0].value = 9;
  Track(1).table[4].value = 9;
  lens.Restore();
  EXPECT_EQ(Track(0).ValueAt(0), 1.5);
  EXPECT_EQ(Track(1).ValueAt(4), 2.5);
  LensRecord r;
  lens.FillLensRecord(4, &r);
  EXPECT_EQ(r.kind, LENSTYPE_RADIAL4);
  EXPECT_EQ(r.params[0], 1.5);
  EXPECT_EQ(r.params[1], 2.5);
}

}  // namespace
}  // namespace molt
