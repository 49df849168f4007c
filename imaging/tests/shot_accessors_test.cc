// The shot accessors: plain values, key channels with and without a kept key, levels and
// region of interest, colour-curve points and knots, stereo partners, stereo keys and axis
// locks, and the preprocessor's lens-kind changes.
#include <gtest/gtest.h>

#include "graph/key_channels.h"
#include "imaging/shot_defaults.h"
#include "imaging/shot_queries.h"
#include "imaging/shots/shot_attrs.h"
#include "imaging/shots/shot_curves.h"
#include "imaging/shots/shot_stereo.h"
#include "lens/lens_kinds.h"
#include "preprocess/prep_defaults.h"
#include "scene/datum_types.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

class ShotAccessorsTest : public ::testing::Test {
 protected:
  // Tables and the first shot are built with undo suppressed. Then an undo is opened so the
  // destructor's UndoCancel discards whatever each test changed.
  ShotAccessorsTest() {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    AddShot(0, 0, 9);
    scene_.EndUndoSuppress();
    scene_.UndoBegin();
  }
  ~ShotAccessorsTest() override { scene_.UndoCancel(); }

  // `eye` is stored as SHOT_STEREO: the tests use 1 for left, 2 for right and 0 for none.
  int32_t AddShot(int32_t eye, int32_t start, int32_t end) {
    const int32_t s = RowCount(scene_, SHOT);
    scene_.NewNodeTab(SHOT, s);
    SetStoreInt(scene_, eye, SHOT, s, SHOT_STEREO);
    SetStoreInt(scene_, start, SHOT, s, SHOT_START);
    SetStoreInt(scene_, end, SHOT, s, SHOT_END);
    SetStoreInt(scene_, end - start + 1, SHOT, s, SHOT_FRAMECNT);
    SetStoreInt(scene_, 0, SHOT, s, SHOT_INTLC);
    scene_.NewNodeTab(SHOT, s, SHOT_BLIPAR);
    auto list = [&](int32_t attr, GenKey def) {
      scene_.NewList(DT_GENKEY, &def, sizeof(def), SHOT, s, attr);
    };
    // The levels default 0, 0.5, 1 is the black, middle, white that GetLevelsKey returns once all
    // keys are deleted.
    list(SHOT_PRELEVTRK, GenKey{{0, 0.5, 1}, -1, kKeySmooth});
    list(SHOT_PREROICTR, GenKey{{0, 0, 0}, -1, kKeySmooth});
    list(SHOT_PREROISIZ, GenKey{{1, 1, 0}, -1, kKeySmooth});
    for (int32_t a :
         {SHOT_PREBLUR, SHOT_PREHIPASS, kShotLumaBlurAttr, kShotChromaBlurAttr, kShotDenoiseAttr,
          SHOT_PRECOLOR, SHOT_PREHUE, SHOT_PREDISTORT, SHOT_PRECUBIC, kShotQuarticAttr,
          SHOT_PREEXPOSE, SHOT_PRESCALE, kShotVertScaleAttr, kShotEccentricityAttr})
      list(a, ChannelDefault(0));
    // The lens kind is set before ResetPreprocessor, which runs with kind 1 in place.
    SetStoreInt(scene_, 1, SHOT, s, kShotLensKindAttr);
    CreateColorCurves(scene_, SHOT, s);
    ResetPreprocessor(scene_, s);
    ResetStereo(scene_, s);
    return s;
  }

  // Declared first, so the capture is made before the store and destroyed after it.
  CheckCapture checks_;
  SceneStore scene_;
  ShotAttrs attrs_{scene_};
  ShotCurves curves_{scene_};
  ShotStereo stereo_{scene_};
};

TEST_F(ShotAccessorsTest, PlainValuesRoundTrip) {
  attrs_.SetFirstFrame(0, 3);
  attrs_.SetLastFrame(0, 40);
  attrs_.SetHandHeld(0, 1);
  attrs_.SetIsSurvey(0, 1);
  attrs_.SetLightInvariant(0, 1);
  attrs_.SetVRMode(0, 2);
  attrs_.SetRefAspect(0, 2.39);
  EXPECT_EQ(attrs_.FirstFrame(0), 3);
  EXPECT_EQ(attrs_.LastFrame(0), 40);
  EXPECT_EQ(attrs_.HandHeld(0), 1);
  EXPECT_EQ(attrs_.IsSurvey(0), 1);
  EXPECT_EQ(attrs_.LightInvariant(0), 1);
  EXPECT_EQ(attrs_.VRMode(0), 2);
  EXPECT_EQ(attrs_.RefAspect(0), 2.39);
  attrs_.SetPreColorMapName(0, StringBuf("film.cube"));
  StringBuf name;
  attrs_.PreColorMapName(0, &name);
  EXPECT_STREQ(name.Text(), "film.cube");
  const double padding[4] = {0.1, 0.2, 0.3, 0.4};
  attrs_.SetPadding(0, padding);
  double back[4];
  attrs_.GetPadding(0, back);
  EXPECT_EQ(back[3], 0.4);
  SetStoreDouble(scene_, 36, SHOT, 0, SHOT_PLATEW);
  SetStoreDouble(scene_, 2, SHOT, 0, SHOT_SQEZ);
  // The expected width is 1.4 × 36 × 2 = 100.8.
  EXPECT_NEAR(PaddedPlateWidth(scene_, 0), 1.4 * 36 * 2, 1e-12);
  const double quad[4] = {0.1, 0, 0.9, 1};
  attrs_.SetColorQuad(0, quad);
  attrs_.GetColorQuad(0, back);
  EXPECT_EQ(back[0], 0.1);
  attrs_.SetBigBlipDensity(0, 2.5);
  EXPECT_EQ(GetStoreDouble(scene_, SHOT, 0, SHOT_BLIPAR, SHOT_BLIPAR_BIGDENS), 2.5);
  // Output depth and alpha use.
  SetStoreInt(scene_, 2, SHOT, 0, SHOT_16BITSRC);
  // No output depth is stored yet, so the source depth of 2 answers. A stored 0 then takes over.
  EXPECT_EQ(attrs_.OutputDepth(0), 2);
  attrs_.SetOutputDepth(0, 0);
  EXPECT_EQ(attrs_.OutputDepth(0), 0);
  EXPECT_FALSE(attrs_.UsesAlpha(0));
  attrs_.SetPreChannel(0, 5);
  // Pre-channel 5 alone turns alpha use on.
  EXPECT_TRUE(attrs_.UsesAlpha(0));
  // Every check that failed during the test is reported as a test failure.
  for (const auto& c : checks_.Take()) ADD_FAILURE() << c;
}

TEST_F(ShotAccessorsTest, ScalarChannelsAndTheirDeletions) {
  attrs_.SetPreBlurKey(0, 10, 2.0);
  attrs_.SetPreBlurKey(0, 20, 4.0);
  EXPECT_EQ(attrs_.PreBlurAt(0, 10), 2.0);
  EXPECT_EQ(attrs_.FindPreBlurKey(0, 20), 2);  // after the reset's key at frame 0
  EXPECT_EQ(attrs_.FindPreBlurKey(0, 15), -1);
  attrs_.DeletePreBlurKeys(0, 0, kDeleteAllKeys);
  // Unlike levels, the blur channel keeps no key after a delete-all.
  EXPECT_EQ(scene_.GetCount(SHOT, 0, SHOT_PREBLUR), 0);  // nothing kept
  attrs_.SetPreDenoiseKey(0, 4, 0.5);
  attrs_.DeletePreDenoiseKeys(0, 4, 0);
  EXPECT_EQ(attrs_.FindPreDenoiseKey(0, 4), -1);
  // Levels keep one key holding their default.
  attrs_.SetPreLevelsKey(0, 5, 0.1, 0.4, 0.9);
  double b, m, w;
  EXPECT_TRUE(attrs_.GetLevelsKey(0, 5, &b, &m, &w));
  EXPECT_EQ(m, 0.4);
  attrs_.DeleteLevelsKeys(0, 0, kDeleteAllKeys);
  // Levels keep exactly one key, at frame 0, holding the default. So frame 5 no longer has a key,
  // but frame 0 does.
  ASSERT_EQ(scene_.GetCount(SHOT, 0, SHOT_PRELEVTRK), 1);
  EXPECT_FALSE(attrs_.GetLevelsKey(0, 5, &b, &m, &w));
  EXPECT_TRUE(attrs_.GetLevelsKey(0, 0, &b, &m, &w));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(m, 0.5);
  EXPECT_EQ(w, 1);
  RoiKey roi{0.2, -0.1, 0.5, 0.6};
  attrs_.SetROIKey(0, 8, roi);
  RoiKey got;
  EXPECT_TRUE(attrs_.GetROIKey(0, 8, &got));
  EXPECT_EQ(got.height, 0.6);
  attrs_.DeleteROIKeys(0, 0, kDeleteAllKeys);
  EXPECT_FALSE(attrs_.GetROIKey(0, 8, &got));
  // After the failed lookup, `got` carries the default size, width 1.
  EXPECT_EQ(got.width, 1);
}

TEST_F(ShotAccessorsTest, CurvePointsAndTheirKnots) {
  EXPECT_TRUE(curves_.ColorCurveAtDefaults(0, 0));
  EXPECT_TRUE(curves_.ColorCurveAtDefaults(0, 4));
  // Two points: two knots even when both are corners.
  const char corner = 1;
  // Both points of curve 1 are flagged as corners. With no interior point, neither is doubled.
  scene_.Set(DT_CHAR, &corner, 1, SHOT, 0, kShotCurveCornersAttr + 1, 0);
  scene_.Set(DT_CHAR, &corner, 1, SHOT, 0, kShotCurveCornersAttr + 1, 1);
  Tab<Point> points;
  Tab<double> xs, ys;
  curves_.CurvePointsAt(0, 1, 0, &points);
  curves_.CurveKnots(0, 1, points, &xs, &ys);
  EXPECT_EQ(xs.Count(), 2);
  EXPECT_FALSE(curves_.ColorCurveAtDefaults(0, 1));
  // A corner middle point of three is doubled.
  curves_.InsertCurvePoint(0, 2, 1);
  curves_.SetCurvePointKey(0, 2, 1, 0, 0.5, 0.7);
  scene_.Set(DT_CHAR, &corner, 1, SHOT, 0, kShotCurveCornersAttr + 2, 1);
  EXPECT_EQ(curves_.CurvePointCount(0, 2), 3);
  curves_.CurvePointsAt(0, 2, 0, &points);
  curves_.CurveKnots(0, 2, points, &xs, &ys);
  ASSERT_EQ(xs.Count(), 4);
  EXPECT_EQ(xs[1], 0.5);
  EXPECT_EQ(xs[2], 0.5);
  EXPECT_EQ(ys[2], 0.7);
  // Keys on points.
  curves_.SetCurvePointKey(0, 2, 1, 12, 0.6, 0.8);
  EXPECT_EQ(curves_.CurvePointKeyCount(0, 2, 1), 2);
  // With -1 the key on curve 2 at frame 12 is found, while curve 3 has none.
  EXPECT_TRUE(curves_.AnyCurveKeyAt(0, -1, 12));
  EXPECT_FALSE(curves_.AnyCurveKeyAt(0, 3, 12));
  EXPECT_EQ(curves_.FindCurvePointKey(0, 2, 1, 12), 1);
  curves_.DeleteCurvePointKeys(0, 2, 1, 12, 0);
  EXPECT_FALSE(curves_.AnyCurveKeyAt(0, 2, 12));
  // With the frame-12 key gone, the frame-0 key's y of 0.7 holds at frame 30.
  EXPECT_EQ(curves_.CurvePointAt(0, 2, 1, 30).y, 0.7);
  curves_.CopyCurve(0, 2, 3);
  EXPECT_EQ(curves_.CurvePointCount(0, 3), 3);
  curves_.DeleteCurvePoint(0, 2, 1);
  EXPECT_EQ(curves_.CurvePointCount(0, 2), 2);
  EXPECT_EQ(curves_.CurvePointCount(0, 3), 3);  // a copy, not the same table
}

TEST_F(ShotAccessorsTest, StereoPartnersByEyeAndByRange) {
  // Shots: 0 (none), 1 left, 2 right (same range), 3 left (last shot).
  AddShot(1, 0, 9);
  AddShot(2, 0, 9);
  AddShot(1, 0, 9);
  EXPECT_EQ(StereoPartnerOf(scene_, 1), 2);
  EXPECT_EQ(StereoPartnerOf(scene_, 2), 1);
  // Shot 3 is the last row, so no shot follows this left eye.
  EXPECT_EQ(StereoPartnerOf(scene_, 3), -1);  // a left eye with no shot after it
  SetStoreInt(scene_, 2, SHOT, 0, SHOT_STEREO);
  EXPECT_EQ(StereoPartnerOf(scene_, 0), -1);  // a right eye at index 0
  SetStoreInt(scene_, 8, SHOT, 2, SHOT_END);
  EXPECT_EQ(StereoPartnerOf(scene_, 1), 2);
  // StereoPartnerOf still pairs 1 with 2. StereoPartnerShot and IsStereoPair also require equal
  // ranges, and shot 2 now ends at 8.
  EXPECT_EQ(StereoPartnerShot(scene_, 1), -1);  // the ranges differ
  EXPECT_FALSE(IsStereoPair(scene_, 1));
}

TEST_F(ShotAccessorsTest, StereoKeysAndAxisLocks) {
  EXPECT_FALSE(stereo_.StereoKeyAt(0, 0));         // every mode As-Is
  SetStoreInt(scene_, 1, SHOT, 0, SHOT_STIOD_MD);  // distance Known: its key at 0 counts
  // Mode 1 makes the reset's value key at frame 0 a constraint. Frame 5 has no key until one is
  // set.
  EXPECT_TRUE(stereo_.StereoKeyAt(0, 0));
  EXPECT_FALSE(stereo_.StereoKeyAt(0, 5));
  stereo_.SetStereoValueKey(0, 0, 5, 0.07);
  EXPECT_TRUE(stereo_.StereoKeyAt(0, 5));
  // Index 1, because the reset's key at frame 0 is index 0.
  EXPECT_EQ(stereo_.StereoValueKeyIndex(0, 0, 5), 1);
  stereo_.DeleteStereoValueKeys(0, 0, 0, kDeleteAllKeys);
  EXPECT_EQ(scene_.GetCount(SHOT, 0, SHOT_STIOD_VAL), 1);  // one key kept
  // The kept key holds the default distance, 0.065.
  EXPECT_EQ(stereo_.StereoValueAt(0, 0, 3), 0.065);
  // Roll Varying: a key mark of bit 5 counts; its weight channel does not.
  SetStoreInt(scene_, 0, SHOT, 0, SHOT_STIOD_MD);
  SetStoreInt(scene_, 3, SHOT, 0, SHOT_STIOD_MD + 5);
  stereo_.SetStereoWeightKey(5, 0, 6, 30);
  // With roll Varying, the roll weight key at 6 is not consulted, because the pair uses tilt's
  // weight.
  EXPECT_FALSE(stereo_.StereoKeyAt(0, 6));
  // Mark bit 0x20 at frame 6 satisfies roll Varying through `marks & 32`.
  stereo_.SetAxisLockFlags(0, 6, 0x20, 0x20);
  EXPECT_TRUE(stereo_.StereoKeyAt(0, 6));
  // The lock is carried forward to the end of the shot, unkeyed.
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STAXIS_LOCK, 6), 0x200020);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STAXIS_LOCK, 9), 0x20);
  EXPECT_EQ(scene_.GetCount(SHOT, 0, SHOT_STAXIS_LOCK), 10);
  // Keyed off again at 8: frames 8 and 9 lose it.
  stereo_.SetAxisLockFlags(0, 8, 0, 0x20);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STAXIS_LOCK, 7), 0x20);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STAXIS_LOCK, 9), 0);
  EXPECT_EQ(stereo_.AxisLockSummary(0), 0x20 | (0x20 << 16));
}

TEST_F(ShotAccessorsTest, LensKindChangesKeepConvertOrResetTheParameters) {
  auto key0 = [&](int32_t param) {
    GenKey k{};
    scene_.Get(DT_GENKEY, &k, sizeof(k), SHOT, 0, kShotLensParamAttr0 + param, 0);
    return k.v[0];
  };
  auto set = [&](int32_t param, double v) {
    GenKeyTrack(scene_, 1, SHOT, 0, kShotLensParamAttr0 + param).SetKey1(0, v);
  };
  SetPreLensType(scene_, 0, 5);
  ResetPrepLens(scene_, 0);
  // Parameter p holds 0.01 × (p + 1), so each value shows where it came from. 0.03 is parameter 2,
  // 0.10 is parameter 9 and 0.14 is parameter 13.
  for (int32_t p = 0; p < 14; ++p) set(p, 0.01 * (p + 1));
  SetPreLensType(scene_, 0, 7);  // converted: x set kept, y set from it, extras moved
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, kShotLensKindAttr), 7);
  EXPECT_DOUBLE_EQ(key0(2), 0.03);
  EXPECT_DOUBLE_EQ(key0(11), 0.03);
  EXPECT_DOUBLE_EQ(key0(18), 0.10);
  EXPECT_DOUBLE_EQ(key0(22), 0.14);
  set(0, 0.5);
  SetPreLensType(scene_, 0, 5);  // 7 -> 5 resets
  EXPECT_NE(key0(0), 0.5);
  SetPreLensType(scene_, 0, 2);
  set(1, 0.25);
  SetPreLensType(scene_, 0, 6);  // same family: kept
  EXPECT_EQ(key0(1), 0.25);
  SetPreLensType(scene_, 0, 4);
  set(0, 0.75);
  SetPreLensType(scene_, 0, 4);  // unchanged kind: kept
  EXPECT_EQ(key0(0), 0.75);
  EXPECT_TRUE(checks_.Take().empty());
  // Kind 13 raises one failed check and leaves the kind at 4.
  SetPreLensType(scene_, 0, 13);
  EXPECT_EQ(checks_.Take().size(), 1u);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, kShotLensKindAttr), 4);
}

}  // namespace
}  // namespace molt
