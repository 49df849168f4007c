// Trackers on synthetic footage with known sub-pixel motion land on the truth.
#include <cmath>

#include "tracking/track/tests/tracking_fixture.h"

namespace molt {
namespace {

class TrackAccuracyTest : public TrackingTest {
 protected:
  // The largest distance from the truth over frames first .. last.
  double WorstError(int32_t t, const Point& p0, int first, int last) {
    double worst = 0;
    for (int f = first; f <= last; ++f) {
      const Point got = TrackedPixels(t, f), want = spec_.TruthAt(f, p0);
      worst = std::max(worst, std::hypot(got.x - want.x, got.y - want.y));
    }
    return worst;
  }
};

struct MagnifyCase {
  int32_t hirez, filter, light_invariant;
  double tolerance;
};

TEST_F(TrackAccuracyTest, SubPixelDriftIsFollowedOnEveryGrid) {
  // Without magnification the parabola through whole-pixel scores is the only refinement,
  // which leaves about a tenth of a pixel (a fitted gain and offset do better).
  const MagnifyCase cases[] = {{8, 1, 0, 0.05}, {8, 3, 0, 0.05}, {8, 0, 0, 0.05}, {4, 3, 0, 0.05},
                               {4, 2, 0, 0.05}, {4, 0, 0, 0.05}, {4, 3, 1, 0.05}, {8, 2, 1, 0.05},
                               {1, 0, 0, 0.15}, {1, 0, 1, 0.08}};
  const Point starts[] = {{100.3, 90.6}, {200.0, 150.2}, {160.7, 60.1}};
  for (const MagnifyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hirez " << c.hirez << " filter " << c.filter
                                      << " invariant " << c.light_invariant);
    UseFootage(Drifting(12, 0.37, -0.23), c.hirez, c.filter, c.light_invariant);
    int32_t t[3];
    for (int i = 0; i < 3; ++i) t[i] = PlaceTracker(starts[i], 10, 6);  // 21 x 21 pixels
    TrackThrough(0, 11);
    for (int i = 0; i < 3; ++i) {
      for (int f = 1; f <= 11; ++f) EXPECT_EQ(trk().FrameStatus(t[i], f) & ~kHistBorder, 7) << f;
      EXPECT_LT(WorstError(t[i], starts[i], 0, 11), c.tolerance);
    }
    Quiet([&] {
      const int32_t all[] = {t[0], t[1], t[2]};
      DeleteTrackersForTest(*doc_, all, 3);
    });
  }
}

}  // namespace
}  // namespace molt
