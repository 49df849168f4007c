// Fine-tuning: key thinning, the re-tracking pass and spot relocation; and what follows an
// edit of a tracker.
#include <atomic>
#include <cmath>
#include <vector>

#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "tracking/track/fine_tune.h"
#include "tracking/track/tests/tracking_fixture.h"
#include "tracking/track/update_after_edit.h"

namespace molt {
namespace {

class FineTuneTest : public TrackingTest {
 protected:
  FineTuneTest() { UseFootage(Drifting(21, 0.35, 0.2), 8, 3); }

  void Settings(int spacing) {
    Quiet([&] {
      SetStoreInt(*doc_, spacing, SCENE, SCENE_FTUNE_KSPACE);
      SetStoreDouble(*doc_, 0.06, SCENE, SCENE_FTUNE_TSIZE);
      SetStoreDouble(*doc_, 1.0, SCENE, SCENE_FTUNE_TASP);
      SetStoreDouble(*doc_, 0.04, SCENE, SCENE_FTUNE_USRCH);
      SetStoreDouble(*doc_, 0.05, SCENE, SCENE_FTUNE_VSRCH);
    });
  }
  std::vector<int> KeyFrames(int32_t t) {
    std::vector<int> out;
    for (int32_t i = 0; i < trk().KeyCount(t); ++i) out.push_back(trk().KeyAt(t, i).frame);
    return out;
  }
  // A tracker keyed at the given frames on the truth of p0.
  int32_t KeyedAt(const Point& p0, const std::vector<int>& frames) {
    const int32_t t = PlaceTracker(p0, 8, 5);
    Quiet([&] {
      for (int f : frames) {
        trk().SetKey(t, f, spec_.Normalised(spec_.TruthAt(f, p0)), 1);
        trk().TrackFrame(t, f);
      }
    });
    return t;
  }
};

TEST_F(FineTuneTest, KeysAreThinnedToTheSpacingAndEveryFrameIsRetracked) {
  Settings(4);
  std::vector<int> all;
  for (int f = 0; f <= 20; ++f) all.push_back(f);
  const Point p0{150, 110};
  const int32_t t = KeyedAt(p0, all);
  const int32_t sparse = KeyedAt(Point{90, 70}, {0, 1, 10});
  Quiet([&] { FineTune(*doc_, 0, 0, 0, nullptr, nullptr); });
  EXPECT_EQ(KeyFrames(t), (std::vector<int>{0, 4, 8, 12, 16, 20}));
  EXPECT_EQ(KeyFrames(sparse), (std::vector<int>{0, 1, 10}));  // a run of one key stays
  for (int32_t x : {t, sparse}) {
    EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, x, TRACKER_AUTOKEY), 4);
    EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, x, TRACKER_MIX), 4);
    EXPECT_TRUE(trk().IsLocked(x));
  }
  // The fine-tune size: width size x sqrt(aspect), height size / sqrt(aspect) x shot aspect.
  EXPECT_NEAR(trk().SizeRawAt(t, 7).x, 0.06, 1e-12);
  EXPECT_NEAR(trk().SearchAt(t, 7).y, 0.05, 1e-12);
  for (int f = 1; f <= 19; ++f) {
    if (f % 4 == 0) continue;
    EXPECT_EQ(trk().FrameStatus(t, f) & (kHistValid | kHistKey), kHistValid) << f;
    const Point got = TrackedPixels(t, f), want = spec_.TruthAt(f, p0);
    EXPECT_LT(std::hypot(got.x - want.x, got.y - want.y), 0.05) << f;
  }
}

TEST_F(FineTuneTest, ACancelledPassStillSetsTheTrackersUp) {
  Settings(3);
  const int32_t t = KeyedAt(Point{150, 110}, {0, 1, 2, 3, 4, 5, 6});
  const std::atomic<int> cancel{1};
  std::atomic<double> progress{-1};
  Quiet([&] { FineTune(*doc_, 0, 0, 0, &progress, &cancel); });
  EXPECT_EQ(progress.load(), -1);  // no frame was re-tracked
  EXPECT_EQ(KeyFrames(t), (std::vector<int>{0, 3, 6}));
  EXPECT_TRUE(trk().IsLocked(t));
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, t, TRACKER_AUTOKEY), 3);
  EXPECT_EQ(trk().FrameStatus(t, 1) & kHistKey, 0);  // thinned away, not re-tracked
}

TEST_F(FineTuneTest, SpacingOneMovesSpotKeysOntoTheSpot) {
  Settings(1);
  const Point p0{130, 100};
  const int32_t pattern = KeyedAt(p0, {0, 5});
  const int32_t spot = KeyedAt(Point{200, 140}, {0, 5});
  // The symmetric spot's key at 5 sits half a pixel off its feature.
  Quiet([&] {
    trk().SetType(spot, TRK_TYPE_SYMMETRIC);
    const Point off = spec_.TruthAt(5, Point{200, 140});
    trk().SetKey(spot, 5, spec_.Normalised(Point{off.x + 0.5, off.y}), 1);
    trk().TrackFrame(spot, 5);
  });
  const TrackerKey before = trk().KeyAt(pattern, 1);
  const TrackerKey spot_before = trk().KeyAt(spot, 1);
  std::atomic<double> progress{0};
  Quiet([&] { RefineKeys(*doc_, 0, 0, &progress, nullptr); });
  EXPECT_EQ(progress.load(), 100);
  EXPECT_EQ(trk().KeyAt(pattern, 1).u, before.u);  // pattern trackers are not moved
  EXPECT_NE(trk().KeyAt(spot, 1).u, spot_before.u);
  EXPECT_TRUE(trk().IsLocked(spot));
  EXPECT_EQ(trk().StoredHistAt(spot, 5).u, trk().KeyAt(spot, 1).u);
}

TEST_F(FineTuneTest, AfterAnEditKeysAreGeneratedOrNeighboursRetracked) {
  const Point p0{150, 110};
  // Smoothing: a key edited at 10 re-tracks 9..6 and 11..14 (TRACKER_MIX 5).
  const int32_t t = PlaceTracker(p0, 8, 5);
  TrackThrough(0, 20);
  Quiet([&] {
    trk().SetMix(t, 5);
    trk().SetKey(t, 10, spec_.Normalised(spec_.TruthAt(10, p0)), 1);
    trk().TrackFrame(t, 10);
    // A merit no match gives marks the frames that are not tracked again.
    for (int f = 5; f <= 15; ++f) {
      const TrackerHist h = trk().StoredHistAt(t, f);
      if (f != 10) trk().SetHistAt(t, f, h.flags, Point{h.u, h.v}, 0.123, 1);
    }
    doc_->display().autosmooth = 1;
    UpdateAfterEdit(*doc_, t, 10);
  });
  for (int f = 5; f <= 15; ++f) {
    const bool retracked = f >= 6 && f <= 14;
    EXPECT_EQ(trk().StoredHistAt(t, f).merit != 0.123f, retracked) << f;
  }
  // A locked tracker is left alone.
  Quiet([&] {
    trk().SetHistAt(t, 9, 7, trk().PosAt(t, 9, 1), 0.123, 1);
    SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_DONE);
    UpdateAfterEdit(*doc_, t, 10);
  });
  EXPECT_EQ(trk().StoredHistAt(t, 9).merit, 0.123f);
}

TEST_F(FineTuneTest, GeneratedKeysFollowTheSolvedPointOutwardsFromTheKeys) {
  // A still camera looking at a point: its projection is the same at every frame.
  const int32_t t = MakeTracker();
  std::vector<int> order;
  Quiet([&] {
    for (int f = 0; f <= 20; ++f) doc_->objects().SetSolvedXformAt(0, f, Transform::Identity(), 2, 0);
    SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
    SetStoreInt(*doc_, 20, SHOT, 0, SHOT_END);
    trk().SetEnableKey(t, 0, 1);
    SetStoreInt(*doc_, 4, TRACKER, t, TRACKER_AUTOKEY);
    trk().SetKey(t, 7, Point{0.1, 0.2}, 1);
    trk().SetKey(t, 15, Point{0.1, 0.2}, 1);
    SetStoreVector(*doc_, Vector{0.4, 0.3, -5}, TRACKER, t, TRACKER_SOLVE);
    SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_ISSOLVED);
    doc_->display().autogen_mode = 2;
    doc_->display().enable_zwt_calc = 0;  // keep the solution given here
    UpdateAfterEdit(*doc_, t, 15);
  });
  // Forward from keys 7 and 15 every 4 frames: 3, then 11, then 19.
  EXPECT_EQ(KeyFrames(t), (std::vector<int>{3, 7, 11, 15, 19}));
  EXPECT_FALSE(trk().IsZWT(t));  // only a ZWT for the generation
  EXPECT_EQ(trk().StoredHistAt(t, 11).flags, 15);
}

}  // namespace
}  // namespace molt
