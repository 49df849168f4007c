// A tracker's key tracks and per-frame access: the status rule, the enable track and its
// spans, the offset rule, keys, size and weight channels, and the compound operations.
#include <gtest/gtest.h>

#include "graph/key_channels.h"
#include "tracking/tests/tracker_fixture.h"
#include "tracking/tracker_frames.h"

namespace molt {
namespace {

using TrkAccessTest = TrackerTest;

// Copies what EnableSpans writes into a vector so a test can compare it whole. The spans come as
// inclusive first,last pairs, one pair for each enabled stretch, clipped to the range asked for.
std::vector<int32_t> Spans(TrkAxs& trk, int32_t t, int first, int last) {
  Tab<int32_t> spans;
  trk.EnableSpans(t, first, last, &spans);
  return std::vector<int32_t>(spans.begin(), spans.end());
}

TEST_F(TrkAccessTest, TheStatusFollowsTheEnableTrackUntilTheTrackerIsLocked) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(t, 10, 1);
    // Frame 5 lies before the enable key at 10. The record carries the enabled bit, but the
    // accessors report the frame as disabled and still hand back its position.
    trk().SetHistAt(t, 5, kHistValid | kHistEnabled, Point{0.1, 0.1}, 0.5, 1);
    // Flags 7 is the plain tracked value the fixture also uses; at an enabled frame it comes back
    // unchanged.
    trk().SetHistAt(t, 12, 7, Point{0.2, 0.2}, 0.8, 1);
  });
  Point p;
  double merit;
  EXPECT_EQ(trk().FrameStatus(t, 12), 7);
  EXPECT_EQ(trk().HistAt(t, 5, &p, &merit, 0), kHistDisabledValid);  // a position, disabled
  EXPECT_EQ(p, (Point{0.1f, 0.1f}));
  // Frame 3 has no record and is not enabled, so every bit is zero.
  EXPECT_EQ(trk().FrameStatus(t, 3), 0);
  EXPECT_EQ(trk().FrameStatus(t, 50), kHistEnabled);  // past the records: all zero, enabled
  EXPECT_EQ(trk().HistAt(t, 50, &p, &merit, 0), kHistEnabled);
  EXPECT_EQ(p, (Point{}));
  // A negative frame answers as an empty, disabled frame rather than failing.
  EXPECT_EQ(trk().FrameStatus(t, -3), 0);
  // Locking keeps positions only where the tracker was enabled; its stored flags answer.
  Quiet([&] { trk().SetDone(t, 1); });
  // Frames 5 and 50 now read 0, where before they answered from the enable track.
  EXPECT_EQ(trk().FrameStatus(t, 5), 0);
  EXPECT_EQ(trk().FrameStatus(t, 12), 7);
  EXPECT_EQ(trk().FrameStatus(t, 50), 0);
}

TEST_F(TrkAccessTest, OneFrameEnablesAndSpans) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    // Switching one frame off inside an enabled stretch splits the stretch. Frame 5 goes off and
    // frame 6 gets a fresh enable key so the tracker comes back on, which gives spans 0-4 and
    // 6-99.
    trk().SetEnabledAt(t, 5, 0);
  });
  EXPECT_TRUE(trk().IsEnabledAt(t, 4));
  EXPECT_FALSE(trk().IsEnabledAt(t, 5));
  EXPECT_TRUE(trk().IsEnabledAt(t, 6));
  EXPECT_TRUE(trk().HasEnableKeyAt(t, 6));
  EXPECT_EQ(Spans(trk(), t, 0, 99), (std::vector<int32_t>{0, 4, 6, 99}));

  // Forward {10 on, 20 off, 30 on}, cut to different ranges.
  const int32_t f = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(f, 10, 1);
    trk().SetEnableKey(f, 20, 0);
    trk().SetEnableKey(f, 30, 1);
  });
  // A forward key's state holds from its frame upward, so the off key at 20 ends the first span at
  // 19.
  EXPECT_EQ(Spans(trk(), f, 0, 99), (std::vector<int32_t>{10, 19, 30, 99}));
  // Clipping to 15..40 trims both spans to the range.
  EXPECT_EQ(Spans(trk(), f, 15, 40), (std::vector<int32_t>{15, 19, 30, 40}));
  EXPECT_EQ(Spans(trk(), f, 0, 25), (std::vector<int32_t>{10, 19}));
  // Frames 21..29 lie wholly in the off stretch, so no pair is written.
  EXPECT_EQ(Spans(trk(), f, 21, 29), (std::vector<int32_t>{}));

  // Backward {9 off, 19 on, 29 off, 50 on}: enabled 10-19 and 30-50.
  const int32_t b = MakeTracker();
  Quiet([&] {
    // With the backward flag, each key's state runs from its frame downward to the next lower key.
    // The key at 50 (on) covers 30-50, 29 (off) covers 20-29, 19 (on) covers 10-19 and 9 (off)
    // covers everything below. Above 50 the tracker is off.
    trk().PutBackwardFlag(b, 1);
    trk().SetEnableKey(b, 50, 1);
    trk().SetEnableKey(b, 29, 0);
    trk().SetEnableKey(b, 19, 1);
    trk().SetEnableKey(b, 9, 0);
  });
  EXPECT_EQ(Spans(trk(), b, 0, 99), (std::vector<int32_t>{10, 19, 30, 50}));
  EXPECT_EQ(Spans(trk(), b, 0, 40), (std::vector<int32_t>{10, 19, 30, 40}));
  Quiet([&] { trk().DeleteEnableKeys(b, 19, 4); });  // backward: keys at 19 and before
  // Only the off key at 29 and the on key at 50 remain, so the 10-19 stretch is gone.
  EXPECT_EQ(Spans(trk(), b, 0, 99), (std::vector<int32_t>{30, 50}));
  // A backward tracker switched off at frame 0 gets just that key.
  Quiet([&] { trk().SetEnabledAt(b, 0, 1); });
  EXPECT_TRUE(trk().IsEnabledAt(b, 0));
  // The new key turns frame 0 on, and read backward its state reaches no higher frame. Frame 1
  // therefore keeps the off state of the key at 29.
  EXPECT_FALSE(trk().IsEnabledAt(b, 1));
}

TEST_F(TrkAccessTest, PositionsIncludeTheActiveOffsetAndStoredValuesNever) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    trk().SetOffsetActiveKey(t, 10, 1);
    trk().PutOffsetKey(t, 10, Point{0.1, 0.2});
    // With a last argument of 0, the point given includes any active offset, and the offset is
    // taken off before storing. At frame 12 the offset (0.1, 0.2) is on, so 0.5, 0.5 is stored as
    // 0.4, 0.3.
    trk().SetHistAt(t, 12, 7, Point{0.5, 0.5}, 0.7, 0);
    trk().SetHistAt(t, 5, 7, Point{0.5, 0.5}, 0.7, 0);
    trk().SetKey(t, 12, Point{0.5, 0.5}, 0);
  });
  Point p;
  // HistAt adds the active offset back and returns the 0.5 that was written.
  trk().HistAt(t, 12, &p, nullptr, 0);
  EXPECT_NEAR(p.x, 0.5, 1e-6);
  EXPECT_NEAR(p.y, 0.5, 1e-6);
  const TrackerHist stored = trk().StoredHistAt(t, 12);
  EXPECT_NEAR(stored.u, 0.4, 1e-6);
  EXPECT_NEAR(stored.v, 0.3, 1e-6);
  // A last argument of 1 asks for the stored value, without the offset.
  EXPECT_NEAR(trk().PosAt(t, 12, 1).x, 0.4, 1e-6);
  EXPECT_EQ(trk().PosAt(t, 5, 0), (Point{0.5, 0.5}));  // no offset active at 5
  const int32_t k = trk().FindKey(t, 12);
  EXPECT_NEAR(trk().KeyPos(t, k, 0).y, 0.5, 1e-6);
  // The key was also written with the offset included, so its stored y is 0.5 - 0.2.
  EXPECT_NEAR(trk().KeyPos(t, k, 1).y, 0.3, 1e-6);
  EXPECT_TRUE(trk().HasOffsetActiveKeys(t));
  // The one offset-active key and the one offset key are both at index 0.
  EXPECT_EQ(trk().FindOffsetActiveKey(t, 10), 0);
  EXPECT_EQ(trk().FindOffsetKey(t, 10), 0);
}

// Record writes of a pass over a tracker with an active offset: suppressed they stand, held
// they undo to the records before and redo to the same stored values, growth included.
TEST_F(TrkAccessTest, RecordWritesUndoAndRedoExactlyWithAnActiveOffset) {
  // Runs the same pass twice: once with undo suppressed and once inside an undo step.
  for (const bool held : {false, true}) {
    const int32_t t = MakeTracker();
    Quiet([&] {
      trk().SetEnableKey(t, 0, 1);
      trk().SetOffsetActiveKey(t, 10, 1);
      trk().PutOffsetKey(t, 10, Point{0.1, 0.2});
      // These records are written in stored form (last argument 1), so u is f * 0.01 whatever the
      // offset.
      for (int f = 0; f < 20; ++f) trk().SetHistAt(t, f, 7, Point{f * 0.01, 0}, 0.5, 1);
    });
    std::vector<TrackerHist> before;
    // Frames 20..29 have no records yet. Their snapshot is whatever StoredHistAt answers for a
    // missing frame, and undo must bring that back.
    for (int f = 0; f < 30; ++f) before.push_back(trk().StoredHistAt(t, f));
    if (held)
      doc_->UndoBegin();
    else
      doc_->SuppressUndo();
    // Writes frames 5, 9, ..., 29. The writes past 19 grow the list to 30 records, and frame 13
    // lies in the offset's active range while frame 9 does not.
    for (int f = 5; f < 30; f += 4) trk().SetHistAt(t, f, 7, Point{0.5, 0.5}, 0.25, 0);
    if (held)
      doc_->UndoAccept("Track");
    else
      doc_->EndUndoSuppress();
    std::vector<TrackerHist> after;
    for (int f = 0; f < 30; ++f) after.push_back(trk().StoredHistAt(t, f));
    EXPECT_EQ(trk().HistCount(t), 30) << held;
    EXPECT_NEAR(after[13].u, 0.4f, 1e-6) << held;  // the offset taken off where it is active
    EXPECT_NEAR(after[9].u, 0.5f, 1e-6) << held;
    // A suppressed pass leaves no undo step, so only the held pass is undone.
    if (!held) continue;
    doc_->Undo(0);
    // Undo removes the grown records as well as restoring the old values.
    EXPECT_EQ(trk().HistCount(t), 20);
    for (int f = 0; f < 30; ++f) EXPECT_EQ(trk().StoredHistAt(t, f).u, before[f].u) << f;
    doc_->Redo();
    for (int f = 0; f < 30; ++f) {
      EXPECT_EQ(trk().StoredHistAt(t, f).u, after[f].u) << f;
      EXPECT_EQ(trk().StoredHistAt(t, f).flags, after[f].flags) << f;
    }
  }
}

TEST_F(TrkAccessTest, KeysStaySortedAndRangesClearTheirRecords) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    trk().SetEnabledAt(t, 40, 0);
    // The list repeats frame 20, and the second write replaces the earlier key rather than adding
    // one. Keys come out sorted by frame, so four keys remain: 10, 20, 30, 40.
    for (int f : {20, 40, 10, 30, 20}) trk().SetKey(t, f, Point{f / 100.0, 0}, 1);
    // Flags 15 is the tracked value 7 plus the key bit that DeleteKeyRange clears below.
    trk().SetHistAt(t, 20, 15, Point{0.2, 0}, 0, 1);
  });
  ASSERT_EQ(trk().KeyCount(t), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(trk().KeyAt(t, i).frame, 10 * (i + 1));
  // There is no key at frame 25, so the answer is -1.
  EXPECT_EQ(trk().FindKey(t, 25), -1);
  EXPECT_TRUE(trk().IsKeyed(t, 30));
  EXPECT_FALSE(trk().IsKeyed(t, 40));  // a key on a disabled frame
  // Both ends are inclusive: keys 20 and 30 go, and 10 and 40 stay.
  Quiet([&] { trk().DeleteKeyRange(t, 15, 30); });
  ASSERT_EQ(trk().KeyCount(t), 2);
  EXPECT_EQ(trk().KeyAt(t, 1).frame, 40);
  EXPECT_EQ(trk().StoredHistAt(t, 20).flags, 7);  // the key bit went, the position stayed
  EXPECT_NEAR(trk().StoredHistAt(t, 20).u, 0.2, 1e-7);
  // DeleteKey takes a key index, not a frame, so index 0 is the key at frame 10.
  Quiet([&] { trk().DeleteKey(t, 0); });
  EXPECT_EQ(trk().KeyAt(t, 0).frame, 40);
  EXPECT_EQ(trk().KeyAt(t, 5).frame, -1);  // the default key
}

TEST_F(TrkAccessTest, SizeAspectAndWeightChannels) {
  const int32_t t = MakeTracker();
  const double A = trk().ShotAspect(t);
  Quiet([&] {
    trk().PutSizeKey(t, 3, Point{0, 0});
    trk().SetSizeAt(t, 3, 0.04);
  });
  EXPECT_NEAR(trk().AspectAt(t, 3), 1.0, 1e-12);  // square in pixels
  EXPECT_NEAR(trk().SizeAt(t, 3), 0.04, 1e-12);
  const Point wh = trk().SizeRawAt(t, 3);
  EXPECT_NEAR(wh.x * A, wh.y, 1e-12);  // w x width = h x height
  Quiet([&] { trk().SetAspectAt(t, 3, 2.0); });
  EXPECT_NEAR(trk().AspectAt(t, 3), 2.0, 1e-12);
  EXPECT_NEAR(trk().SizeAt(t, 3), 0.04, 1e-12);
  // Frame 7 had no size key; one call sets size and aspect together there.
  Quiet([&] { trk().SetSizeAspectAt(t, 7, 0.1, 4.0); });
  EXPECT_NEAR(trk().SizeAt(t, 7), 0.1, 1e-12);
  EXPECT_NEAR(trk().AspectAt(t, 7), 4.0, 1e-12);
  // kDeleteAllKeys removes every size key, so none is left at frame 3.
  Quiet([&] { trk().DeleteSizeKeys(t, 0, kDeleteAllKeys); });
  EXPECT_EQ(trk().FindSizeKey(t, 3), -1);

  // The weight channel never becomes empty.
  Quiet([&] { trk().SetWeightKey(t, 10, 0.5); });
  EXPECT_EQ(trk().WeightAt(t, 10), 0.5);
  // Even after deleting every weight key, a key remains at frame 0 and reads 1.0.
  Quiet([&] { trk().DeleteWeightKeys(t, 0, kDeleteAllKeys); });
  EXPECT_EQ(trk().FindWeightKey(t, 0), 0);
  EXPECT_EQ(trk().WeightAt(t, 10), 1.0);
  // Deleting the only key by index 0 likewise leaves a key there that reads 1.0.
  Quiet([&] { trk().DeleteWeightKeys(t, 0, 0); });  // the only key
  EXPECT_EQ(trk().FindWeightKey(t, 0), 0);
  EXPECT_EQ(trk().WeightAt(t, 0), 1.0);

  // Illumination is never negative; the search default keeps its frame and key type.
  Quiet([&] {
    trk().SetIllumKey(t, 4, Vector{0.5, -1, 2});
    trk().SetSearchDefault(t, Point{0.03, 0.04});
    trk().SetAuxKey(1, t, 2, Point{0.3, 0.4});
  });
  // The negative middle component is clamped to 0; the other two are kept.
  EXPECT_EQ(trk().IllumAt(t, 4), (Vector{0.5, 0, 2}));
  EXPECT_TRUE(trk().HasIllumination(t));
  // The search default answers at frames without a search key, frame 9 here.
  EXPECT_EQ(trk().SearchAt(t, 9), (Point{0.03, 0.04}));
  EXPECT_TRUE(trk().HasAuxKeyAt(1, t, 2));
  // The key was set on aux channel 1, so channel 0 has none.
  EXPECT_FALSE(trk().HasAuxKeys(0, t));
}

TEST_F(TrkAccessTest, LockingAnAutomaticTrackerGivesItASearchAreaAndDropsItsBlip) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    // Sets a blip and its frame as an automatic tracker would have them; locking resets both to
    // -1.
    SetStoreInt(*doc_, 17, TRACKER, t, TRACKER_BLIP);
    SetStoreInt(*doc_, 3, TRACKER, t, TRACKER_BLFRM);
    // On locking, a zero search default is replaced by 0.015, 0.02, the same value a new tracker's
    // search channel reads.
    trk().SetSearchDefault(t, Point{0, 0});
    trk().SetDone(t, 1);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_BLIP), -1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_BLFRM), -1);
  EXPECT_EQ(trk().SearchDefault(t), (Point{0.015, 0.02}));
  EXPECT_EQ(trk().IsLocked(t), 1);
  Quiet([&] { trk().SetDone(t, 0); });
  EXPECT_EQ(trk().IsLocked(t), 0);
}

TEST_F(TrkAccessTest, ReversingATrackedTrackerKeysItsFarEnd) {
  // Enabled from 10, keyed at 10, tracked up to 50.
  const int32_t t = TrackedTracker(10, 50);
  // Reversing keys the far end at 50 from its stored record. It also replaces the enable track
  // with one backward on key at 50, so frames 0-50 read enabled, including 0..9 that were off
  // before.
  Quiet([&] { trk().SetBackward(t, 1); });
  EXPECT_EQ(trk().IsBackward(t), 1);
  ASSERT_GE(trk().FindKey(t, 50), 0);
  EXPECT_NEAR(trk().KeyPos(t, trk().FindKey(t, 50), 1).x, 0.5, 1e-6);
  EXPECT_EQ(trk().StoredHistAt(t, 50).flags, 15);  // re-tracked as a key
  BinKeyTrack ena(*doc_, TRACKER, t, TRACKER_ENA);
  ASSERT_EQ(ena.count(), 1);
  EXPECT_EQ(ena.keys()[0], BinKeyTrack::MakeKey(50, true));
  for (int f : {0, 9, 10, 50}) EXPECT_TRUE(trk().IsEnabledAt(t, f)) << f;
  EXPECT_FALSE(trk().IsEnabledAt(t, 51));
  // Nothing changes when the direction is already the one asked for.
  Quiet([&] { trk().SetBackward(t, 1); });
  // Only the keys at 10 and 50 exist; the second reversal adds none.
  EXPECT_EQ(trk().KeyCount(t), 2);
}

TEST_F(TrkAccessTest, BakingTheOffsetMakesKeysWhereItWasActive) {
  // This tracker has a key only at frame 0 and records for frames 0..20.
  const int32_t t = TrackedTracker(0, 20);
  Quiet([&] {
    trk().SetOffsetActiveKey(t, 10, 1);
    // The offset is active from 10 to 14.
    trk().SetOffsetActiveKey(t, 15, 0);
    trk().PutOffsetKey(t, 10, Point{0.25, 0});
  });
  std::vector<Point> before;
  for (int f = 0; f <= 20; ++f) before.push_back(trk().PosAt(t, f, 0));
  Quiet([&] { trk().BakeOutOffset(t); });
  EXPECT_FALSE(trk().HasOffsetActiveKeys(t));
  EXPECT_EQ(trk().FindOffsetKey(t, 10), -1);
  for (int f = 0; f <= 20; ++f) {
    EXPECT_NEAR(trk().PosAt(t, f, 0).x, before[f].x, 1e-6) << f;
    // Baking keys each frame where the offset was active (10..14), keeps the existing key at 0,
    // and leaves positions unchanged.
    EXPECT_EQ(trk().FindKey(t, f) >= 0, f == 0 || (f >= 10 && f < 15)) << f;
  }
  EXPECT_EQ(trk().StoredHistAt(t, 12).flags, 15);
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(TrkAccessTest, AFramesViewAnswersAsTheAccessorsInAnyOrder) {
  const int32_t t = TrackedTracker(5, 60);
  Quiet([&] {
    trk().SetEnabledAt(t, 20, 0);
    trk().SetEnableKey(t, 30, 0);
    trk().SetEnableKey(t, 40, 1);
    trk().SetOffsetActiveKey(t, 25, 1);
    trk().SetOffsetActiveKey(t, 45, 0);
    trk().PutOffsetKey(t, 25, Point{0.1, 0.1});
  });
  std::vector<int> order;
  for (int f = -2; f <= 70; ++f) order.push_back(f);
  for (int f = 70; f >= -2; --f) order.push_back(f);
  // 37 and 73 share no factor, so i * 37 % 73 visits every value 0..72 once per 73 steps: i = 1
  // gives 35 and i = 2 gives 1. Subtracting 2 maps these onto frames -2..70 in scrambled order,
  // and the sequence repeats over the 200 steps.
  for (int i = 0; i < 200; ++i) order.push_back((i * 37) % 73 - 2);
  for (int backward : {0, 1}) {
    // The second round only flips the flag, so the same keys are read backward.
    if (backward) Quiet([&] { trk().PutBackwardFlag(t, 1); });
    const TrackerFrames frames(trk(), t);
    BinKeyTrack ena(*doc_, TRACKER, t, TRACKER_ENA);
    BinKeyTrack off(*doc_, TRACKER, t, TRACKER_HASOFF);
    for (int f : order) {
      EXPECT_EQ(frames.IsEnabledAt(f), ena.IsOn(f, backward)) << f;
      EXPECT_EQ(frames.IsOffsetActiveAt(f), off.IsOn(f, backward)) << f;
      Point p;
      double merit;
      const int32_t status = frames.HistAt(f, &p, &merit, 0);
      const TrackerHist h = trk().StoredHistAt(t, f);
      // Enabled frames should return the stored flags plus the enabled bit. Disabled frames should
      // return kHistDisabledValid if a valid record is stored, and 0 otherwise.
      int32_t want = ena.IsOn(f, backward) ? (h.flags | kHistEnabled)
                                           : ((h.flags & kHistValid) ? kHistDisabledValid : 0);
      EXPECT_EQ(status, want) << f;
      // The offset counts only for a valid record at a frame where the offset track is on.
      const Point offset = (h.flags & kHistValid) && off.IsOn(f, backward) ? trk().OffsetAt(t, f)
                                                                            : Point{};
      EXPECT_EQ(p, (Point{h.u + offset.x, h.v + offset.y})) << f;
    }
  }
}

}  // namespace
}  // namespace molt
