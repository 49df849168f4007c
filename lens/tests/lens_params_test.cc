#include "lens/lens_params.h"

#include <gtest/gtest.h>

#include "lens/lens_kinds.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

// One object row with an advanced lens kind, built without undo; each test then works inside
// an undo hold so that the records it makes can be counted.
class LensParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) store_.NewNodeTab(kind);
    store_.NewNodeTab(OBJECT, 0);
    store_.EndUndoSuppress();
    store_.UndoBegin();
  }
  void TearDown() override { store_.UndoCancel(); }

  void SetKind(int32_t kind) { store_.Set(DT_INT, &kind, 4, OBJECT, 0, 138); }
  void SetMode(int i, uint8_t mode) {
    if (store_.GetSafeType(OBJECT, 0, 139) != DT_LIS) {
      const uint8_t zero = 0;
      store_.NewList(DT_CHAR, &zero, 1, OBJECT, 0, 139);
    }
    store_.Set(DT_CHAR, &mode, 1, OBJECT, 0, 139, i);
  }
  GenKey DefaultOf(int attribute) {
    GenKey key{};
    store_.GetListDefault(DT_GENKEY, &key, sizeof(key), OBJECT, 0, attribute);
    return key;
  }
  int32_t Pending() const { return store_.Pending().Count(); }

  CheckCapture checks_;
  SceneStore store_;
};

TEST_F(LensParamsTest, KeyChannelResetLeavesAMatchingChannelAloneUnlessForced) {
  EXPECT_EQ(ResetKeyChannel(0, store_, 2.5, OBJECT, 0, 140), 1);
  GenKey def = DefaultOf(140);
  EXPECT_EQ(def.v[0], 2.5);
  EXPECT_EQ(def.frame, -1);
  EXPECT_EQ(def.type, 1);
  const int32_t before = Pending();
  EXPECT_EQ(ResetKeyChannel(0, store_, 2.5, OBJECT, 0, 140), 0);
  EXPECT_EQ(Pending(), before);  // no undo record
  EXPECT_EQ(ResetKeyChannel(1, store_, 2.5, OBJECT, 0, 140), 1);
  EXPECT_GT(Pending(), before);
  // Keys are dropped with the old channel.
  GenKeyTrack track(store_, 1, OBJECT, 0, 140);
  track.SetKey1(3, 9.0);
  EXPECT_EQ(ResetKeyChannel(1, store_, 2.5, OBJECT, 0, 140), 1);
  EXPECT_EQ(store_.GetCount(OBJECT, 0, 140), 0);
}

TEST_F(LensParamsTest, FullResetCreatesEveryChannelAndEmptiesTheTrailingSlots) {
  SetKind(4);
  // The table ends well before the trailing slots: every one of them has to be made.
  const int32_t changed = ResetLensParams(store_, 4, OBJECT, 0, kObjLensParamAttr, kLensResetAll);
  EXPECT_EQ(changed, 7 + (128 - 7));
  EXPECT_EQ(store_.GetCount(OBJECT, 0), 140 + 128);
  EXPECT_EQ(DefaultOf(143).v[0], 1.0);  // Eccentricity
  EXPECT_EQ(DefaultOf(144).v[0], 1.0);  // VScale
  EXPECT_EQ(DefaultOf(145).v[0], 0.0);
  // Everything is at its defaults now: mode 0 changes nothing and records nothing.
  const int32_t before = Pending();
  EXPECT_EQ(ResetLensParams(store_, 4, OBJECT, 0, kObjLensParamAttr, kLensResetChanged), 0);
  EXPECT_EQ(Pending(), before);
  // Switching to kind 2: only the two channels whose default differs, and the eighth channel
  // in what was a trailing slot.
  EXPECT_EQ(ResetLensParams(store_, 2, OBJECT, 0, kObjLensParamAttr, kLensResetChanged), 3);
  // And back: the two defaults again, and the eighth channel is now a stale trailing slot.
  EXPECT_EQ(ResetLensParams(store_, 4, OBJECT, 0, kObjLensParamAttr, kLensResetChanged), 3);
  EXPECT_EQ(store_.GetSafeType(OBJECT, 0, 147), DT_NUL);
}

TEST_F(LensParamsTest, CalculatedModeResetsOnlyTheParametersTheSolverComputes) {
  SetKind(2);
  ResetLensParams(store_, 2, OBJECT, 0, kObjLensParamAttr, kLensResetAll);
  for (int i = 0; i < 8; ++i) {
    GenKeyTrack track(store_, 1, OBJECT, 0, kObjLensParamAttr + i);
    track.SetKey1(0, 0.25);
  }
  SetMode(0, kLensManual);
  SetMode(1, kLensCalculate);
  SetMode(2, kLensAnimateAtKeys);
  SetMode(3, kLensAnimateByFrame);
  EXPECT_EQ(ResetLensParams(store_, 2, OBJECT, 0, kObjLensParamAttr, kLensResetCalculated), 3);
  EXPECT_EQ(store_.GetCount(OBJECT, 0, 140), 1);  // manual: kept
  for (int i = 1; i < 4; ++i) EXPECT_EQ(store_.GetCount(OBJECT, 0, 140 + i), 0) << i;
  EXPECT_EQ(store_.GetCount(OBJECT, 0, 144), 1);  // mode 0 by default: kept
}

TEST_F(LensParamsTest, SingleChannelResetAndPerFrameTracks) {
  SetKind(3);
  ResetLensParams(store_, 3, OBJECT, 0, kObjLensParamAttr, kLensResetAll);
  {
    GenKeyTrack track(store_, 1, OBJECT, 0, kObjLensParamAttr + 20);
    track.SetKey1(0, 1.0);
    track.SetKey1(10, 2.0);
  }
  LensParamTracks tracks;
  tracks.Open(store_, 3, 0);
  ASSERT_EQ(tracks.count(), 23);
  EXPECT_DOUBLE_EQ(tracks.Eval(20, 5), 1.5);  // two linear keys
  EXPECT_EQ(tracks.Eval(21, 5), 1.0);         // VSCL's default
  double params[kMaxLensParams] = {};
  tracks.EvalAll(10, params);
  EXPECT_EQ(params[20], 2.0);
  EXPECT_EQ(params[0], 0.0);

  ResetLensParamChannel(store_, 20, 0);
  EXPECT_EQ(store_.GetCount(OBJECT, 0, 160), 0);
  EXPECT_EQ(DefaultOf(160).v[0], 1.0);
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
