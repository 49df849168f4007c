#include "tracking/peeling/stereo_peel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tracking/peeling/peel_trackers.h"
#include "tracking/peeling/tests/peel_scene.h"

namespace molt {
namespace {

class StereoPeelTest : public PeelTest {
 protected:
  static constexpr int kLast = 29;

  StereoPeelTest() {
    right_camera_ = StereoCamera();
    right_shot_ = doc_->objects().ShotOf(right_camera_);
    SetShotEnd(0, kLast);
    SetShotEnd(right_shot_, kLast);
    SetLinkPar(0, 5, 10, 0);
    SetLinkPar(right_camera_, 5, 10, 0);
  }

  // A feature seen by both eyes over [first, last]: a left trail and a right trail, matched
  // frame by frame.
  void Feature(int first, int last, double u, double v) {
    auto l = left_.Add(first, last, [&](int32_t f) { return Point{u + 0.001 * f, v}; }, 0);
    auto r = right_.Add(first, last, [&](int32_t f) { return Point{u - 0.03 + 0.001 * f, v}; },
                        static_cast<int16_t>(right_camera_));
    for (int f = first; f <= last; ++f) matches_.push_back({f, l[f - first], r[f - first]});
  }
  // Writes both eyes' blips and their cross indexes.
  void PutAll() {
    Put(0, left_, kLast);
    Put(right_shot_, right_, kLast);
    Quiet([&] {
      for (int f = 0; f <= kLast; ++f) {
        std::vector<int32_t> lx(left_.frames()[f].size(), -1), rx(right_.frames()[f].size(), -1);
        for (const Match& m : matches_)
          if (m.frame == f) {
            lx[m.left] = m.right;
            rx[m.right] = m.left;
          }
        doc_->Set(DT_INTARRAY, lx.data(), 4 * static_cast<int32_t>(lx.size()), SHOT, 0, SHOT_XBINDEX, f);
        doc_->Set(DT_INTARRAY, rx.data(), 4 * static_cast<int32_t>(rx.size()), SHOT, right_shot_,
                  SHOT_XBINDEX, f);
      }
    });
  }
  StringBuf Name(int32_t t) {
    StringBuf name;
    trk().GetName(t, &name);
    return name;
  }

  struct Match {
    int frame, left, right;
  };
  int32_t right_camera_ = -1, right_shot_ = -1;
  TrailBuilder left_, right_;
  std::vector<Match> matches_;
};

TEST_F(StereoPeelTest, MatchedTrailsBecomeNamedLinkedPairs) {
  const int32_t old = MakeTracker();
  Quiet([&] {
    trk().SetName(old, "Tracker7");
    SetStoreInt(*doc_, 0, SHOT, 0, SHOT_STDOMIN);  // the right eye follows the left
  });
  Feature(0, 9, -0.5, -0.3);
  Feature(0, 20, 0.2, 0.1);
  Feature(3, 25, 0.5, 0.6);
  PutAll();
  Quiet([&] { PeelTrackers(*doc_, 0); });
  EXPECT_EQ(trk().ObjectTrackerCount(0), 4);  // the old one and three peeled
  ASSERT_EQ(trk().ObjectTrackerCount(right_camera_), 3);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    const int32_t rt = trk().ObjectTrackerAt(right_camera_, i);
    const int32_t lt = GetStoreInt(*doc_, TRACKER, rt, TRACKER_LINK);
    ASSERT_GE(lt, 0);
    EXPECT_EQ(trk().ObjectOf(lt), 0);
    EXPECT_EQ(GetStoreInt(*doc_, TRACKER, rt, TRACKER_AXLOCK) & 0x17, 0x17);  // locked, pegged
    std::string l = Name(lt).Text(), r = Name(rt).Text();
    EXPECT_EQ(l.substr(0, l.size() - 1) + "R", r);
    names.push_back(l);
    // Both follow the same feature: the right eye sits 0.03 to the left.
    Point pl, pr;
    const int32_t f = GetStoreInt(*doc_, TRACKER, lt, TRACKER_BLFRM);
    trk().HistAt(lt, f, &pl, nullptr, 0);
    trk().HistAt(rt, f, &pr, nullptr, 0);
    EXPECT_NEAR(pl.x - pr.x, 0.03, 1e-6);
    EXPECT_NEAR(pl.y, pr.y, 1e-6);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Tracker10L", "Tracker8L", "Tracker9L"}));
}

TEST_F(StereoPeelTest, WithTheLeftEyeDominantTheLeftTrackerLinksToTheRight) {
  Quiet([&] { SetStoreInt(*doc_, 1, SHOT, 0, SHOT_STDOMIN); });
  Feature(0, 12, 0.1, 0.1);
  PutAll();
  Quiet([&] { PeelTrackers(*doc_, 0); });
  ASSERT_EQ(trk().ObjectTrackerCount(0), 1);
  const int32_t lt = trk().ObjectTrackerAt(0, 0), rt = trk().ObjectTrackerAt(right_camera_, 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, lt, TRACKER_LINK), rt);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, lt, TRACKER_AXLOCK) & 0x1F, 0x17);
}

TEST_F(StereoPeelTest, OneTrackerFollowsThreeTrailsOfAClusterInTurn) {
  // One right trail over the whole span, three left trails with gaps between them.
  auto r = right_.Add(0, 28, [](int32_t f) { return Point{0.001 * f - 0.03, 0.0}; },
                      static_cast<int16_t>(right_camera_));
  for (int k = 0; k < 3; ++k) {
    const int first = 10 * k, last = first + 8;
    auto l = left_.Add(first, last, [](int32_t f) { return Point{0.001 * f, 0.0}; }, 0);
    for (int f = first; f <= last; ++f) matches_.push_back({f, l[f - first], r[f]});
  }
  PutAll();
  Quiet([&] { PeelTrackers(*doc_, 0); });
  ASSERT_EQ(trk().ObjectTrackerCount(0), 1);
  const int32_t lt = trk().ObjectTrackerAt(0, 0);
  for (int f : {4, 14, 24}) EXPECT_TRUE(trk().IsEnabledAt(lt, f)) << f;
  for (int f : {9, 19, 29}) EXPECT_FALSE(trk().IsEnabledAt(lt, f)) << f;
  Point p;
  EXPECT_TRUE(trk().HistAt(lt, 25, &p, nullptr, 0) & kHistValid);
  EXPECT_NEAR(p.x, 0.025, 1e-6);
  EXPECT_TRUE(trk().IsLocked(lt));
}

TEST_F(StereoPeelTest, ACandidateOverlappingAClustersMemberInTimeIsNotAdded) {
  // Two left trails over overlapping frames both match the one right trail.
  auto r = right_.Add(0, 14, [](int32_t f) { return Point{0.001 * f - 0.03, 0.0}; },
                      static_cast<int16_t>(right_camera_));
  auto a = left_.Add(0, 9, [](int32_t f) { return Point{0.001 * f, 0.0}; }, 0);
  auto b = left_.Add(5, 14, [](int32_t f) { return Point{0.001 * f, 0.3}; }, 0);
  for (int f = 0; f <= 9; ++f) matches_.push_back({f, a[f], r[f]});
  // b's frames 10..14 pair with the right trail; a's own right blips are taken on 5..9.
  for (int f = 10; f <= 14; ++f) matches_.push_back({f, b[f - 5], r[f]});
  PutAll();
  Quiet([&] { PeelTrackers(*doc_, 0); });
  EXPECT_EQ(trk().ObjectTrackerCount(0), 1);
  EXPECT_EQ(trk().ObjectTrackerCount(right_camera_), 1);
  const int32_t lt = trk().ObjectTrackerAt(0, 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, lt, TRACKER_BLFRM), 0);  // the stronger pairing
}

TEST_F(StereoPeelTest, StaleCrossIndexesAreRefused) {
  Feature(0, 12, 0.1, 0.1);
  PutAll();
  // Cross indexes from before the blips were found again: far beyond the other eye's list.
  Quiet([&] {
    for (int f = 0; f <= 12; ++f) {
      const int32_t stale[1] = {5000 + f};
      doc_->Set(DT_INTARRAY, stale, 4, SHOT, 0, SHOT_XBINDEX, f);
    }
  });
  Quiet([&] { PeelTrackers(*doc_, 0); });
  // The right eye's own indexes still vote for the pair; nothing was read out of range.
  EXPECT_EQ(trk().ObjectTrackerCount(0), 1);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(StereoPeelTest, WithoutCrossIndexesThereAreNoPairs) {
  Feature(0, 12, 0.1, 0.1);
  Put(0, left_, kLast);
  Put(right_shot_, right_, kLast);
  Quiet([&] { PeelTrackers(*doc_, 0); });
  EXPECT_EQ(trk().ObjectTrackerCount(0), 0);
}

}  // namespace
}  // namespace molt
