// A tracker placed on a real image sequence read from files follows its feature: the frames of
// a drifting texture are written as numbered PNG files, opened as the shot's footage through
// the footage readers, and tracked.
#include <cmath>
#include <string>

#include "imaging/readers/reader_cache.h"
#include "mediaio/factory/media_factories.h"
#include "mediaio/png/png_format.h"
#include "tracking/track/tests/tracking_fixture.h"

namespace molt {
namespace {

class FileSequenceTest : public TrackingTest {};

TEST_F(FileSequenceTest, ATrackerFollowsItsFeatureThroughAPngSequence) {
  const SyntheticSpec motion = Drifting(10, 0.41, -0.27);
  std::string first;
  for (int32_t f = 0; f < 10; ++f) {
    char name[64];
    std::snprintf(name, sizeof name, "/plate.%04d.png", f + 1);
    const std::string path = folder_ + name;
    if (f == 0) first = path;
    ImgBuffer* image = RenderSyntheticFrame(motion, f);
    ASSERT_TRUE(WritePNGImage(path.c_str(), *image, false));
    image->Release();
  }
  InstallMediaFactories();
  spec_ = motion;
  Quiet([&] {
    SetStoreText(*doc_, first.c_str(), SHOT, 0, SHOT_NAME);
    SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
    SetStoreInt(*doc_, 9, SHOT, 0, SHOT_END);
    SetStoreInt(*doc_, 10, SHOT, 0, SHOT_FRAMECNT);
    SetStoreDouble(*doc_, 320.0 / 240, SHOT, 0, SHOT_ASPECT);
    SetStoreInt(*doc_, 8, SHOT, 0, SHOT_HIREZ);
    SetStoreInt(*doc_, 3, SHOT, 0, SHOT_SUPVFILT);
  });
  doc_->shot_runtimes().Clear();
  doc_->shot_runtimes().Rebuild(*doc_);
  ASSERT_EQ(doc_->shot_runtimes().ReaderFrameCount(0), 10);
  ASSERT_EQ(doc_->shot_runtimes().Width(0), 320);

  const Point p0{170.4, 95.8};
  const int32_t t = PlaceTracker(p0, 10, 6);
  TrackThrough(0, 9);
  for (int f = 1; f <= 9; ++f) {
    EXPECT_EQ(trk().FrameStatus(t, f) & ~kHistBorder, 7) << f;
    const Point got = TrackedPixels(t, f), want = motion.TruthAt(f, p0);
    EXPECT_LT(std::hypot(got.x - want.x, got.y - want.y), 0.05) << f;
  }
}

}  // namespace
}  // namespace molt
