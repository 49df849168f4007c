// The tracker record: creation defaults, names and ids, the per-tracker cache, the plain
// accessors and a round trip through the scene file.
#include <gtest/gtest.h>

#include "graph/key_channels.h"
#include "panels/warn_locked.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "tracking/tests/tracker_fixture.h"
#include "tracking/tracker_frames.h"

namespace molt {
namespace {

int64_t fake_now = 0;
int64_t FakeClock() { return fake_now; }

using TrkRecordTest = TrackerTest;

TEST_F(TrkRecordTest, NewTrackersHaveTheirDefaultsNamesAndIds) {
  Quiet([&] { SetStoreInt(*doc_, 57, SCENE, SCENE_NEXT_TRACKER); });
  SetUniqueIdClock(FakeClock);
  fake_now = LastUniqueId() + 1000;
  const int32_t a = MakeTracker();
  const int32_t b = MakeTracker();  // in the same clock tick
  SetUniqueIdClock(nullptr);
  EXPECT_EQ(trk().Uid(b), trk().Uid(a) + 1);
  EXPECT_EQ(Text(TRACKER, a, TRACKER_NAME), "Tracker1");  // the scene had no tracker
  EXPECT_EQ(Text(TRACKER, b, TRACKER_NAME), "Tracker2");
  EXPECT_EQ(GetStoreInt(*doc_, SCENE, SCENE_NEXT_TRACKER), 3);
  EXPECT_EQ(trk().IndexOfUid(trk().Uid(b)), b);
  EXPECT_EQ(trk().IndexOfUid(12345), -1);
  EXPECT_EQ(GetStoreId(*doc_, TRACKER, a, TRACKER_OWNID), trk().Uid(a));
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_TRACKERS), 2);
  EXPECT_EQ(trk().ObjectTrackerAt(0, 1), b);
  EXPECT_EQ(trk().CacheCount(), 2);

  // Channels without keys read their defaults at every frame.
  for (int f : {0, 50, 1000}) {
    EXPECT_EQ(trk().SizeRawAt(a, f), (Point{0.02, 0.011254924029262803}));
    EXPECT_EQ(trk().SearchAt(a, f), (Point{0.015, 0.02}));
    EXPECT_EQ(trk().WeightAt(a, f), 1.0);
    EXPECT_EQ(trk().AuxKeyAt(0, a, f), (Point{0.15, 0}));
    EXPECT_EQ(trk().AuxKeyAt(1, a, f), (Point{0, 0.25}));
    EXPECT_EQ(trk().IllumAt(a, f), (Vector{1, 1, 1}));
  }
  EXPECT_EQ(trk().FindWeightKey(a, 0), 0);  // the weight has its key at frame 0
  EXPECT_EQ(trk().FindSizeKey(a, 0), -1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_LINK), -1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_BLIP), -1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_COLOR), kNoChosenColor);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_EXPORTABLE), 1);
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, a, TRACKER_GAIN), 1.0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, 62), 4);  // a planar parameter
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, a, 59), 0.04363323129985824);
  EXPECT_EQ(doc_->GetType(TRACKER, a, TRACKER_UATTR), DT_NOD);
  EXPECT_EQ(doc_->GetType(TRACKER, a, TRACKER_HANDANIM), DT_LIS);
  EXPECT_TRUE(Checks().empty());
  // The reserved numbers do not exist: reading them is a failed check, not a zero.
  int32_t v = 7;
  EXPECT_FALSE(doc_->Get(DT_INT, &v, 4, TRACKER, a, TRACKER_ASPECT));
  EXPECT_FALSE(Checks().empty());
  EXPECT_FALSE(doc_->Get(DT_INT, &v, 4, TRACKER, a, TRACKER_YSRCH));
  EXPECT_FALSE(Checks().empty());

  // The counter restarts at 1 once the scene has no trackers again.
  Quiet([&] { doc_->Delete(2, TRACKER, 0); });
  EXPECT_EQ(Text(TRACKER, MakeTracker(), TRACKER_NAME), "Tracker1");
}

TEST_F(TrkRecordTest, CreationIsOneUndoableStep) {
  Operation("New Tracker", [&] { trk().NewTracker(0); });
  EXPECT_EQ(trk().TrackerCount(), 1);
  doc_->Undo(0);
  EXPECT_EQ(trk().TrackerCount(), 0);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_TRACKERS), 0);
  doc_->Redo();
  EXPECT_EQ(trk().TrackerCount(), 1);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_TRACKERS), 1);
}

TEST_F(TrkRecordTest, TheCacheFollowsTrackersByTheirIds) {
  for (int i = 0; i < 3; ++i) MakeTracker();
  TrkCacheEntry* first = trk().CacheEntry(0);
  TrkCacheEntry* third = trk().CacheEntry(2);
  first->coarse_frame[0] = 12;  // a cached pattern's frame survives with its tracker
  Quiet([&] {
    doc_->Delete(1, TRACKER, 1);
    trk().RebuildObjectLists();
  });
  trk().SyncCache();
  ASSERT_EQ(trk().CacheCount(), 2);
  EXPECT_EQ(trk().CacheEntry(0), first);
  EXPECT_EQ(trk().CacheEntry(1), third);
  EXPECT_EQ(trk().CacheEntry(0)->coarse_frame[0], 12);
  EXPECT_EQ(trk().CacheEntry(1)->tracker, 2);  // keeps the index it was made with
  EXPECT_EQ(trk().CacheUid(1), trk().Uid(1));
  EXPECT_EQ(trk().CacheEntry(5), nullptr);
  // A rebuild makes every entry anew.
  trk().RebuildCache();
  EXPECT_EQ(trk().CacheEntry(1)->tracker, 1);
  EXPECT_EQ(trk().CacheEntry(1)->coarse_frame[0], -1);
  EXPECT_TRUE(trk().SelectionStale());
}

TEST_F(TrkRecordTest, LockedTrackersRefuseTheirSetters) {
  const int32_t t = MakeTracker();
  ResetWarnLockedForTest();
  Quiet([&] {
    trk().SetDone(t, 1);
    trk().SetType(t, TRK_TYPE_DARK);
    trk().SetMix(t, 5);
    trk().SetCliffhanger(t, 1);
    trk().PutBackwardFlag(t, 1);
    trk().SetKey(t, 3, Point{0.1, 0.2}, 0);
    trk().SetHistAt(t, 3, 7, Point{0.1, 0.2}, 1, 0);
    trk().SetEnableKey(t, 3, 1);
    trk().PutSizeKey(t, 3, Point{0.1, 0.1});
    // These write also on a locked tracker.
    trk().SetAxisLocks(t, 5);
    trk().SetPegged(t, 1);
    trk().SetShown(t, 0);
    trk().SetSolved(t, Vector{1, 2, 3}, 1);
  });
  EXPECT_EQ(ui_.status(), kLockedItemWarning);
  EXPECT_EQ(trk().Type(t), TRK_TYPE_MATCH);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_MIX), 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_CLIFF), 0);
  EXPECT_EQ(trk().IsBackward(t), 0);
  EXPECT_EQ(trk().KeyCount(t), 0);
  EXPECT_EQ(trk().HistCount(t), 0);
  EXPECT_FALSE(trk().IsEnabledAt(t, 3));
  EXPECT_EQ(trk().FindSizeKey(t, 3), -1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_AXLOCK), 5 | kAxisPegged);
  EXPECT_EQ(trk().IsShown(t), 0);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, t, TRACKER_SOLVE), (Vector{1, 2, 3}));
  // The lock bits are replaced, the pegged bit kept.
  Quiet([&] { trk().SetAxisLocks(t, 2); });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_AXLOCK), 2 | kAxisPegged);
}

TEST_F(TrkRecordTest, TrackersRoundTripThroughTheSceneFile) {
  const int32_t t = TrackedTracker(5, 40);
  const std::string long_name(5000, 'n');
  Quiet([&] {
    trk().SetName(t, long_name.c_str());
    trk().SetOffsetActiveKey(t, 10, 1);
    trk().PutOffsetKey(t, 10, Point{0.01, 0.02});
    trk().SetSizeAt(t, 20, 0.05);
  });
  const std::string path = folder_ + "/trackers.mtz";
  ASSERT_EQ(doc_->WriteFile(path.c_str()), 1);
  SceneStore loaded;
  ASSERT_EQ(loaded.ReadFile(path.c_str()), 1);
  StringBuf name;
  GetStoreText(loaded, &name, TRACKER, t, TRACKER_NAME);
  EXPECT_EQ(std::string(name.Text()), long_name);
  int32_t active = 0, taffy = 0;
  TrkAxs reread(&loaded, &active, &taffy);
  for (int f : {0, 5, 9, 10, 20, 40, 41}) {
    Point a, b;
    double ma, mb;
    EXPECT_EQ(reread.HistAt(t, f, &a, &ma, 0), trk().HistAt(t, f, &b, &mb, 0)) << f;
    EXPECT_EQ(a, b) << f;
    EXPECT_EQ(ma, mb) << f;
  }
  EXPECT_EQ(reread.Uid(t), trk().Uid(t));
  EXPECT_EQ(reread.KeyCount(t), 1);
  EXPECT_NEAR(reread.SizeAt(t, 20), 0.05, 1e-12);
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(TrkRecordTest, ATrackerMissingItsListsReadsAsDefaultsWithoutFailedChecks) {
  // As a damaged or much older scene may hold it: a table with an object and a name, and a
  // record list of another element type.
  Quiet([&] {
    doc_->NewNodeTab(TRACKER, 0);
    SetStoreInt(*doc_, 0, TRACKER, 0, TRACKER_OBJ);
    SetStoreText(*doc_, "Old", TRACKER, 0, TRACKER_NAME);
    NewStoreList(*doc_, DT_INT, int32_t{0}, TRACKER, 0, TRACKER_HIST);
    trk().RebuildObjectLists();
  });
  trk().SyncCache();
  Point p;
  double merit = 1;
  EXPECT_EQ(trk().HistAt(0, 5, &p, &merit, 0), 0);
  EXPECT_EQ(trk().FrameStatus(0, 5), 0);
  EXPECT_FALSE(trk().IsEnabledAt(0, 5));
  EXPECT_EQ(trk().KeyCount(0), 0);
  EXPECT_EQ(trk().FindKey(0, 5), -1);
  EXPECT_EQ(trk().HistCount(0), 0);
  Tab<int32_t> spans;
  trk().EnableSpans(0, 0, 99, &spans);
  EXPECT_EQ(spans.Count(), 0);
  EXPECT_EQ(trk().SizeRawAt(0, 5), (Point{}));
  EXPECT_EQ(trk().WeightAt(0, 5), 0);
  const TrackerFrames frames(trk(), 0);
  EXPECT_EQ(frames.Status(3), 0);
  Vector v;
  EXPECT_FALSE(trk().SolvedPosAt(0, 3, &v));
  EXPECT_EQ(trk().IndividualPosAt(0, 3, &v), kIndividNone);
  StringBuf text;
  trk().InfoText(0, 3, &text);
  EXPECT_EQ(std::string(text.Text()), "Old");
  // Readers of a tracker that is not there answer as for an empty one.
  EXPECT_EQ(trk().HistAt(7, 5, &p, &merit, 0), 0);
  EXPECT_EQ(trk().FrameStatus(-1, 5), 0);
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
