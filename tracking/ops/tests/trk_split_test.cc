// Splitting a tracker in two and deglitching single frames.
#include <gtest/gtest.h>

#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

int32_t zwt_runs = 0;
void CountZwt(TrkAxs& trackers, int32_t tracker) {
  // The solve sees the trackers as zero-weighted while it runs.
  if (trackers.IsZWT(tracker)) ++zwt_runs;
}

class TrkSplitTest : public TrackerTest {
 protected:
  TrkSplitTest() { TrkAxs::SetRunZwtHook(CountZwt); }
  ~TrkSplitTest() override { TrkAxs::SetRunZwtHook(nullptr); }
  bool Valid(int32_t t, int f) { return (trk().HistAt(t, f, nullptr, nullptr, 0) & kHistValid) != 0; }
};

TEST_F(TrkSplitTest, ForwardSplitHandsTheRestToTheClone) {
  const int32_t t = TrackedTracker(10, 50);
  Quiet([&] { trk().SetSolved(t, Vector{1, 2, 3}, 1); });
  zwt_runs = 0;
  int32_t c = -1;
  Quiet([&] { c = trk().SplitTracker(t, 30); });
  EXPECT_EQ(Text(TRACKER, c, TRACKER_NAME), "Tracker1split");
  EXPECT_TRUE(Valid(t, 29));
  EXPECT_FALSE(Valid(t, 30));
  EXPECT_FALSE(trk().IsEnabledAt(t, 30));
  EXPECT_EQ(trk().StoredHistAt(t, 40).flags, 1);
  ASSERT_GE(trk().FindKey(c, 30), 0);
  EXPECT_NEAR(trk().KeyPos(c, trk().FindKey(c, 30), 0).x, 0.30, 1e-6);
  EXPECT_FALSE(trk().IsEnabledAt(c, 29));
  EXPECT_TRUE(trk().IsEnabledAt(c, 30));
  EXPECT_TRUE(Valid(c, 50));
  EXPECT_FALSE(Valid(c, 20));
  // Both halves were solved as zero-weighted trackers, and are no ZWTs afterwards.
  EXPECT_EQ(zwt_runs, 2);
  EXPECT_EQ(trk().IsZWT(t), 0);
  EXPECT_EQ(trk().IsZWT(c), 0);
}

TEST_F(TrkSplitTest, BackwardSplitAndSplitsWithoutAPosition) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().PutBackwardFlag(t, 1);
    trk().SetEnableKey(t, 60, 1);
    for (int f = 0; f <= 60; ++f) trk().SetHistAt(t, f, 7, Point{f / 100.0, 0}, 1, 1);
  });
  int32_t c = -1;
  Quiet([&] { c = trk().SplitTracker(t, 30); });
  EXPECT_TRUE(Valid(t, 30));
  EXPECT_FALSE(Valid(t, 29));
  EXPECT_GE(trk().FindKey(c, 29), 0);
  EXPECT_TRUE(trk().IsEnabledAt(c, 29));
  EXPECT_FALSE(trk().IsEnabledAt(c, 30));
  EXPECT_TRUE(Valid(c, 5));
  // A cut where the tracker has no position: the clone starts there without a key.
  const int32_t u = TrackedTracker(10, 20);
  Quiet([&] { c = trk().SplitTracker(u, 40); });
  EXPECT_EQ(trk().FindKey(c, 40), -1);
  EXPECT_TRUE(trk().IsEnabledAt(c, 40));
  EXPECT_FALSE(trk().IsEnabledAt(c, 39));
}

TEST_F(TrkSplitTest, DeglitchingStretchEndsAndInsideFrames) {
  // First frame of a forward stretch: the stretch starts one frame later, keyed there.
  const int32_t t = TrackedTracker(10, 40);
  Quiet([&] { trk().DeleteKey(t, 0); });
  int result = 0;
  Quiet([&] { result = trk().Deglitch(t, 10); });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(trk().IsEnabledAt(t, 10));
  EXPECT_TRUE(trk().IsEnabledAt(t, 11));
  EXPECT_GE(trk().FindKey(t, 11), 0);
  EXPECT_EQ(trk().StoredHistAt(t, 11).flags, 15);
  // Inside a stretch: the midpoint of the neighbours becomes a key.
  Quiet([&] { trk().SetHistAt(t, 25, 7, Point{0.9, 0.9}, 1, 1); });
  Quiet([&] { result = trk().Deglitch(t, 25); });
  EXPECT_EQ(result, 1);
  EXPECT_NEAR(trk().PosAt(t, 25, 0).x, 0.25, 1e-6);
  EXPECT_NEAR(trk().PosAt(t, 25, 0).y, -0.25, 1e-6);
  // Last frame of a forward stretch: switched off only.
  Quiet([&] { result = trk().Deglitch(t, 40); });
  EXPECT_FALSE(trk().IsEnabledAt(t, 40));
  EXPECT_TRUE(trk().IsEnabledAt(t, 39));
  // A locked tracker stays locked.
  Quiet([&] {
    trk().SetDone(t, 1);
    result = trk().Deglitch(t, 39);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(trk().IsLocked(t), 1);
  EXPECT_EQ(trk().StoredHistAt(t, 39).flags, 1);
  // A lone enabled frame with nothing around it cannot be helped.
  const int32_t lone = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(lone, 5, 1);
    trk().SetEnableKey(lone, 6, 0);
    result = trk().Deglitch(lone, 5);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(trk().Deglitch(-1, 5), 1);
  EXPECT_EQ(trk().Deglitch(lone, 500), 1);
}

TEST_F(TrkSplitTest, BackwardStretchStartsOnlySwitchOff) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().PutBackwardFlag(t, 1);
    trk().SetEnableKey(t, 40, 1);
    for (int f = 10; f <= 40; ++f) trk().SetHistAt(t, f, 7, Point{f / 100.0, 0}, 1, 1);
  });
  Quiet([&] { trk().Deglitch(t, 10); });
  EXPECT_FALSE(trk().IsEnabledAt(t, 10));
  EXPECT_TRUE(trk().IsEnabledAt(t, 11));
  EXPECT_EQ(trk().FindKey(t, 11), -1);
}

TEST_F(TrkSplitTest, DeglitchingByVelocityPicksTheJump) {
  const int32_t t = TrackedTracker(0, 20);
  // Frame 10 jumps out: velocities +0.51 into it, -0.49 out of it.
  Quiet([&] { trk().SetHistAt(t, 10, 7, Point{0.6, -0.1}, 1, 1); });
  double v = 0;
  EXPECT_EQ(trk().VelocityAt(t, 10, 0, &v), 1);
  EXPECT_NEAR(v, 0.51, 1e-6);
  EXPECT_EQ(trk().VelocityAt(t, 0, 0, &v), 0);
  Quiet([&] { trk().DeglitchByVelocity(t, 10, 0); });
  EXPECT_NEAR(trk().PosAt(t, 10, 0).x, 0.10, 1e-6);
  EXPECT_EQ(trk().DeglitchByVelocity(t, 30, 0), 1);  // no velocity there
}

}  // namespace
}  // namespace molt
