/*
 * Tests the peel of one camera on trails built in memory over frames 0..kLast. The tests cover how
 * many trackers the link parameters yield, how cleaning moves, cuts and splits trails, how damaged
 * links and empty shots are met, and that serial and pooled peels agree. Most tests set the
 * object's minimum length, wanted count and minimum per frame through SetLinkPar. They then run
 * PeelTrackers or drive a PeelContext's stages by hand.
 */
#include "tracking/peeling/peel_trackers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "foundation/error_log.h"
#include "tracking/peeling/peel_context.h"
#include "tracking/peeling/tests/peel_scene.h"

namespace molt {
namespace {

class PeelTrackersTest : public PeelTest {
 protected:
  static constexpr int kLast = 29;

  PeelTrackersTest() { SetShotEnd(0, kLast); }

  // n steady trails over the whole shot, each in a cell of its own (up to 96).
  void SpreadTrails(int n) {
    for (int i = 0; i < n; ++i) {
      // Column i % 12 and row (i / 12) % 8 of a 12 by 8 grid over -1..1, set 0.4 of a cell in; i =
      // 13 gives u ≈ -0.767 and v = -0.65. Past 96 trails the positions repeat.
      const double u = -1 + ((i % 12) + 0.4) * 2 / 12, v = -1 + (((i / 12) % 8) + 0.4) * 2 / 8;
      // u and v are held by reference, which holds because Add calls the lambda for every frame
      // before it returns.
      trails_.Add(0, kLast, [&](int32_t f) { return Point{u + 0.001 * f, v}; });
    }
    Put(0, trails_, kLast);
  }
  int32_t Peeled() { return trk().ObjectTrackerCount(0); }
  void Peel() { Quiet([&] { PeelTrackers(*doc_, 0); }); }

  TrailBuilder trails_;
};

TEST_F(PeelTrackersTest, NoneWantedMakesNoTracker) {
  SpreadTrails(10);
  SetLinkPar(0, 5, 0, 3);
  Peel();
  EXPECT_EQ(Peeled(), 0);
}

TEST_F(PeelTrackersTest, AFewAndManyWantedWithoutAMinimumPerFrame) {
  struct Case {
    int trails, wanted, made;
  };
  // The last case wants fifty of twenty trails and gets twenty.
  for (const Case c : {Case{10, 3, 3}, Case{10, 9, 9}, Case{20, 50, 20}}) {
    doc_->NewScene();
    SetShotEnd(0, kLast);
    // A fresh builder, or the earlier cases' trails would be written again along with the new
    // ones.
    trails_ = TrailBuilder();
    SpreadTrails(c.trails);
    SetLinkPar(0, 5, c.wanted, 0);  // fewer than ten wanted, and no minimum per frame
    Peel();
    EXPECT_EQ(Peeled(), c.made) << c.wanted;
  }
  EXPECT_TRUE(Checks().empty());
}

TEST_F(PeelTrackersTest, UnderCoveredFramesKeepThePickGoingPastTheWantedCount) {
  SpreadTrails(10);
  SetLinkPar(0, 5, 2, 6);  // two wanted, but six per frame
  Peel();
  // Six cover every frame; the pick that finds no frame short any more is still taken.
  EXPECT_EQ(Peeled(), 7);
}

TEST_F(PeelTrackersTest, PicksSpreadOverTheCells) {
  // Twelve trails crowd one cell, twelve more each have a cell of their own.
  for (int i = 0; i < 12; ++i)
    trails_.Add(0, kLast, [&](int32_t) { return Point{0.01 + 0.002 * i, 0.01}; });
  // The crowded cell plus the twelve cells of the grid's first row make thirteen; twelve picks in
  // twelve distinct cells take at most one of the crowd.
  SpreadTrails(12);
  SetLinkPar(0, 5, 12, 0);
  PeelContext ctx(*doc_);
  ctx.Setup(0);
  ctx.CountExisting();
  ctx.BuildCandidates();
  ASSERT_EQ(ctx.candidates().size(), 24u);
  Quiet([&] { PeelSingleCamera(ctx); });
  std::set<int> cells;
  // Each trail here stays in one cell, so the first frame's cell stands for all of its frames.
  for (const PeelCandidate* c : ctx.chosen()) cells.insert(c->cells[0]);
  EXPECT_GE(cells.size(), 12u);
  EXPECT_EQ(ctx.chosen().size(), 12u);
}

TEST_F(PeelTrackersTest, ADisplacedMidTrailPointIsMovedBack) {
  // Frame 5 is 0.05 off a path stepping 0.001 a frame; cleaning brings it back to the mean of
  // frames 4 and 6, -0.495.
  const auto idx = trails_.Add(0, 9, [](int32_t f) {
    return Point{-0.5 + 0.001 * f + (f == 5 ? 0.05 : 0.0), 0.2};
  });
  Put(0, trails_, kLast);
  SetLinkPar(0, 3, 5, 0);
  PeelContext ctx(*doc_);
  ctx.Setup(0);
  Quiet([&] { ctx.BuildCandidates(); });
  ASSERT_EQ(ctx.candidates().size(), 1u);
  EXPECT_NEAR(BlipsOf(0, 5)[idx[5]].u, -0.5 + 0.005, 1e-6);
  EXPECT_EQ(ctx.candidates()[0]->last_frame, 9);
}

TEST_F(PeelTrackersTest, ASpikeAtTheStartCutsTheFirstPointAndTheRestStartsLater) {
  // Frame 0 sits 0.05 behind, so the first step stands out from the next two and the cut falls
  // after frame 0.
  trails_.Add(0, 9, [](int32_t f) { return Point{0.3 + (f == 0 ? -0.05 : 0.0) + 0.001 * f, 0}; });
  Put(0, trails_, kLast);
  SetLinkPar(0, 3, 5, 0);
  PeelContext ctx(*doc_);
  ctx.Setup(0);
  Quiet([&] { ctx.BuildCandidates(); });
  EXPECT_EQ(BlipsOf(0, 0)[0].following, -1);
  EXPECT_EQ(BlipsOf(0, 1)[0].previous, -1);
  ASSERT_EQ(ctx.candidates().size(), 1u);
  // The one candidate is the remainder from frame 1; the lone first point makes none.
  EXPECT_EQ(ctx.candidates()[0]->first_frame, 1);
}

TEST_F(PeelTrackersTest, AJumpSplitsATrailIntoTwoCandidates) {
  trails_.Add(0, 19, [](int32_t f) { return Point{-0.3 + 0.001 * f + (f >= 10 ? 0.1 : 0.0), 0.4}; });
  Put(0, trails_, kLast);
  SetLinkPar(0, 4, 5, 0);
  PeelContext ctx(*doc_);
  ctx.Setup(0);
  Quiet([&] { ctx.BuildCandidates(); });
  // Both halves, 0..9 and 10..19, reach the minimum length of 4.
  ASSERT_EQ(ctx.candidates().size(), 2u);
  EXPECT_EQ(ctx.candidates()[0]->last_frame, 9);
  EXPECT_EQ(ctx.candidates()[1]->first_frame, 10);
}

TEST_F(PeelTrackersTest, DamagedLinksEndTrailsWithoutReadingPastTheLists) {
  trails_.Add(0, 9, [](int32_t f) { return Point{0.001 * f, 0.5}; });
  auto& frames = trails_.frames();
  frames[4][0].following = 70000;  // beyond frame 5's list
  frames[7][0].following = -5;
  Put(0, trails_, kLast);
  SetLinkPar(0, 3, 5, 0);
  PeelContext ctx(*doc_);
  ctx.Setup(0);
  Quiet([&] { ctx.BuildCandidates(); });
  ASSERT_EQ(ctx.candidates().size(), 1u);
  // The trail ends at frame 4, whose forward link is out of range.
  EXPECT_EQ(ctx.candidates()[0]->last_frame, 4);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(PeelTrackersTest, ShotsWithoutBlipsOrOfOneFrameMakeNothingQuietly) {
  // The largest counts and a length of 1, so only the missing blips can stop the peel.
  SetLinkPar(0, 1, 50000, 50000);  // the panel's largest counts
  Peel();                          // no blip lists at all
  EXPECT_EQ(Peeled(), 0);
  SetShotEnd(0, 0);
  PutBlips(0, 0, {MakeBlip(0.1f, 0.1f)});
  // One frame: a one-point trail starts there; no frame is weighted, so it scores 0 and is
  // taken on its jitter alone.
  Peel();
  EXPECT_EQ(Peeled(), 1);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(PeelTrackersTest, MadeTrackersFollowTheirTrails) {
  SpreadTrails(4);
  SetLinkPar(0, 5, 4, 0);
  ErrorLog log(folder_.c_str(), 0);
  SetErrorLogForTest(&log);
  ui_.SetStatusText("Blipping: 1.000 sec (100.0 fps), Linking: 0.100 sec");
  Peel();
  SetErrorLogForTest(nullptr);
  ASSERT_EQ(Peeled(), 4);
  for (int i = 0; i < 4; ++i) {
    const int32_t t = trk().ObjectTrackerAt(0, i);
    Point p;
    EXPECT_TRUE(trk().HistAt(t, 12, &p, nullptr, 0) & kHistValid);
    // Every trail runs 0..29 and holds the same list position on each frame, so TRACKER_BLIP
    // indexes frame 12's list too.
    EXPECT_EQ(BlipsOf(0, 12)[GetStoreInt(*doc_, TRACKER, t, TRACKER_BLIP)].trk,
              GetStoreId(*doc_, TRACKER, t, TRACKER_RUID));
  }
  // rfind at 0 asks that the status start with the earlier text, with the peel's time appended
  // after it.
  EXPECT_EQ(ui_.status().rfind("Blipping: 1.000 sec (100.0 fps), Linking: 0.100 sec, Peel: ", 0), 0u);
}

TEST_F(PeelTrackersTest, SerialAndParallelPeelsAgree) {
  // Trails with spikes, jumps and edge runs, starting on many frames.
  auto scene = [&] {
    doc_->NewScene();
    SetShotEnd(0, kLast);
    trails_ = TrailBuilder();
    for (int i = 0; i < 150; ++i) {
      // Starts cycle through 0..19 and lengths through 6..30, capped at kLast; i = 1 runs 7..23.
      const int first = (i * 7) % 20, last = std::min(kLast, first + 5 + (i * 11) % 25);
      // 37 and 59 are coprime to 150, so the 150 trails get distinct u and distinct v.
      const double u = -0.9 + 1.8 * ((i * 37) % 150) / 150.0, v = -0.9 + 1.8 * ((i * 59) % 150) / 150.0;
      trails_.Add(first, last, [&](int32_t f) {
        double x = u + 0.002 * f, y = v - 0.001 * f;
        if (i % 5 == 0 && f == first + 4) x += 0.04;          // a spike
        if (i % 7 == 0 && f >= first + 8) y += 0.05;          // a jump
        if (i % 3 == 0 && f == first) x -= 0.03;              // a spike at the start
        return Point{x, y};
      });
    }
    Put(0, trails_, kLast);
    SetLinkPar(0, 4, 40, 8);
  };
  std::vector<std::vector<Blip>> blips[2];
  std::vector<std::vector<int32_t>> picked[2];
  for (int run = 0; run < 2; ++run) {
    scene();
    // No workers in run 0 and eight in run 1, each on a rebuilt scene.
    UsePool(run == 0 ? 0 : 8);
    Peel();
    for (int f = 0; f <= kLast; ++f) blips[run].push_back(BlipsOf(0, f));
    for (int i = 0; i < Peeled(); ++i) {
      const int32_t t = trk().ObjectTrackerAt(0, i);
      picked[run].push_back({GetStoreInt(*doc_, TRACKER, t, TRACKER_BLFRM),
                             GetStoreInt(*doc_, TRACKER, t, TRACKER_BLIP)});
    }
  }
  EXPECT_GE(picked[0].size(), 40u);
  EXPECT_EQ(picked[0], picked[1]);
  for (int f = 0; f <= kLast; ++f) {
    ASSERT_EQ(blips[0][f].size(), blips[1][f].size());
    for (size_t i = 0; i < blips[0][f].size(); ++i) {
      const Blip &a = blips[0][f][i], &b = blips[1][f][i];
      // Unique ids differ from run to run; whether a blip went into a tracker may not.
      EXPECT_TRUE((a.trk < 0) == (b.trk < 0) && a.u == b.u && a.v == b.v && a.previous == b.previous &&
                  a.following == b.following)
          << f << " " << i << ": " << a.trk << "/" << b.trk << " " << a.u << "/" << b.u << " "
          << a.previous << "/" << b.previous << " " << a.following << "/" << b.following;
    }
  }
}

}  // namespace
}  // namespace molt
