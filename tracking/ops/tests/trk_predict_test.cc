// Position prediction by the shot's prediction mode, its fallback and reference frames, and a
// parallel pass predicting exactly as a serial one.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "scene/pref_store.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

constexpr int32_t kStayAlive = 78;

class TrkPredictTest : public TrackerTest {
 protected:
  void Mode(int32_t mode) { Quiet([&] { SetStoreInt(*doc_, mode, SHOT, 0, SHOT_HANDHELD); }); }
  // A tracker enabled everywhere with tracked positions at the given frames.
  int32_t At(std::initializer_list<std::pair<int, Point>> records) {
    const int32_t t = MakeTracker();
    Quiet([&] {
      trk().SetEnableKey(t, 0, 1);
      for (const auto& r : records) trk().SetHistAt(t, r.first, 7, r.second, 0.5, 1);
    });
    return t;
  }
};

TEST_F(TrkPredictTest, SteadyModeExtrapolatesItsOwnPath) {
  Mode(0);
  const int32_t t = At({{8, {0.1, -0.1}}, {9, {0.2, -0.3}}});
  Point p;
  EXPECT_TRUE(trk().PredictPos(t, 10, &p));
  EXPECT_NEAR(p.x, 0.3, 1e-6);  // records hold floats
  EXPECT_NEAR(p.y, -0.5, 1e-6);
  // A key at the frame wins.
  Quiet([&] { trk().SetKey(t, 10, Point{0.7, 0.7}, 1); });
  EXPECT_TRUE(trk().PredictPos(t, 10, &p));
  EXPECT_NEAR(p.x, 0.7, 1e-6);
  // Fast motion is held within two frame widths.
  std::initializer_list<std::pair<int, Point>> fast = {
      {1, {-1.5, 0}}, {2, {-1, 0}}, {3, {-0.5, 0}}, {4, {0, 0}}, {5, {0.5, 0}}, {6, {1, 0}},
      {7, {1.5, 0}}, {8, {1.9, 0}}};
  const int32_t f = At(fast);
  EXPECT_TRUE(trk().PredictSteady(f, 9, &p));
  EXPECT_LE(p.x, 2.0);
  EXPECT_GT(p.x, 1.9);
}

TEST_F(TrkPredictTest, TheFallbackIsTrustedWithinStayAlive) {
  Mode(0);
  const int32_t t = At({{8, {0.25, 0.5}}});
  SetPrefInt(kStayAlive, 10);
  Point p;
  EXPECT_FALSE(trk().PredictPos(t, 20, &p));  // 12 frames from its last position
  EXPECT_EQ(p, (Point{0.25, 0.5}));           // still filled
  SetPrefInt(kStayAlive, 0);
  EXPECT_TRUE(trk().PredictPos(t, 20, &p));
  // On a survey shot only the neighbouring frame counts.
  Mode(1);
  Quiet([&] { SetStoreInt(*doc_, 1, SHOT, 0, 106); });
  EXPECT_TRUE(trk().PredictPos(t, 9, &p));
  EXPECT_FALSE(trk().PredictPos(t, 10, &p));
  // Nothing tracked before the frame: no position.
  EXPECT_FALSE(trk().PredictPos(t, 5, &p));
  EXPECT_EQ(trk().LastValidFrame(t, 5), -1);
}

TEST_F(TrkPredictTest, OthersMoveTheTrackerWithThem) {
  Mode(2);
  // The image turns by 10 degrees about a point between frames 19 and 20.
  const double c = std::cos(0.1745), s = std::sin(0.1745);
  auto turn = [&](Point p) { return Point{0.1 + c * (p.x - 0.1) - s * p.y, s * (p.x - 0.1) + c * p.y}; };
  const Point others[3] = {{0.5, 0.2}, {-0.4, 0.3}, {0.1, -0.6}};
  for (const Point& q : others) At({{19, q}, {20, turn(q)}});
  const Point own{0.3, 0.4};
  const int32_t t = At({{19, own}});
  Point p;
  EXPECT_TRUE(trk().PredictPos(t, 20, &p));
  EXPECT_NEAR(p.x, turn(own).x, 1e-6);
  EXPECT_NEAR(p.y, turn(own).y, 1e-6);
  // With fewer than three others the mean shift moves it.
  const int32_t lone = MakeTracker(), partner = MakeTracker();
  int32_t camera = -1;
  Quiet([&] {
    camera = doc_->objects().NewObject(1);
    for (int32_t k : {lone, partner}) {
      SetStoreInt(*doc_, camera, TRACKER, k, TRACKER_OBJ);
      trk().SetEnableKey(k, 0, 1);
    }
    trk().RebuildObjectLists();
    trk().SetHistAt(lone, 19, 7, Point{0, 0}, 1, 1);
    trk().SetHistAt(partner, 19, 7, Point{0.5, 0.5}, 1, 1);
    trk().SetHistAt(partner, 20, 7, Point{0.6, 0.3}, 1, 1);
  });
  EXPECT_TRUE(trk().PredictFromOthers(lone, 20, &p));
  EXPECT_NEAR(p.x, 0.1, 1e-6);
  EXPECT_NEAR(p.y, -0.2, 1e-6);
}

TEST_F(TrkPredictTest, ReferenceFrames) {
  const int32_t t = At({{12, {0, 0}}, {13, {0, 0}}});
  Quiet([&] {
    trk().SetKey(t, 10, Point{0, 0}, 1);
    trk().SetKey(t, 30, Point{0, 0}, 1);
  });
  EXPECT_EQ(trk().ReferenceKey(t, 20, 0), 10);
  EXPECT_EQ(trk().ReferenceKey(t, 20, 1), 30);
  EXPECT_EQ(trk().ReferenceKey(t, 30, 0), 30);
  EXPECT_EQ(trk().ReferenceKey(t, 5, 0), -1);
  Quiet([&] { trk().PutBackwardFlag(t, 1); });
  EXPECT_EQ(trk().ReferenceKey(t, 20, 0), 30);
  EXPECT_EQ(trk().ReferenceKey(t, 20, 1), 10);
  // Spot trackers match the last frame they were tracked at.
  Quiet([&] {
    trk().PutBackwardFlag(t, 0);
    trk().SetType(t, TRK_TYPE_DARK);
  });
  EXPECT_EQ(trk().ReferenceKey(t, 20, 0), 13);
}

TEST_F(TrkPredictTest, SearchFromSolvedProjectsTheSolvedPoint) {
  Mode(1);
  const int32_t t = At({{3, {0.9, 0.9}}});
  Quiet([&] {
    doc_->objects().SetBestXformAt(0, 4, Transform::Identity(), 2);
    trk().SetSolved(t, Vector{0, 0, -5}, 1);
  });
  doc_->display().search_from_solved = 1;
  Point p, projected;
  ASSERT_TRUE(trk().ProjectSolvedAt(t, 4, &projected));
  EXPECT_TRUE(trk().PredictPos(t, 4, &p));
  EXPECT_EQ(p, projected);
  EXPECT_NEAR(p.x, 0, 1e-9);
}

// One pass at a frame, as the tracking run makes it: every tracker predicted, then its
// record at the frame written under the write lock.
class PassTest : public TrkPredictTest {
 protected:
  static constexpr int kFrame = 30;
  static constexpr int kCount = 40;

  PassTest() {
    Mode(2);
    for (int i = 0; i < kCount; ++i) {
      const Point before{0.02 * i - 0.4, 0.01 * i};
      // Half the trackers already have a position at the frame; the other half get one during
      // the pass, which the predictions of the pass must not see.
      if (i % 2)
        At({{kFrame - 1, before}});
      else
        At({{kFrame - 1, before}, {kFrame, before + Point{0.01 * (i % 5), -0.02}}});
    }
  }

  std::vector<Point> Pass(int threads) {
    std::vector<Point> predicted(kCount);
    doc_->UndoBegin();
    {
      FrozenRecordsScope frozen(trk(), kFrame);
      auto work = [&](int first) {
        for (int t = first; t < kCount; t += threads) {
          trk().PredictPos(t, kFrame, &predicted[t]);
          std::lock_guard<std::recursive_mutex> lock(trk().write_lock());
          trk().SetHistAt(t, kFrame, 7, predicted[t], 0.5, 0);
        }
      };
      std::vector<std::thread> workers;
      for (int w = 0; w < threads; ++w) workers.emplace_back(work, w);
      for (std::thread& w : workers) w.join();
    }
    doc_->UndoCancel();
    return predicted;
  }
};

TEST_F(PassTest, AParallelPassPredictsAsASerialOne) {
  const std::vector<Point> serial = Pass(1);
  for (int run = 0; run < 3; ++run) {
    const std::vector<Point> parallel = Pass(4);
    for (int t = 0; t < kCount; ++t) EXPECT_EQ(parallel[t], serial[t]) << t;
  }
  // Without frozen records the readers take the write lock: no race, whatever they see.
  doc_->UndoBegin();
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      for (int t = w; t < kCount; t += 4) {
        Point p;
        trk().PredictPos(t, kFrame, &p);
        std::lock_guard<std::recursive_mutex> lock(trk().write_lock());
        trk().SetHistAt(t, kFrame, 7, p, 0.5, 0);
      }
    });
  for (std::thread& w : workers) w.join();
  doc_->UndoCancel();
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
