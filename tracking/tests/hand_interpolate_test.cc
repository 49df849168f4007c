#include <gtest/gtest.h>

#include "solver/natural_spline.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

class HandInterpolateTest : public TrackerTest {
 protected:
  // A tracker enabled everywhere with tracked records (flags 7, u = f / 100, v = -f / 100) on
  // the given frames.
  int32_t Tracker(int first, int last) {
    const int32_t t = MakeTracker();
    Quiet([&] {
      trk().SetEnableKey(t, 0, 1);
      for (int f = first; f <= last; ++f)
        trk().SetHistAt(t, f, 7, Point{f / 100.0, -f / 100.0}, 0.5, 1);
    });
    return t;
  }
  void Hand(int32_t t, int frame, int on) {
    Quiet([&] { trk().SetHandAnimatedKey(t, frame, on); });
  }
  TrackerHist At(int32_t t, int f) { return trk().StoredHistAt(t, f); }
};

TEST_F(HandInterpolateTest, AStretchFollowsTheSplineThroughItsKeyAndAnchors) {
  const int32_t t = Tracker(0, 40);
  Hand(t, 10, 1);
  Hand(t, 21, 0);
  Quiet([&] { trk().SetKey(t, 15, Point{0.5, 0.5}, 1); });  // re-derives the stretch
  const double kf[3] = {9, 15, 21}, kx[3] = {0.09, 0.5, 0.21}, ky[3] = {-0.09, 0.5, -0.21};
  double dx[3], dy[3];
  NaturalSplineSetup(kf, kx, 3, dx);
  NaturalSplineSetup(kf, ky, 3, dy);
  for (int f = 10; f <= 20; ++f) {
    const TrackerHist h = At(t, f);
    EXPECT_EQ(h.flags, f == 15 ? 15 : 7) << f;
    EXPECT_FLOAT_EQ(h.u, static_cast<float>(CubicSplineAt(kf, kx, dx, 3, f))) << f;
    EXPECT_FLOAT_EQ(h.v, static_cast<float>(CubicSplineAt(kf, ky, dy, 3, f))) << f;
    EXPECT_EQ(h.merit, 0);
  }
  EXPECT_FLOAT_EQ(At(t, 9).u, 0.09f);  // the anchors are left as they were
  EXPECT_FLOAT_EQ(At(t, 21).u, 0.21f);
}

TEST_F(HandInterpolateTest, StretchesWithFewKnots) {
  // One anchor and no key: the anchor's position everywhere.
  const int32_t one = Tracker(0, 25);
  Hand(one, 30, 1);
  Hand(one, 41, 0);
  Quiet([&] { trk().HandInterpolate(one, 35, 0); });
  for (int f : {30, 35, 40}) {
    EXPECT_EQ(At(one, f).flags, 7);
    EXPECT_FLOAT_EQ(At(one, f).u, 0.25f);
  }
  EXPECT_EQ(At(one, 41).flags, 0);
  // No anchor and no key: (0, 0).
  const int32_t none = Tracker(1, 0);
  Hand(none, 5, 1);
  Hand(none, 8, 0);
  Quiet([&] { trk().HandInterpolate(none, -1, -1); });
  for (int f = 5; f <= 7; ++f) {
    EXPECT_EQ(At(none, f).flags, 7) << f;
    EXPECT_EQ(At(none, f).u, 0);
  }
  EXPECT_EQ(At(none, 8).flags, 0);
}

TEST_F(HandInterpolateTest, AnOpenStretchEndsAtTheNextEnabledKey) {
  const int32_t t = Tracker(0, 5);
  Quiet([&] {
    trk().SetKey(t, 0, Point{0, 0}, 1);
    trk().SetEnabledAt(t, 12, 0);  // disabled inside the stretch
    trk().SetKey(t, 12, Point{0.9, 0.9}, 1);  // a key on a disabled frame is no knot
  });
  Hand(t, 10, 1);  // on to the end of the track list
  Quiet([&] {
    trk().SetKey(t, 15, Point{0.3, 0.3}, 1);
    trk().HandInterpolate(t, 11, 0);
  });
  for (int f = 10; f <= 15; ++f) {
    const TrackerHist h = At(t, f);
    if (f == 12) {
      EXPECT_EQ(h.flags, 1);
      EXPECT_EQ(h.u, 0);
    } else {
      EXPECT_EQ(h.flags, f == 15 ? 15 : 7) << f;
      // A straight line from the anchor at 5 to the key at 15.
      EXPECT_NEAR(h.u, 0.05 + (f - 5) * 0.025, 1e-6) << f;
    }
  }
  EXPECT_EQ(trk().HistCount(t), 16);  // frames after the stretch are not touched
}

TEST_F(HandInterpolateTest, ConsecutiveOnKeysMakeOneStretchAndNeighboursReDeriveIt) {
  const int32_t t = Tracker(0, 60);
  Hand(t, 10, 1);
  Hand(t, 20, 1);
  Hand(t, 30, 0);
  // Mode 0 at the off key's frame re-derives the stretch before it: 10 to 29.
  Quiet([&] { trk().HandInterpolate(t, 30, 0); });
  for (int f = 10; f <= 29; ++f) {
    EXPECT_EQ(At(t, f).flags, 7);
    EXPECT_NEAR(At(t, f).u, 0.09 + (f - 9) * (0.30 - 0.09) / 21, 1e-6) << f;
  }
  EXPECT_FLOAT_EQ(At(t, 30).u, 0.30f);
  // Mode 1 writes the one frame; a frame outside every stretch is left alone.
  Quiet([&] {
    trk().SetHistAt(t, 15, 3, Point{}, 0, 1);
    trk().SetHistAt(t, 16, 3, Point{}, 0, 1);
    trk().HandInterpolate(t, 15, 1);
    trk().HandInterpolate(t, 40, 1);
  });
  EXPECT_EQ(At(t, 15).flags, 7);
  EXPECT_EQ(At(t, 16).flags, 3);
  EXPECT_EQ(At(t, 40).flags, 7);
}

TEST_F(HandInterpolateTest, ABackwardStretchMirrorsTheForwardOne) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().PutBackwardFlag(t, 1);
    trk().SetEnableKey(t, kLastFrame, 1);
    for (int f = 0; f <= 60; ++f) trk().SetHistAt(t, f, 7, Point{f / 100.0, 0}, 0.5, 1);
    // Backward, a key governs the frames at and before it: hand-animated 11 to 20.
    trk().SetHandAnimatedKey(t, 20, 1);
    trk().SetHandAnimatedKey(t, 10, 0);
    trk().HandInterpolate(t, 15, 0);
  });
  EXPECT_TRUE(trk().IsHandAnimatedAt(t, 11));
  EXPECT_FALSE(trk().IsHandAnimatedAt(t, 10));
  for (int f = 11; f <= 20; ++f) EXPECT_NEAR(At(t, f).u, f / 100.0, 1e-6) << f;
}

TEST_F(HandInterpolateTest, LockedTrackersAndTheOffsetStayOutOfTheRecords) {
  const int32_t t = Tracker(0, 40);
  Hand(t, 10, 1);
  Hand(t, 21, 0);
  Quiet([&] {
    // The offset is active around the stretch: the records stay in stored coordinates.
    trk().SetOffsetActiveKey(t, 0, 1);
    trk().PutOffsetKey(t, 0, Point{0.5, 0.5});
    trk().HandInterpolate(t, 12, 0);
  });
  EXPECT_NEAR(At(t, 12).u, 0.12, 1e-6);
  EXPECT_NEAR(trk().PosAt(t, 12, 0).x, 0.62, 1e-6);
  Quiet([&] {
    trk().SetHistAt(t, 12, 3, Point{}, 0, 1);
    trk().SetDone(t, 1);
    trk().HandInterpolate(t, 12, 0);
  });
  EXPECT_EQ(At(t, 12).flags, 3);
}

}  // namespace
}  // namespace molt
