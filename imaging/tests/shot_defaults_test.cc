/*
 * Tests that the shot default routines reset colour curves, stereo channels and stereo axis lock
 * flags to fixed values. The fixture builds sixteen node tables and one shot of 10 frames with
 * interlace 0 while undo is suppressed. It then opens an undo group that the destructor cancels,
 * so each test's edits are dropped. Tests read keys through KeyAt and end with no failed checks.
 */
#include "imaging/shot_defaults.h"

#include <gtest/gtest.h>

#include "graph/key_channels.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

class ShotDefaultsTest : public ::testing::Test {
 protected:
  // Setup runs under SuppressUndo so it is not recorded; UndoBegin comes only after
  // EndUndoSuppress, so the group holds just the test's own edits.
  ShotDefaultsTest() {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    scene_.NewNodeTab(SHOT, 0);
    SetStoreInt(scene_, 10, SHOT, 0, SHOT_FRAMECNT);
    SetStoreInt(scene_, 0, SHOT, 0, SHOT_INTLC);
    scene_.EndUndoSuppress();
    scene_.UndoBegin();
  }
  ~ShotDefaultsTest() override { scene_.UndoCancel(); }

  // With no item the key is read as element of the attribute; with an item, Get5 takes the item
  // before the element. The key starts zeroed.
  GenKey KeyAt(int attribute, int element, int item = -1) {
    GenKey key{};
    if (item < 0)
      scene_.Get(DT_GENKEY, &key, sizeof(key), SHOT, 0, attribute, element);
    else
      scene_.Get5(DT_GENKEY, &key, sizeof(key), SHOT, 0, attribute, item, element);
    return key;
  }

  CheckCapture checks_;
  SceneStore scene_;
};

TEST_F(ShotDefaultsTest, ColourCurvesStartAsIdentityLinesAndAConstantSaturation) {
  CreateColorCurves(scene_, SHOT, 0);
  ResetColorCurves(scene_, SHOT, 0);
  // Each of the five curves has two points: the first at height 0 (1 for the fifth curve), the
  // second at (1, 1).
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(scene_.GetCount(SHOT, 0, 143 + c), 2);
    EXPECT_EQ(KeyAt(143 + c, 0, 0).v[1], c == 4 ? 1.0 : 0.0);
    EXPECT_EQ(KeyAt(143 + c, 0, 1).v[0], 1.0);
    EXPECT_EQ(KeyAt(143 + c, 0, 1).v[1], 1.0);
    // Starts at 9, so a read that leaves it untouched cannot pass as 0 or 1.
    uint8_t corner = 9;
    scene_.Get(DT_CHAR, &corner, 1, SHOT, 0, 151 + c, 1);
    EXPECT_EQ(corner, c == 4 ? 1 : 0);
  }
  EXPECT_EQ(GetStoreDouble(scene_, SHOT, 0, 142, 2), 1.0);
  // Resetting again does not pile up points.
  ResetColorCurveChannel(scene_, SHOT, 0, 2);
  EXPECT_EQ(scene_.GetCount(SHOT, 0, 145), 2);
  EXPECT_EQ(scene_.GetCount(SHOT, 0, 153), 2);
}

TEST_F(ShotDefaultsTest, StereoChannelsEndWithOneKeyHoldingTheirDefaults) {
  ResetStereo(scene_, 0);
  for (int which = 0; which < 6; ++which) {
    SCOPED_TRACE(which);
    ASSERT_EQ(scene_.GetCount(SHOT, 0, 90 + which), 1);
    EXPECT_EQ(KeyAt(90 + which, 0).v[0], which == 0 ? 0.065 : 0.0);
    EXPECT_EQ(KeyAt(90 + which, 0).frame, 0);
    EXPECT_EQ(KeyAt(96 + which, 0).v[0], 60.0);
    EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, 84 + which), 0);
  }
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STDOMIN), 1);
  // No lock anywhere: the list stays as short as it was.
  EXPECT_EQ(scene_.GetCount(SHOT, 0, SHOT_STAXIS_LOCK), 0);
  // A lock keyed at frame 3 is cleared from the frame on, with its key mark.
  SetStoreInt(scene_, 0x10001, SHOT, 0, SHOT_STAXIS_LOCK, 3);
  SetStoreInt(scene_, 0x2, SHOT, 0, SHOT_STAXIS_LOCK, 4);
  // Only frame 3 is expected cleared; the value 0x2 at frame 4 must survive.
  FillStereoAxisLockFlags(scene_, 0, 3, 1);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STAXIS_LOCK, 3), 0);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_STAXIS_LOCK, 4), 0x2);
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
