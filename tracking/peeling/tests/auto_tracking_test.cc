// Automatic tracking end to end: blips found on every frame of a rendered shot of two
// textured planes, linked into trails and peeled into trackers, which must follow their true
// points.
#include <gtest/gtest.h>

#include <cmath>

#include "tracking/blips/blip_axs.h"
#include "tracking/blips/blip_range.h"
#include "tracking/linking/linkage.h"
#include "tracking/peeling/peel_trackers.h"
#include "tracking/peeling/tests/parallax_shot.h"
#include "tracking/peeling/tests/peel_scene.h"

namespace molt {
namespace {

class AutoTrackingTest : public PeelTest {
 protected:
  // The scene is made before the reader factory is swapped in, so the factory can serve its
  // frames. Shot 0 is then pointed at the written sequence, starting at frame 0 with the scene's
  // aspect.
  AutoTrackingTest() {
    ParallaxReader::Current() = ParallaxScene::Make(640, 360, 24, 26);
    previous_ = SetReaderFactory(&ParallaxReader::Factory);
    SetRotoOutlineSource(&WholeFrameOutline);
    const ParallaxScene& s = ParallaxReader::Current();
    const std::string path = ParallaxReader::WriteSequence(folder_, s.frames);
    Quiet([&] {
      SetStoreText(*doc_, path.c_str(), SHOT, 0, SHOT_NAME);
      SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
      SetStoreDouble(*doc_, double(s.width) / s.height, SHOT, 0, SHOT_ASPECT);
    });
    SetShotEnd(0, s.frames - 1);
    // Rebuilt after the shot's end is set, so the runtimes see the whole range.
    doc_->shot_runtimes().Rebuild(*doc_);
  }
  // Clears the runtimes and flushes idle readers before the previous factory is restored, and
  // unsets the outline source.
  ~AutoTrackingTest() override {
    doc_->shot_runtimes().Clear();
    FlushIdleReaders();
    SetReaderFactory(previous_);
    SetRotoOutlineSource(nullptr);
  }

  // Blips of every frame, found on the pool and given to the camera.
  void FindAllBlips() {
    const ParallaxScene& s = ParallaxReader::Current();
    BlipAxs blips(*doc_);
    Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips, 0, 0, s.frames - 1)); });
  }

  ReaderFactory previous_;
};

TEST_F(AutoTrackingTest, TrackersFollowTheirTruePointsWithinATenthOfAPixel) {
  const ParallaxScene& s = ParallaxReader::Current();
  // Object 0's link parameters are set before linking; the checks below ask for at least 40
  // trackers with at least 8 tracked frames each.
  SetLinkPar(0, 8, 40, 10);
  UsePool(8);
  FindAllBlips();
  Quiet([&] {
    LinkRange(*doc_, 0, 0, 0, s.frames - 1);
    PeelTrackers(*doc_, 0);
  });
  const int32_t made = trk().ObjectTrackerCount(0);
  EXPECT_GE(made, 40);
  double worst = 0;
  int32_t points = 0;
  for (int i = 0; i < made; ++i) {
    const int32_t t = trk().ObjectTrackerAt(0, i);
    // The spot the tracker starts on, then the same spot on every frame it tracks.
    const int32_t first = GetStoreInt(*doc_, TRACKER, t, TRACKER_BLFRM);
    Point p;
    ASSERT_TRUE(trk().HistAt(t, first, &p, nullptr, 0) & kHistValid);
    const double px = PixelFromNormal(p.x, s.width), py = PixelFromNormal(p.y, s.height);
    int32_t spot = -1;
    double best = 1e9;
    // The true spot is the one whose projection on the start frame lies nearest in pixels.
    for (size_t k = 0; k < s.spots.size(); ++k) {
      const Point q = s.Project(s.spots[k], first);
      const double d = std::hypot(q.x - px, q.y - py);
      if (d < best) best = d, spot = static_cast<int32_t>(k);
    }
    int32_t tracked = 0;
    // Every valid frame from the start on is compared with that spot's projection; invalid frames
    // are neither compared nor counted.
    for (int f = first; f < s.frames; ++f) {
      if (!(trk().HistAt(t, f, &p, nullptr, 0) & kHistValid)) continue;
      const Point q = s.Project(s.spots[spot], f);
      const double e = std::hypot(q.x - PixelFromNormal(p.x, s.width), q.y - PixelFromNormal(p.y, s.height));
      worst = std::max(worst, e);
      ++tracked;
      ++points;
    }
    EXPECT_GE(tracked, 8) << t;
  }
  // worst covers every tracker and frame, so a single bad point fails the test.
  EXPECT_LT(worst, 0.1);
  EXPECT_GT(points, 40 * 8);
  EXPECT_TRUE(Checks().empty());
}

// Both eyes of a stereo pair: the right eye's camera sits 0.05 to the right.
class StereoAutoTrackingTest : public AutoTrackingTest {
 protected:
  // The right eye copies the left scene with eye_x at 0.05. Setting the left shot's STDOMIN to 0
  // sends MakeTrackers down the branch that links each right tracker to its left one, which the
  // test reads back.
  StereoAutoTrackingTest() {
    const ParallaxScene& left = ParallaxReader::Current();
    ParallaxReader::RightEye() = left;
    ParallaxReader::RightEye().eye_x = 0.05;
    right_camera_ = StereoCamera();
    right_shot_ = doc_->objects().ShotOf(right_camera_);
    const std::string path = ParallaxReader::WriteSequence(folder_, left.frames, "right");
    Quiet([&] {
      SetStoreText(*doc_, path.c_str(), SHOT, right_shot_, SHOT_NAME);
      SetStoreDouble(*doc_, double(left.width) / left.height, SHOT, right_shot_, SHOT_ASPECT);
      SetStoreInt(*doc_, 0, SHOT, 0, SHOT_STDOMIN);
    });
    SetShotEnd(right_shot_, left.frames - 1);
    doc_->shot_runtimes().Rebuild(*doc_);
  }

  // The spot nearest to the tracker's position on its first frame, and the largest distance
  // to that spot's image over the frames it tracks.
  double FollowError(const ParallaxScene& s, int32_t t, int32_t* spot, int32_t* tracked) {
    const int32_t first = GetStoreInt(*doc_, TRACKER, t, TRACKER_BLFRM);
    Point p;
    // Unlike the single-camera test, this read on the start frame is not asserted valid.
    trk().HistAt(t, first, &p, nullptr, 0);
    double best = 1e9;
    for (size_t k = 0; k < s.spots.size(); ++k) {
      const Point q = s.Project(s.spots[k], first);
      const double d = std::hypot(q.x - PixelFromNormal(p.x, s.width), q.y - PixelFromNormal(p.y, s.height));
      if (d < best) best = d, *spot = static_cast<int32_t>(k);
    }
    double worst = 0;
    *tracked = 0;
    for (int f = first; f < s.frames; ++f) {
      if (!(trk().HistAt(t, f, &p, nullptr, 0) & kHistValid)) continue;
      const Point q = s.Project(s.spots[*spot], f);
      worst = std::max(worst, std::hypot(q.x - PixelFromNormal(p.x, s.width),
                                         q.y - PixelFromNormal(p.y, s.height)));
      ++*tracked;
    }
    return worst;
  }

  int32_t right_camera_ = -1, right_shot_ = -1;
};

TEST_F(StereoAutoTrackingTest, PairsFollowOneSpotInEachEye) {
  const ParallaxScene& s = ParallaxReader::Current();
  SetLinkPar(0, 8, 30, 10);
  SetLinkPar(right_camera_, 8, 30, 10);
  UsePool(8);
  BlipAxs blips(*doc_);
  Quiet([&] {
    EXPECT_TRUE(FindBlipsInRange(blips, 0, 0, s.frames - 1));
    RunLinkage(*doc_, 0, 0, s.frames - 1);
    // The call is made on object 0 only; the right camera's trackers come from the same call
    // through its stereo partner.
    PeelTrackers(*doc_, 0);
  });
  const int32_t pairs = trk().ObjectTrackerCount(right_camera_);
  EXPECT_GE(pairs, 30);
  // Each right tracker stands for one pair, so both cameras must hold the same count.
  EXPECT_EQ(trk().ObjectTrackerCount(0), pairs);
  for (int i = 0; i < pairs; ++i) {
    const int32_t rt = trk().ObjectTrackerAt(right_camera_, i);
    const int32_t lt = GetStoreInt(*doc_, TRACKER, rt, TRACKER_LINK);
    ASSERT_GE(lt, 0);
    // The spots start unequal at -1 and -2, so the equality check also fails if a search found no
    // spot.
    int32_t left_spot = -1, right_spot = -2, left_frames = 0, right_frames = 0;
    EXPECT_LT(FollowError(s, lt, &left_spot, &left_frames), 0.1);
    EXPECT_LT(FollowError(ParallaxReader::RightEye(), rt, &right_spot, &right_frames), 0.1);
    EXPECT_EQ(left_spot, right_spot);  // one feature in both eyes
    EXPECT_GE(left_frames, 8);
    EXPECT_GE(right_frames, 8);
  }
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
