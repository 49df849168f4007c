// Tracking runs: which trackers take part, one worker against many, lighting changes and
// rotations.
#include <cmath>
#include <cstring>
#include <vector>

#include "scene/scene_attr_numbers.h"
#include "tracking/track/tests/tracking_fixture.h"

namespace molt {
namespace {

class RunTrackersTest : public TrackingTest {
 protected:
  // Trackers on a grid of the frame, all keyed at frame 0.
  std::vector<int32_t> Grid(int32_t n, double half, double search) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) {
      const Point p0{40 + (i % 6) * 45.3, 40 + (i / 6) * 41.7};
      starts_.push_back(p0);
      out.push_back(PlaceTracker(p0, half, search));
    }
    return out;
  }
  // Every record of the trackers, byte for byte.
  std::vector<TrackerHist> Records(const std::vector<int32_t>& ts, int last) {
    std::vector<TrackerHist> out;
    for (int32_t t : ts)
      for (int f = 0; f <= last; ++f) out.push_back(trk().StoredHistAt(t, f));
    return out;
  }
  void ClearRecords(const std::vector<int32_t>& ts, int last) {
    Quiet([&] {
      for (int32_t t : ts)
        for (int f = 1; f <= last; ++f) trk().SetHistAt(t, f, 0, Point{}, 0, 1);
    });
  }
  double Worst(const SyntheticSpec& spec, int32_t invariant) {
    UseFootage(spec, 8, 3, invariant);
    const std::vector<int32_t> ts = Grid(12, 10, 6);
    const int last = static_cast<int>(spec.frames.size()) - 1;
    {
      ScopedPool pool(4);
      TrackThrough(0, last);
    }
    double worst = 0;
    for (size_t i = 0; i < ts.size(); ++i)
      for (int f = 1; f <= last; ++f) {
        if (!(trk().StoredHistAt(ts[i], f).flags & kHistValid)) return 1e9;
        const Point got = TrackedPixels(ts[i], f), want = spec_.TruthAt(f, starts_[i]);
        worst = std::max(worst, std::hypot(got.x - want.x, got.y - want.y));
      }
    Quiet([&] { DeleteTrackersForTest(*doc_, ts.data(), static_cast<int32_t>(ts.size())); });
    starts_.clear();
    return worst;
  }
  std::vector<Point> starts_;
};

struct WorkerCase {
  int32_t trackers;
  int32_t light_invariant;
  int32_t prediction;  // SHOT_HANDHELD
};

TEST_F(RunTrackersTest, OneWorkerAndManyGiveTheSameRecords) {
  // 20 lighting-invariant trackers run in the parallel part, 5 one by one after it.
  const WorkerCase cases[] = {{24, 0, 2}, {24, 0, 0}, {20, 1, 2}, {5, 1, 2}};
  for (const WorkerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.trackers << " invariant " << c.light_invariant
                                      << " prediction " << c.prediction);
    SyntheticSpec spec = Drifting(8, 0.6, -0.35);
    for (int f = 0; f < 8; ++f) spec.frames[f].angle = 0.002 * f;
    UseFootage(spec, 4, 1, c.light_invariant);
    Quiet([&] { SetStoreInt(*doc_, c.prediction, SHOT, 0, SHOT_HANDHELD); });
    const std::vector<int32_t> ts = Grid(c.trackers, 7, 5);
    std::vector<TrackerHist> runs[3];
    const int32_t workers[3] = {0, 8, 3};
    for (int i = 0; i < 3; ++i) {
      ScopedPool pool(workers[i]);
      ClearRecords(ts, 7);
      TrackThrough(0, 7);
      runs[i] = Records(ts, 7);
    }
    for (int i = 1; i < 3; ++i) {
      ASSERT_EQ(runs[i].size(), runs[0].size());
      EXPECT_EQ(std::memcmp(runs[i].data(), runs[0].data(), runs[0].size() * sizeof(TrackerHist)), 0)
          << workers[i] << " workers";
    }
    int tracked = 0;
    for (const TrackerHist& h : runs[0]) tracked += (h.flags & kHistValid) != 0;
    EXPECT_GT(tracked, c.trackers * 7);
    Quiet([&] { DeleteTrackersForTest(*doc_, ts.data(), static_cast<int32_t>(ts.size())); });
    starts_.clear();
  }
}

TEST_F(RunTrackersTest, WhoTakesPart) {
  UseFootage(Drifting(6, 0.3, 0.2), 4, 0);
  const int32_t a = PlaceTracker(Point{100, 100}, 7, 5);
  const int32_t b = PlaceTracker(Point{200, 120}, 7, 5);
  const int32_t locked = PlaceTracker(Point{150, 60}, 7, 5);
  const int32_t backward = PlaceTracker(Point{60, 160}, 7, 5);
  Quiet([&] {
    SetStoreInt(*doc_, 1, TRACKER, locked, TRACKER_DONE);
    trk().PutBackwardFlag(backward, 1);
  });
  auto tracked = [&](int32_t t, int f) { return (trk().StoredHistAt(t, f).flags & kHistVisited) != 0; };
  // Playback tracking runs only while a tracking panel is open, in the playback direction.
  Quiet([&] { EXPECT_EQ(RunTrackers(*doc_, kRunForward, 1, nullptr), 0); });
  EXPECT_FALSE(tracked(a, 1));
  doc_->display().tracking_mode = 1;
  doc_->display().play_rate = -1;
  Quiet([&] { RunTrackers(*doc_, kRunForward, 1, nullptr); });
  EXPECT_FALSE(tracked(a, 1));
  doc_->display().play_rate = 1;
  Quiet([&] { RunTrackers(*doc_, kRunForward, 1, nullptr); });
  EXPECT_TRUE(tracked(a, 1));
  EXPECT_TRUE(tracked(b, 1));
  EXPECT_FALSE(tracked(locked, 1));
  EXPECT_FALSE(tracked(backward, 1));
  // "Selected Only" with one selected tracker.
  Quiet([&] {
    SetStoreInt(*doc_, 1, SCENE, SCENE_ONLYSEL);
    trk().SetSelected(b, 1);
    RunTrackers(*doc_, kRunEither, 2, nullptr);
  });
  EXPECT_FALSE(tracked(a, 2));
  EXPECT_TRUE(tracked(b, 2));
  // A given list is tracked as it is.
  Tab<int32_t> list;
  list.Append(a);
  Quiet([&] { RunTrackers(*doc_, kRunEither, 3, &list); });
  EXPECT_TRUE(tracked(a, 3));
  EXPECT_FALSE(tracked(b, 3));
}

TEST_F(RunTrackersTest, LightingChangesAreFollowedWhenGainAndOffsetAreFitted) {
  // Brightness and contrast ramp over the shot while it drifts.
  SyntheticSpec spec;
  for (int f = 0; f < 16; ++f)
    spec.frames.push_back(FrameMotion{0.31 * f, 0.17 * f, 0, 1 - 0.03 * f, 0.012 * f});
  EXPECT_LT(Worst(spec, 1), 0.05);
  // Plain differences are pulled about by the light.
  EXPECT_GT(Worst(spec, 0), 0.1);
}

TEST_F(RunTrackersTest, SlowRotationsAreFollowed) {
  // The pattern stays the key's, so a turn of the image costs accuracy as it grows: here
  // 0.43 degrees over the shot.
  SyntheticSpec spec;
  for (int f = 0; f < 16; ++f) spec.frames.push_back(FrameMotion{0.23 * f, -0.19 * f, 0.0005 * f, 1, 0});
  EXPECT_LT(Worst(spec, 0), 0.05);
  EXPECT_LT(Worst(spec, 1), 0.05);
}

}  // namespace
}  // namespace molt
