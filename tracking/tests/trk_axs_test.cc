/*
 * Tests TrkAxs against a bare SceneStore built by hand instead of a full document, and also the
 * tuning store's integer rounding. The fixture makes the node tables, a SCENE_SELMESH list, two
 * objects with tracker lists and three selected trackers with ids 100 to 102. Trackers 0 and 1
 * belong to object 0 and tracker 2 to object 1. TrkAxs reads the active object and the taffy flags
 * through pointers to fixture fields, so a test changes them directly and then invalidates the
 * selection.
 */
#include "tracking/trk_axs.h"

#include <gtest/gtest.h>

#include "scene/color_table.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"
#include "tracking/config_store.h"
#include "tracking/tracker_config.h"

namespace molt {
namespace {

class TrkAxsTest : public ::testing::Test {
 protected:
  TrkAxsTest() : trackers_(&scene_, &active_, &taffy_) {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    NewStoreList(scene_, DT_INT, int32_t{-1}, SCENE, SCENE_SELMESH);
    for (int o = 0; o < 2; ++o) {
      scene_.NewNodeTab(OBJECT, o);
      NewStoreList(scene_, DT_INT, int32_t{-1}, OBJECT, o, OBJ_TRACKERS);
    }
    for (int t = 0; t < 3; ++t) {
      scene_.NewNodeTab(TRACKER, t);
      SetStoreId(scene_, 100 + t, TRACKER, t, TRACKER_RUID);
      SetStoreInt(scene_, t == 2 ? 1 : 0, TRACKER, t, TRACKER_OBJ);
      SetStoreInt(scene_, 1, TRACKER, t, TRACKER_ISSEL);
    }
    // Fills each object's tracker list from TRACKER_OBJ: trackers 0 and 1 go to object 0, and
    // tracker 2 to object 1.
    trackers_.RebuildObjectLists();
    scene_.EndUndoSuppress();
  }

  CheckCapture checks_;
  SceneStore scene_;
  int32_t active_ = 0;
  int32_t taffy_ = 0;
  // Declared after the store and the two ints whose addresses it takes, so it is built after them
  // and destroyed before them.
  TrkAxs trackers_;
};

TEST_F(TrkAxsTest, TheSelectionCacheFollowsTheActiveObjectAndUndo) {
  EXPECT_EQ(scene_.GetCount(OBJECT, 0, OBJ_TRACKERS), 2);
  EXPECT_EQ(trackers_.SelectedCount(), 2);
  active_ = 1;
  // The selection is cached for the active object, so changing active_ needs an explicit
  // invalidate.
  trackers_.InvalidateSelection();
  EXPECT_EQ(trackers_.SelectedCount(), 1);
  EXPECT_EQ(trackers_.Selected(0), 2);
  active_ = 0;
  trackers_.InvalidateSelection();  // as the document does when the active object changes
  scene_.UndoBegin();
  // Only the active object's trackers are deselected.
  trackers_.ClearSelection();
  scene_.UndoAccept("Deselect");
  EXPECT_EQ(trackers_.SelectedCount(), 0);
  EXPECT_EQ(GetStoreInt(scene_, TRACKER, 2, TRACKER_ISSEL), 1);  // another object's
  scene_.Undo(0);
  // Undo marks the selection stale, and the next count rebuilds it to 2.
  EXPECT_TRUE(trackers_.SelectionStale());
  EXPECT_EQ(trackers_.SelectedCount(), 2);
  trackers_.SyncCache();
  EXPECT_EQ(trackers_.CacheCount(), 3);
  EXPECT_EQ(trackers_.CacheUid(2), 102);
}

TEST_F(TrkAxsTest, ColoursSeedsAndSolvedPositions) {
  scene_.SuppressUndo();
  SetStoreInt(scene_, kNoChosenColor, TRACKER, 0, TRACKER_COLOR);
  SetStoreInt(scene_, 0x123, TRACKER, 0, TRACKER_ALTCOLOR);
  SetStoreVector(scene_, Vector{1, 2, 3}, TRACKER, 0, TRACKER_SEED);
  SetStoreVector(scene_, Vector{4, 5, 6}, TRACKER, 0, TRACKER_SOLVE);
  SetStoreInt(scene_, 1, TRACKER, 0, TRACKER_ISSOLVED);
  SetStoreInt(scene_, 5, TRACKER, 0, TRACKER_AXLOCK);  // x and z locked
  scene_.EndUndoSuppress();
  EXPECT_EQ(trackers_.DisplayColor(0), PrefColor(10));  // a supervised tracker's colour
  // With this flag set, the tracker's alternate colour is shown.
  taffy_ = kTaffyAltTrackerColor;
  EXPECT_EQ(trackers_.DisplayColor(0), 0x123);
  EXPECT_EQ(trackers_.SeedPos(0), (Vector{1, 5, 3}));  // the unlocked axis takes its solve
  EXPECT_EQ(trackers_.SolvedPosAt(0, 3), (Vector{4, 5, 6}));
  EXPECT_EQ(trackers_.SolvedPosAt(1, 3), (Vector{}));  // unsolved
}

TEST(ConfigStoreTest, IntegersRoundHalvesToEven) {
  TuningStore().SetDouble(1, FourCC("abcd"), 2.5);
  TuningStore().SetDouble(1, FourCC("efgh"), 3.5);
  TuningStore().SetDouble(1, FourCC("ijkl"), -0.5);
  // Halves round to the even neighbour: 2.5 to 2, 3.5 to 4 and -0.5 to 0.
  EXPECT_EQ(TuningStore().GetInt(1, FourCC("abcd")), 2);
  EXPECT_EQ(TuningStore().GetInt(1, FourCC("efgh")), 4);
  EXPECT_EQ(TuningStore().GetInt(1, FourCC("ijkl")), 0);
  // A missing key reads 0, and values are kept separately for each first argument.
  EXPECT_EQ(TuningStore().GetInt(1, FourCC("none")), 0);
  EXPECT_FALSE(TuningStore().Has(2, FourCC("abcd")));
  EXPECT_EQ(FourCC("abcd"), 0x61626364);
  // TuningStore is shared, so clearing it keeps these values out of other tests.
  TuningStore().Clear();
  EXPECT_FALSE(TuningStore().Has(1, FourCC("abcd")));
}

}  // namespace
}  // namespace molt
