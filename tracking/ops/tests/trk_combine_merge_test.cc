// Combining selected trackers into one, and merging one tracker into another.
#include <gtest/gtest.h>

#include "graph/key_channels.h"
#include "scene/store_text.h"
#include "scene/things/item_things.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

class TrkCombineTest : public TrackerTest {
 protected:
  TrkCombineTest() { SetDeleteTrackersHook(DeleteTrackersForTest); }
  ~TrkCombineTest() override { SetDeleteTrackersHook(nullptr); }

  // A tracker enabled everywhere with tracked positions (u, v) over the frames.
  int32_t Track(int first, int last, Point pos, int32_t flags = 7) {
    const int32_t t = MakeTracker();
    Quiet([&] {
      trk().SetEnableKey(t, 0, 1);
      for (int f = first; f <= last; ++f) trk().SetHistAt(t, f, flags, pos, 0.5, 1);
    });
    return t;
  }
  void Select(std::initializer_list<int32_t> trackers) {
    Quiet([&] {
      for (int32_t t : trackers) trk().SetSelected(t, 1);
    });
  }
  // The combine command: the result, and the hold accepted or cancelled as the command does.
  int Combine() {
    doc_->UndoBegin();
    const int result = trk().CombineTrackers();
    if (result == kCombineDone)
      doc_->UndoAccept("Combine trackers");
    else
      doc_->UndoCancel();
    return result;
  }
  void Set(int32_t t, int32_t attr, int32_t v) {
    Quiet([&] { SetStoreInt(*doc_, v, TRACKER, t, attr); });
  }
};

TEST_F(TrkCombineTest, RefusedCombinesLeaveNoTrace) {
  const int32_t a = Track(0, 5, {0, 0}), b = Track(0, 5, {0, 0});
  EXPECT_EQ(Combine(), kCombineTooFew);
  Select({a});
  EXPECT_EQ(Combine(), kCombineTooFew);
  Select({b});
  Set(a, TRACKER_WANTFAR, 1);  // far with near
  EXPECT_EQ(Combine(), kCombineMixedKinds);
  Set(a, TRACKER_WANTFAR, 0);
  // An origin tracker and one locked to a non-zero seed conflict.
  Set(a, TRACKER_AXLOCK, 15);
  Set(b, TRACKER_AXLOCK, 7);
  Quiet([&] { SetStoreVector(*doc_, Vector{0, 0, 1}, TRACKER, b, TRACKER_SEED); });
  EXPECT_EQ(Combine(), kCombineConflictingLocks);
  EXPECT_EQ(trk().TrackerCount(), 2);
  EXPECT_EQ(std::string(CombineResultMessage(kCombineConflictingLocks)),
            "Conflicting constraints can not be combined");
  Set(b, TRACKER_AXLOCK, 15);
  // Distances are compared between neighbours in score order: a tracker with a distance
  // followed by one without conflicts.
  Quiet([&] { SetStoreDouble(*doc_, 2.0, TRACKER, a, TRACKER_DIST); });
  Set(a, TRACKER_ISSEED, 1);  // scores a first
  EXPECT_EQ(Combine(), kCombineConflictingDistances);
  // A linked tracker followed by an unlinked one conflicts.
  Quiet([&] { SetStoreDouble(*doc_, 0.0, TRACKER, a, TRACKER_DIST); });
  Set(a, TRACKER_LINK, 7);
  EXPECT_EQ(Combine(), kCombineConflictingLinks);
  // A user attribute of an unknown kind is refused with its own message, not a failed check.
  Set(a, TRACKER_LINK, -1);
  Quiet([&] {
    SetStoreText(*doc_, "name", TRACKER, a, TRACKER_UATTR, 0);
    SetStoreInt(*doc_, 3, TRACKER, a, TRACKER_UATTR, 1);
  });
  EXPECT_EQ(Combine(), kCombineUnknownUserAttribute);
  EXPECT_EQ(trk().TrackerCount(), 2);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(TrkCombineTest, CombiningAveragesByWeightAndReplacesTheSources) {
  const int32_t a = Track(0, 10, {0.1, 0.1}), b = Track(5, 20, {0.3, 0.5});
  const int32_t other = MakeTracker();
  Quiet([&] {
    trk().SetName(a, "Primary");
    SetStoreInt(*doc_, 0xff, TRACKER, a, TRACKER_COLOR);  // scores a first
    trk().SetHistAt(a, 7, 15, Point{0.1, 0.1}, 0, 1);    // a key at 7, b only tracked
    trk().SetKey(a, 7, Point{0.1, 0.1}, 1);
    // b counts three times at frame 8; both weigh nothing at 9 (the plain mean); the
    // channels are linear between keys, so neighbouring keys pin the other frames at 1.
    for (int f : {7, 10}) trk().SetWeightKey(b, f, 1.0);
    for (int f : {8, 10}) trk().SetWeightKey(a, f, 1.0);
    trk().SetWeightKey(b, 8, 3.0);
    trk().SetWeightKey(a, 9, 0);
    trk().SetWeightKey(b, 9, 0);
    trk().PutSizeKey(b, 6, Point{0.05, 0.04});
    SetStoreText(*doc_, "note", TRACKER, a, TRACKER_UATTR, 0);
    SetStoreDouble(*doc_, 4.5, TRACKER, a, TRACKER_UATTR, 1);
    SetStoreInt(*doc_, 1, TRACKER, a, TRACKER_ISZWT);
    SetStoreInt(*doc_, 1, TRACKER, b, TRACKER_ISZWT);
    SetStoreInt(*doc_, 0x12, TRACKER, a, TRACKER_POLAR);
    SetStoreInt(*doc_, 0x01, TRACKER, b, TRACKER_POLAR);  // 0x10 and 0x01 contradict
  });
  Select({a, b});
  ASSERT_EQ(Combine(), kCombineDone);
  ASSERT_EQ(trk().TrackerCount(), 2);  // a and b went, other and the new one stay
  const int32_t c = trk().TrackerCount() - 1;
  EXPECT_NE(c, other);
  EXPECT_EQ(Text(TRACKER, c, TRACKER_NAME), "Primary");
  EXPECT_EQ(trk().IsLocked(c), 1);
  EXPECT_EQ(trk().SelectedCount(), 1);
  EXPECT_EQ(trk().SelectedAt(0), c);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, c, TRACKER_COLOR), 0xff);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, c, TRACKER_ISZWT), 1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, c, TRACKER_POLAR), 0);
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, c, TRACKER_UATTR, 1), 4.5);
  EXPECT_EQ(trk().SizeRawAt(c, 6), (Point{0.05, 0.04}));
  Point p;
  EXPECT_EQ(trk().HistAt(c, 2, &p, nullptr, 0) & kHistValid, kHistValid);
  EXPECT_NEAR(p.x, 0.1, 1e-6);  // only a there
  trk().HistAt(c, 6, &p, nullptr, 0);
  EXPECT_NEAR(p.x, 0.2, 1e-6);  // equal weights
  trk().HistAt(c, 8, &p, nullptr, 0);
  EXPECT_NEAR(p.x, (0.1 + 3 * 0.3) / 4, 1e-6);
  trk().HistAt(c, 9, &p, nullptr, 0);
  EXPECT_NEAR(p.x, 0.2, 1e-6);  // all weights zero
  EXPECT_NEAR(trk().WeightAt(c, 8), 2.0, 1e-12);  // the mean of the keyed weights there
  // The keyed frame of one and the tracked frame of the other become a key at their mean.
  ASSERT_GE(trk().FindKey(c, 7), 0);
  EXPECT_NEAR(trk().KeyPos(c, trk().FindKey(c, 7), 0).x, 0.2, 1e-6);
  // Frames without a position keep the visited and enabled bits only.
  EXPECT_EQ(trk().StoredHistAt(c, 30).flags & kHistValid, 0);
  EXPECT_TRUE(trk().IsEnabledAt(c, 30));
  EXPECT_TRUE(Checks().empty());
  doc_->Undo(0);
  EXPECT_EQ(trk().TrackerCount(), 3);
}

TEST_F(TrkCombineTest, LinksAndDistancesPassInScoreOrder) {
  const int32_t a = Track(0, 3, {0, 0}), b = Track(0, 3, {0, 0}), target = MakeTracker();
  Set(a, TRACKER_ISSEED, 1);  // a first (pegged, a seed), then b with the link and distance
  Set(b, TRACKER_LINK, target);
  Quiet([&] { SetStoreDouble(*doc_, 2.0, TRACKER, b, TRACKER_DIST); });
  Set(a, TRACKER_AXLOCK, 15 | kAxisPegged);
  Set(b, TRACKER_AXLOCK, 15);
  Select({a, b});
  ASSERT_EQ(Combine(), kCombineDone);
  const int32_t c = trk().TrackerCount() - 1;
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, c, TRACKER_LINK), target);
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, c, TRACKER_DIST), 2.0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, c, TRACKER_AXLOCK) & kAxisLockMask, kAxisLockXYZ);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, c, TRACKER_SEED), (Vector{0, 0, 0}));
}

using TrkMergeTest = TrkCombineTest;

TEST_F(TrkMergeTest, MergingKeepsTheTargetWhereBothTrackersWere) {
  const int32_t s = Track(0, 20, {0.2, 0.2}), t = Track(10, 30, {0.4, 0.0});
  Quiet([&] {
    // The target's offset is active from frame 15: it shows its positions shifted by it.
    trk().SetOffsetActiveKey(t, 15, 1);
    trk().PutOffsetKey(t, 15, Point{0.1, 0.1});
    trk().SetSolved(t, Vector{1, 1, 1}, 1);
    SetStoreInt(*doc_, kAxisLockX, TRACKER, s, TRACKER_AXLOCK);
    SetStoreVector(*doc_, Vector{5, 0, 0}, TRACKER, s, TRACKER_SEED);
    SetStoreInt(*doc_, 4, TRACKER, s, TRACKER_LINK);
    SetStoreInt(*doc_, 0x77, TRACKER, s, TRACKER_COLOR);
    trk().SetWeightKey(s, 12, -1.0);  // only the source keys its weight at 12
    trk().SetWeightKey(s, 13, 0.5);
  });
  std::vector<Point> shown_s, shown_t;
  for (int f = 0; f <= 30; ++f) {
    shown_s.push_back(trk().PosAt(s, f, 0));
    shown_t.push_back(trk().PosAt(t, f, 0));
  }
  Quiet([&] { trk().MergeTracker(s, t); });
  EXPECT_EQ(trk().IsLocked(t), 1);
  EXPECT_EQ(trk().FindOffsetKey(t, 15), -1);
  for (int f = 0; f <= 30; ++f) {
    const bool in_s = f <= 20, in_t = f >= 10;
    const Point want = in_s && in_t ? (shown_s[f] + shown_t[f]) * 0.5 : in_s ? shown_s[f] : shown_t[f];
    Point p;
    trk().HistAt(t, f, &p, nullptr, 0);
    EXPECT_NEAR(p.x, want.x, 1e-6) << f;  // not moved by the target's old offset
    EXPECT_NEAR(p.y, want.y, 1e-6) << f;
  }
  EXPECT_EQ(trk().PosAt(s, 25, 0), shown_s[25]);  // the source is unchanged
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_AXLOCK) & kAxisLockMask, kAxisLockX);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, t, TRACKER_SEED), (Vector{5, 0, 0}));
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_LINK), 4);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_COLOR), 0x77);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, t, TRACKER_SOLVE), (Vector{1, 1, 1}));  // a mean of one
  EXPECT_EQ(trk().WeightAt(t, 12), 0.0);  // min(1, max(-1, 0))
  EXPECT_EQ(trk().WeightAt(t, 13), 0.5);
}

}  // namespace
}  // namespace molt
