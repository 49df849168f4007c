// The outcomes the tracking step records: locked, disabled, keyed, lost, tracked, switched off
// at the edge, auto-keys and mixing towards the next key.
#include <cmath>

#include "scene/object_attr_numbers.h"
#include "tracking/track/match_feature.h"
#include "tracking/track/tests/tracking_fixture.h"

namespace molt {
namespace {

class TrackStepTest : public TrackingTest {
 protected:
  TrackStepTest() { UseFootage(Drifting(40, 0.4, 0.25), 8, 3); }

  TrackerHist Stored(int32_t t, int f) { return trk().StoredHistAt(t, f); }
  int Track(int32_t t, int f, int* keys = nullptr) {
    int result = 0;
    Quiet([&] { result = trk().TrackFrame(t, f, keys); });
    return result;
  }
  double ErrorAt(int32_t t, int f, const Point& p0) {
    const Point got = TrackedPixels(t, f), want = spec_.TruthAt(f, p0);
    return std::hypot(got.x - want.x, got.y - want.y);
  }
};

TEST_F(TrackStepTest, OutcomesThatNeedNoImage) {
  const Point p0{150, 120};
  const int32_t t = PlaceTracker(p0, 8, 5);
  // Keyed and enabled: the key is copied, merit 0.
  Quiet([&] { trk().SetKey(t, 3, Point{0.25, -0.5}, 1); });
  EXPECT_EQ(Track(t, 3), 15);
  EXPECT_EQ(Stored(t, 3).flags, 15);
  EXPECT_FLOAT_EQ(Stored(t, 3).u, 0.25f);
  EXPECT_EQ(Stored(t, 3).merit, 0);
  // Disabled: {1, 0, 0, 0} even on a key.
  Quiet([&] { trk().SetEnabledAt(t, 3, 0); });
  EXPECT_EQ(Track(t, 3), 1);
  EXPECT_EQ(Stored(t, 3).flags, 1);
  EXPECT_EQ(Stored(t, 3).u, 0);
  // Locked: the stored flags come back and nothing is written.
  Quiet([&] {
    trk().SetEnabledAt(t, 3, 1);
    trk().SetHistAt(t, 5, 7, Point{0.1, 0.1}, 0.5, 1);
    SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_DONE);
  });
  EXPECT_EQ(Track(t, 5), 7);
  EXPECT_FLOAT_EQ(Stored(t, 5).u, 0.1f);
  // A backward pattern tracker has no key at or after frame 38: lost.
  Quiet([&] { SetStoreInt(*doc_, 0, TRACKER, t, TRACKER_DONE); });
  const int32_t b = PlaceTracker(p0, 8, 5, 0);
  Quiet([&] { trk().PutBackwardFlag(b, 1); trk().SetEnableKey(b, 38, 1); });
  EXPECT_EQ(Track(b, 38), 3);
  EXPECT_EQ(Stored(b, 38).flags, 3);
}

TEST_F(TrackStepTest, TracksAndSearchesNoWiderThanAsked) {
  const Point p0{150, 120};
  const int32_t t = PlaceTracker(p0, 8, 5);
  EXPECT_EQ(Track(t, 1) & ~kHistBorder, 7);
  EXPECT_LT(ErrorAt(t, 1, p0), 0.05);
  EXPECT_GT(Stored(t, 1).merit, 0);
  // A search margin of 0: the search area is as wide as the pattern, no candidate: lost.
  Quiet([&] {
    trk().DeleteSearchKeys(t, 0, 8);
    trk().PutSearchKey(t, 0, Point{0, 0});
  });
  EXPECT_EQ(Track(t, 2), 3);
  EXPECT_EQ(Stored(t, 2).u, 0);
}

TEST_F(TrackStepTest, AFeatureLeavingTheFrameIsSwitchedOffAtTheEdge) {
  // Drifting right at 0.4 pixels a frame, a 17-pixel box whose edge starts 2.1 pixels short
  // of the 1.5-pixel margin at the last pixel centre reaches it after a few frames.
  const Point p0{spec_.width - 1 - 8 - 1.5 - 2.1, 100};
  const int32_t t = PlaceTracker(p0, 8, 5);
  const int32_t cliff = PlaceTracker(p0, 8, 5);
  Quiet([&] { trk().SetCliffhanger(cliff, 1); });
  TrackThrough(0, 12);
  int off = -1;
  for (int f = 1; f <= 12 && off < 0; ++f) {
    if (Stored(t, f).flags == 1) {
      off = f;
    } else {
      EXPECT_LT(ErrorAt(t, f, p0), 0.05) << f;
    }
  }
  ASSERT_GT(off, 1);
  // The box at the prediction (the steady drift carried on) crosses the margin there, and
  // not a frame before.
  EXPECT_GT(spec_.TruthAt(off, p0).x + 8, spec_.width - 1 - 1.5 - 0.05);
  EXPECT_LT(spec_.TruthAt(off - 1, p0).x + 8, spec_.width - 1 - 1.5);
  EXPECT_FALSE(trk().IsEnabledAt(t, off));
  EXPECT_FALSE(trk().IsEnabledAt(t, 12));
  EXPECT_EQ(Stored(t, 12).flags, 1);
  EXPECT_EQ(Stored(t, off).u, 0);
  // The cliffhanger keeps searching, in a search area clamped to the frame.
  EXPECT_TRUE(trk().IsEnabledAt(cliff, off));
  EXPECT_NE(Stored(cliff, off).flags, 1);
}

TEST_F(TrackStepTest, AutoKeysAreMadeEveryTheSetNumberOfFrames) {
  const Point p0{120, 100};
  const int32_t t = PlaceTracker(p0, 8, 5);
  Quiet([&] { SetStoreInt(*doc_, 10, TRACKER, t, TRACKER_AUTOKEY); });
  int keys = 0;
  for (int f = 1; f <= 12; ++f) Track(t, f, &keys);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(Stored(t, 10).flags, 15);
  EXPECT_EQ(Stored(t, 10).merit, 0);
  EXPECT_GE(trk().FindKey(t, 10), 0);
  EXPECT_EQ(trk().KeyCount(t), 2);
  EXPECT_EQ(trk().ReferenceKey(t, 11, 0), 10);  // frame 11 is matched against the new key
  EXPECT_LT(ErrorAt(t, 11, p0), 0.05);
}

TEST_F(TrackStepTest, MixingBlendsTowardsTheNextKeyOverTheZone) {
  const Point p0{140, 110};
  const int32_t t = PlaceTracker(p0, 8, 5);
  // The key at 20 sits one pixel right of the feature: matches against it land one pixel
  // right, and the mixing weight w of the match against frame 0 is d / 6 over frames 15-19.
  const Point at20 = spec_.TruthAt(20, p0);
  Quiet([&] {
    trk().SetKey(t, 20, spec_.Normalised(Point{at20.x + 1, at20.y}), 1);
    trk().TrackFrame(t, 20);
    trk().SetMix(t, 5);
  });
  for (int f = 1; f <= 19; ++f) Track(t, f);
  for (int f = 1; f <= 19; ++f) {
    const int d = 20 - f;
    const double w = d > 5 ? 1 : d / 6.0;
    const Point got = TrackedPixels(t, f), want = spec_.TruthAt(f, p0);
    EXPECT_NEAR(got.x - want.x, 1 - w, 0.06) << f;
    EXPECT_NEAR(got.y - want.y, 0, 0.06) << f;
  }
}

TEST_F(TrackStepTest, SpotTrackersTakeTheirPatternFromTheLastGoodFrame) {
  const Point p0{100, 90};
  const int32_t t = PlaceTracker(p0, 8, 5);
  Quiet([&] { trk().SetType(t, TRK_TYPE_SYMMETRIC); });
  Quiet([&] { trk().SetHistAt(t, 1, 7, spec_.Normalised(spec_.TruthAt(1, p0)), 0.2, 1); });
  Quiet([&] { trk().SetHistAt(t, 2, 3, Point{}, 0, 1); });
  EXPECT_EQ(trk().ReferenceKey(t, 3, 0), 1);
  EXPECT_NE(Track(t, 3) & kHistValid, 0);
  // Spot location leaves a pattern tracker alone.
  Point pos{0.1, 0.2};
  double merit = 0;
  const int32_t pattern = PlaceTracker(p0, 8, 5);
  EXPECT_EQ(LocateSpot(trk(), pattern, 1, 1.0, &pos, &merit), kNoMatch);
  EXPECT_EQ(pos.x, 0.1);
}

TEST_F(TrackStepTest, DamagedValuesLoseTheFrameInsteadOfOverflowing) {
  const Point p0{150, 120};
  struct Damage {
    Point size, search, ref;
  } cases[] = {{{NAN, 0.05}, {0.03, 0.03}, {}},
               {{0.05, 0.05}, {1e300, -1e300}, {}},
               {{-0.05, 0.05}, {0.03, 0.03}, {}},
               {{0.05, 0.05}, {0.03, 0.03}, {3e30, 0}}};
  for (const Damage& d : cases) {
    const int32_t t = PlaceTracker(p0, 8, 5);
    Quiet([&] {
      trk().PutSizeKey(t, 0, d.size);
      trk().PutSearchKey(t, 0, d.search);
      SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_CLIFF);
      if (d.ref.x != 0) trk().SetHistAt(t, 0, 15, d.ref, 0, 1);
    });
    const int r = Track(t, 1);
    EXPECT_TRUE(r == 3 || (r & kHistValid)) << r;
    Point pos = d.ref;
    double merit = 0;
    Quiet([&] { trk().SetType(t, TRK_TYPE_DARK); });
    EXPECT_EQ(LocateSpot(trk(), t, 1, -1, &pos, &merit), kNoMatch);
  }
}

TEST_F(TrackStepTest, TheEdgeTestIgnoresTheCliffhangerSetting) {
  const int32_t inside = PlaceTracker(Point{150, 120}, 8, 5);
  const int32_t edge = PlaceTracker(Point{spec_.width - 1 - 8 - 1.0, 120}, 8, 5);
  Quiet([&] { trk().SetCliffhanger(edge, 1); });
  EXPECT_FALSE(WouldLeaveImage(trk(), inside, 1));
  EXPECT_TRUE(WouldLeaveImage(trk(), edge, 1));
}

}  // namespace
}  // namespace molt
