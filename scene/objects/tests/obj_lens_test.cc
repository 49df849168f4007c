/*
 * Tests of the advanced and classic lens settings kept on object 0 of a new scene.
 * SetObjAdvLensType changes the lens kind and, depending on the old and new kind, moves, keeps or
 * resets the keyed parameter channels, their per-channel modes and the anamorphic distance. The
 * tests then read results back through LensParamAt, LensModelAt and the anamorphic-distance
 * mapping, including AnaDistMap, which is built from the same stored keys. Every test runs inside
 * one undo step opened in SetUp and accepted in TearDown, and reads the problem list through
 * Checks().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graph/key_channels.h"
#include "lens/lens_kinds.h"
#include "scene/document/tests/document_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/ana_dist_map.h"
#include "scene/shot_attr_numbers.h"

namespace molt {
namespace {

// Each test edits the scene's first object, the camera at (0, -100, 10), so that its lens edits
// are recorded together in the undo step accepted by TearDown.
class ObjLensTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_->NewScene();
    doc_->UndoBegin();
  }
  void TearDown() override { doc_->UndoAccept("Lens"); }
  ObjAxs& objects() { return doc_->objects(); }
  // Reads the stored mode byte of parameter channel i; a mode of kLensCalculate marks a channel as
  // calculated.
  uint8_t Mode(int i) {
    return GetStoreValue<uint8_t>(*doc_, DT_CHAR, OBJECT, 0, kObjLensModesAttr, i);
  }
};

TEST_F(ObjLensTest, MergedToSeparateAnamorphicKeepsTheCoefficientsInBothSets) {
  objects().SetObjAdvLensType(0, 5);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensModesAttr), 14);
  // Parameters 0 to 13 get the values 0.01 to 0.14 at frame 0, so each value shows which source
  // index it came from.
  for (int i = 0; i < 14; ++i) objects().SetLensParamKey(0, i, 0, 0.01 * (i + 1));
  uint8_t calc = kLensCalculate;
  doc_->Set(DT_CHAR, &calc, 1, OBJECT, 0, kObjLensModesAttr, 2);
  doc_->Set(DT_CHAR, &calc, 1, OBJECT, 0, kObjLensModesAttr, 10);
  objects().SetObjAdvLensType(0, 3);
  EXPECT_EQ(objects().GetObjAdvLensType(0), 3);
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(objects().LensParamAt(0, i, 0), 0.01 * (i + 1)) << i;      // X terms
    EXPECT_DOUBLE_EQ(objects().LensParamAt(0, 9 + i, 0), 0.01 * (i + 1)) << i;  // Y terms
  }
  // Source indices 9 to 13 hold 0.10 to 0.14 and are expected at 18 to 22, after the two copies of
  // the nine terms.
  for (int i = 0; i < 5; ++i)  // centre, scales, rotation moved behind them
    EXPECT_DOUBLE_EQ(objects().LensParamAt(0, 18 + i, 0), 0.01 * (10 + i)) << i;
  // The calculate mode set on source channel 2 stays on X channel 2 and is repeated on Y channel
  // 11. The mode set on source channel 10 becomes a mode on channel 19, because 18 + (10 - 9) =
  // 19.
  EXPECT_EQ(Mode(2), kLensCalculate);
  EXPECT_EQ(Mode(11), kLensCalculate);
  EXPECT_EQ(Mode(19), kLensCalculate);
  // Back to a merged kind: a full reset.
  objects().SetObjAdvLensType(0, 5);
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(objects().LensParamAt(0, i, 0), LensParamDefault(5, i)) << i;
  // After the reset, channel 0 has no keys and channel 20 no longer exists, because the merged
  // kind has only 14 channels.
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0), 0);
  EXPECT_EQ(doc_->GetSafeType(OBJECT, 0, kObjLensParamAttr0 + 20), DT_NUL);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(ObjLensTest, RelatedKindsKeepTheirParametersOthersReset) {
  objects().SetObjAdvLensType(0, 2);
  objects().SetLensParamKey(0, 0, 3, 0.2);
  objects().SetObjAdvLensType(0, 6);
  EXPECT_EQ(objects().LensParamAt(0, 0, 3), 0.2);
  objects().SetObjAdvLensType(0, 4);
  EXPECT_EQ(objects().LensParamAt(0, 0, 3), 0);
  objects().SetLensParamKey(0, 3, 3, 2.5);
  // Pending() counts the undo records of the open step, so exactly one more record means the
  // parameters were not rewritten.
  const int32_t records = doc_->Pending().Count();
  objects().SetObjAdvLensType(0, 4);  // the same kind: only the kind is stored again
  EXPECT_EQ(doc_->Pending().Count(), records + 1);
  EXPECT_EQ(objects().LensParamAt(0, 3, 3), 2.5);
}

TEST_F(ObjLensTest, OnlyTheAnamorphicKindsKeepAnAnamorphicDistance) {
  // Each pass starts again from kind 3 with a keyed distance of 0.5, so every target kind is
  // checked against the same starting state.
  for (int32_t kind = 1; kind <= 12; ++kind) {
    objects().SetObjAdvLensType(0, 3);
    objects().SetAnaDistKey(0, 0, 0.5);
    ASSERT_EQ(objects().AnaDistState(0), 1);
    objects().SetObjAdvLensType(0, kind);
    const bool keeps = kind == 3 || kind == 5 || kind == 7 || kind == 8;
    EXPECT_EQ(objects().AnaDistAt(0, 0), keeps ? 0.5 : 0.0) << kind;
  }
}

TEST_F(ObjLensTest, AKindOutsideTheTableIsReportedAndStored) {
  objects().SetObjAdvLensType(0, 13);
  // The problem is reported, but the out-of-range kind is still written.
  EXPECT_EQ(Checks(), std::vector<std::string>{"0|objaxs"});
  EXPECT_EQ(objects().GetObjAdvLensType(0), 13);
}

TEST_F(ObjLensTest, ClassicLensDefaultsAndTheLensRecord) {
  EXPECT_TRUE(objects().LensIsDefault(0));
  EXPECT_FALSE(objects().HasLensDistortion(0));
  // Eccentricity and rolling shutter are set before the check so they can be seen not to count
  // toward a non-default lens.
  SetStoreDouble(*doc_, 1.2, OBJECT, 0, kObjEccentricityAttr);
  SetStoreDouble(*doc_, 0.3, OBJECT, 0, kObjRollingAttr);
  EXPECT_TRUE(objects().LensIsDefault(0));  // eccentricity and rolling shutter do not count
  SetStoreDouble(*doc_, -0.05, OBJECT, 0, OBJ_DISTORT);
  SetStorePoint(*doc_, Point{0.01, 0.02}, OBJECT, 0, kObjLensCentreAttr);
  objects().SetCalcFlags(0, kCalcZooming | kCalcQuadratic);
  SetStoreDouble(*doc_, 1.5, SHOT, 0, SHOT_SQEZ);
  EXPECT_FALSE(objects().LensIsDefault(0));
  LensRecord r;
  // The record is built for frame 4: k2 comes from OBJ_DISTORT, cy from the lens centre's y, and
  // squeeze from the shot's SHOT_SQEZ.
  objects().LensModelAt(0, 4, &r);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.k2, -0.05);
  EXPECT_EQ(r.cy, 0.02);
  // ecc2 is the stored eccentricity squared: 1.2 × 1.2 = 1.44.
  EXPECT_DOUBLE_EQ(r.ecc2, 1.44);
  EXPECT_DOUBLE_EQ(r.fref, 1 / std::tan(std::numbers::pi / 6));
  EXPECT_EQ(r.zoom, 1);
  EXPECT_EQ(r.squeeze, 1.5);
  // Resets all classic fields, including the calculation flags in OBJ_CALCLD and eccentricity 1.0,
  // which makes LensIsDefault true again.
  objects().ResetClassicLens(0, -1);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, 0, OBJ_CALCLD), 0);
  EXPECT_TRUE(objects().LensIsDefault(0));
  EXPECT_EQ(GetStoreDouble(*doc_, OBJECT, 0, kObjEccentricityAttr), 1.0);

  // An advanced kind: the parameters at the frame, the classic fields at their defaults.
  objects().SetObjAdvLensType(0, 9);
  // Keys of 2.0 at frame 0 and 4.0 at frame 10 make parameter 4 vary, so frame 5 falls halfway
  // between them.
  objects().SetLensParamKey(0, 4, 0, 2.0);
  objects().SetLensParamKey(0, 4, 10, 4.0);
  objects().LensModelAt(0, 5, &r);
  EXPECT_EQ(r.kind, 9);
  // Halfway between 2.0 and 4.0 gives 3.0.
  EXPECT_DOUBLE_EQ(r.params[4], 3.0);
  EXPECT_EQ(r.params[5], 1.0);  // AngFac's default
  EXPECT_EQ(r.ecc2, 1);
  EXPECT_TRUE(objects().HasLensDistortion(0));  // a fisheye always distorts
  EXPECT_TRUE(objects().LensParamsVary(0));
  // Frame 10 has a key on some parameter, but frame 9 does not.
  EXPECT_TRUE(objects().AnyLensParamKeyAt(0, 10));
  EXPECT_FALSE(objects().AnyLensParamKeyAt(0, 9));
  // Key index 1 of parameter 4 is the key at frame 10.
  EXPECT_EQ(objects().LensParamKeyFrame(0, 4, 1), 10);
  EXPECT_EQ(objects().LensParamKeyFrame(0, 4, 5), -1);  // the default element's frame
}

TEST_F(ObjLensTest, KeyDeletionOfLensAndAnamorphicChannels) {
  objects().SetObjAdvLensType(0, 3);
  // Two keys on channel 20 of the anamorphic kind, at frames 2 and 6.
  objects().SetLensParamKey(0, 20, 2, 1.5);
  objects().SetLensParamKey(0, 20, 6, 2.5);
  objects().DeleteLensParamKeys(0, 20, 0, kDeleteEveryKey);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0 + 20), 0);  // nothing kept
  // With no keys left, the value at any frame falls back to the channel default of 1.0.
  EXPECT_EQ(objects().LensParamAt(0, 20, 4), 1.0);                   // the default element's
  objects().SetLensParamKey(0, 20, 2, 1.5);
  // A delete with no flags removes only the key at the given frame, here the only one.
  objects().DeleteLensParamKeys(0, 20, 2, 0);  // the only key, at its frame
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0 + 20), 0);

  // Two anamorphic-distance keys make the distance animated, which is state 2.
  objects().SetAnaDistKey(0, 3, 0.4);
  objects().SetAnaDistKey(0, 8, 0.6);
  EXPECT_EQ(objects().AnaDistState(0), 2);
  EXPECT_EQ(objects().AnaDistKeyCount(0), 2);
  EXPECT_EQ(objects().FindAnaDistKey(0, 8), 1);
  // Deleting from frame 5 removes the key at 8 and keeps the key at 3.
  objects().DeleteAnaDistKeys(0, 5, kDeleteFromFrame);
  EXPECT_EQ(objects().AnaDistKeyCount(0), 1);
  objects().DeleteAnaDistKeys(0, 0, kDeleteEveryKey);
  // Deleting every key still leaves a single zero key at frame 0, so the distance reads 0 and the
  // state drops to 0.
  ASSERT_EQ(objects().AnaDistKeyCount(0), 1);  // one zero key at frame 0
  EXPECT_EQ(objects().AnaDistKeyFrame(0, 0), 0);
  EXPECT_EQ(objects().AnaDistAt(0, 7), 0);
  EXPECT_EQ(objects().AnaDistState(0), 0);
  objects().SetAnaDistMode(0, 2);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, 0, kObjAnaDistModeAttr), 2);
}

TEST_F(ObjLensTest, ParameterResetsByMode) {
  objects().SetObjAdvLensType(0, 2);
  // Each of the first four channels gets keys at frames 0 and 5, and channel i gets mode i, so all
  // four modes are present once.
  for (int i = 0; i < 4; ++i) {
    objects().SetLensParamKey(0, i, 0, 0.1);
    objects().SetLensParamKey(0, i, 5, 0.3);
    const uint8_t mode = static_cast<uint8_t>(i);
    doc_->Set(DT_CHAR, &mode, 1, OBJECT, 0, kObjLensModesAttr, i);
  }
  EXPECT_EQ(objects().InitLensParams(0, 3), 2);  // two animated parameters had keys
  EXPECT_EQ(objects().LensParamAt(0, 0, 5), 0.3);  // manual: untouched
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0 + 1), 0);  // calculated: keys gone
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0 + 2), 2);  // animated: keys kept...
  EXPECT_EQ(objects().LensParamAt(0, 2, 5), 0.0);                   // ...at the default
  // The key is set again so that ResetFlaggedLensChannels can be seen to bring it back to the
  // default.
  objects().SetLensParamKey(0, 2, 5, 0.3);
  objects().ResetFlaggedLensChannels(0);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0 + 2), 2);  // "Animate at keys"
  EXPECT_EQ(objects().LensParamAt(0, 2, 5), 0.0);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, kObjLensParamAttr0 + 0), 0);  // every other mode
  // The stored mode of channel 3 is still 3 after the reset.
  EXPECT_EQ(objects().LensParamFlag(0, 3), 3);

  // The preprocessor's lens of the shot, copied into the camera.
  SetStoreInt(*doc_, 2, SHOT, 0, kShotLensKindAttr);
  // A one-element key list on the shot's parameter 1, holding 0.7 at frame 4.
  doc_->NewList(DT_GENKEY, nullptr, sizeof(GenKey), SHOT, 0, kShotLensParamAttr0 + 1);
  GenKey key{{0.7, 0, 0}, 4, 1};
  doc_->Set(DT_GENKEY, &key, sizeof(key), SHOT, 0, kShotLensParamAttr0 + 1, 0);
  // The shot's lens kind matches the object's kind 2, so the key is copied as key 0 of parameter
  // 1.
  objects().CopyShotLensParams(0, 0);
  EXPECT_EQ(objects().LensParamAt(0, 1, 4), 0.7);
  EXPECT_EQ(objects().FindLensParamKey(0, 1, 4), 0);
  // A shot kind of 4 does not match the object's kind 2, so the copy reports the failed equality
  // check.
  SetStoreInt(*doc_, 4, SHOT, 0, kShotLensKindAttr);
  objects().CopyShotLensParams(0, 0);
  EXPECT_EQ(Checks(), std::vector<std::string>{"GetObjAdvLensType(o) == lensty|objaxs"});
}

TEST_F(ObjLensTest, TheClassicLensVariesOnlyThroughZoomOrSquash) {
  // A single key at frame 5 gives a constant field of view over the whole path.
  objects().SetFovSeed(0, 5, 1.0, kKey);
  objects().InterpolateFov(0, 1);
  EXPECT_EQ(objects().LensVaries(0), 0);  // the field of view changes, the lens does not
  SetStoreDouble(*doc_, 0.5, OBJECT, 0, kObjSquashSlopeAttr);
  EXPECT_EQ(objects().LensVaries(0), 1);
  SetStoreDouble(*doc_, 1.0, OBJECT, 0, kObjSquashSlopeAttr);
  // A squash slope of 1.0 no longer counts, so here it is the zooming flag that makes the lens
  // vary.
  objects().SetCalcFlags(0, kCalcZooming);
  EXPECT_EQ(objects().LensVaries(0), 1);
  // A key of pi/4 leaves the field of view constant, so zooming alone does not make the lens vary.
  objects().SetFovSeed(0, 5, std::numbers::pi / 4, kKey);
  objects().InterpolateFov(0, 1);
  EXPECT_EQ(objects().LensVaries(0), 0);  // a constant field of view
}

TEST_F(ObjLensTest, AnamorphicDistanceMapsPointsBeyondTheLimit) {
  // Camera 0 at (0, -100, 10) looking along +Y, near clip 0.002 x 100: limit -max(3, 0.2).
  objects().SetAnaDistKey(0, 0, 1.0);
  EXPECT_NEAR(objects().AnaDistLimit(0, 1.0), -3.0, 1e-12);
  const Vector near{0, -98, 11};   // 2 in front: unchanged
  const Vector at{0, -97, 11};     // 3 in front: exactly the limit
  const Vector far{0, -90, 11};    // 10 in front
  // A point nearer than the limit is returned unchanged.
  EXPECT_EQ(objects().AnaDistPoint(0, 0, near), near);
  const Vector limit_point = objects().AnaDistPoint(0, 0, at);
  EXPECT_NEAR(limit_point.z, at.z, 1e-12);  // on the limit the facet leaves it alone
  const Vector mapped = objects().AnaDistPoint(0, 0, far);
  EXPECT_NEAR(mapped.y, -90, 1e-9);
  // The point is 10 in front of the camera and 1 above it, and the expected height over the camera
  // is 10/11.
  EXPECT_NEAR(mapped.z, 10 + 1 * 10.0 / 11.0, 1e-9);  // height scaled by z / (z - d)
  const Vector back = objects().AnaDistPointInverse(0, 0, mapped);
  EXPECT_NEAR(back.z, far.z, 1e-9);
  const Vector behind{0, -110, 11};
  EXPECT_EQ(objects().AnaDistPoint(0, 0, behind), behind);

  // The map is built from the same keys at frame 0 with an identity transform, so it should agree
  // with AnaDistPoint on far points.
  AnaDistMap map;
  map.SetFromObject(*doc_, 0, Transform::Identity(), 0);
  ASSERT_EQ(map.enabled, 1);
  EXPECT_NEAR(map.MapPoint(far).z, mapped.z, 1e-9);
  EXPECT_NE(map.MapPoint(at).z, at.z);  // the map does change a point on the limit
  EXPECT_NEAR(map.UnmapPoint(map.MapPoint(far)).z, far.z, 1e-9);
  // Clearing the distance leaves the map disabled, and a disabled map returns points unchanged.
  objects().ResetAnaDist(0);
  map.SetFromObject(*doc_, 0, Transform::Identity(), 0);
  EXPECT_EQ(map.enabled, 0);
  EXPECT_EQ(map.MapPoint(far), far);
}

}  // namespace
}  // namespace molt
