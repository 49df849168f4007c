// The peel's small rules: cells, the glitch tests, the dealing of start frames, the order of
// picks and the timing text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tracking/peeling/peel_context.h"
#include "tracking/peeling/peel_eval.h"
#include "tracking/peeling/peel_trackers.h"
#include "tracking/peeling/trail_clean.h"
#include "tracking/peeling/trail_walk.h"

namespace molt {
namespace {

TEST(PeelRulesTest, CellsOfPositions) {
  struct Case {
    double x, y;
    int32_t cell;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {-1, -1, 0},      {1, 1, 11 + 12 * 7},  // the edges stay inside
      {0, 0, 5 + 12 * 3}, {0.99, -0.99, 11},
      {1.01, 0, -1},    {-1.01, 0, -1},       {0, 1.2, -1},
      {nan, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PeelCellOf(c.x, c.y), c.cell) << c.x << " " << c.y;
}

TEST(PeelRulesTest, GlitchTests) {
  const double t = 0.015;
  // Spike: c stands out of a and b, which agree within half the smaller difference.
  EXPECT_TRUE(SpikeTest(0.001, 0.002, 0.03, t));
  EXPECT_TRUE(SpikeTest(-0.001, 0.0, -0.03, t));
  EXPECT_FALSE(SpikeTest(0.0, 0.02, 0.03, t));   // a and b disagree
  EXPECT_FALSE(SpikeTest(0.0, 0.0, 0.01, t));    // too small
  EXPECT_FALSE(SpikeTest(0.04, 0.0, 0.03, t));   // between its neighbours
  // Edge run: growing steps s3 < s2 < s1 near the edge, s0 falling back.
  EXPECT_TRUE(EdgeRunTest(0.0, 0.03, 0.02, 0.01, 0.95, t));
  EXPECT_TRUE(EdgeRunTest(0.0, -0.03, -0.02, -0.01, -0.95, t));  // towards the other edge
  EXPECT_FALSE(EdgeRunTest(0.0, 0.03, 0.02, 0.01, 0.5, t));      // far from the edge
  EXPECT_FALSE(EdgeRunTest(0.0, 0.03, 0.029, 0.01, 0.95, t));    // ratio out of 0.25 .. 0.75
  // Double spike: one point off its path and back.
  EXPECT_TRUE(DoubleSpikeTest(0.001, 0.05, -0.05, 0.001, t));
  EXPECT_TRUE(DoubleSpikeTest(0.0, -0.05, 0.05, 0.0, t));
  EXPECT_FALSE(DoubleSpikeTest(0.0, 0.05, 0.05, 0.0, t));  // a jump, not a spike
  EXPECT_FALSE(DoubleSpikeTest(0.0, 0.01, -0.01, 0.0, t));
}

TEST(PeelRulesTest, DealingPutsEveryFrameInOneSlotWithStrideOfTheThreads) {
  std::vector<int32_t> slots;
  EXPECT_EQ(DealFrames(10, 31, 2, 4, &slots), 24);  // 21 frames, blocks of 8 slots
  std::vector<int32_t> seen(21, 0);
  for (int32_t f : slots)
    if (f >= 0) ++seen[f - 10];
  for (int32_t n : seen) EXPECT_EQ(n, 1);
  EXPECT_EQ((std::vector<int32_t>(slots.begin(), slots.begin() + 4)),
            (std::vector<int32_t>{10, 14, 11, 15}));  // chunk 0 walks 10, 14; chunk 1 11, 15
  EXPECT_EQ(DealFrames(5, 5, 3, 8, &slots), 0);
}

TEST(PeelRulesTest, PicksTakeTheHigherScoreThenTheSmallerJitterThenTheEarlierItem) {
  struct Item {
    double score, jitter;
  };
  auto pick = [](const std::vector<Item>& items) {
    return EvaluatePick(static_cast<int32_t>(items.size()), [&](int32_t i, double* s, double* j) {
             *s = items[i].score;
             *j = items[i].jitter;
             return i % 2 == 0;
           }).index;
  };
  EXPECT_EQ(pick({{1, 5}, {2, 9}, {2, 3}, {2, 3}}), 2);
  EXPECT_EQ(pick({{0, 100}, {0, 100}}), -1);  // nothing beats the start at score 0, jitter 100
  EXPECT_EQ(pick({{0, 100}, {0, 99}}), 1);
  EXPECT_EQ(pick({}), -1);
  // The same pick whatever the pool: a full tie goes to the earlier item.
  std::vector<Item> ties(kPeelInlineItems + 997, Item{1, 1});
  ties[2500] = {2, 1};
  ties[4700] = {2, 1};
  for (int32_t workers : {0, 3, 8}) {
    ThreadPool pool(workers, workers);
    ThreadPool* old = SetThreadPool(workers ? &pool : nullptr);
    EXPECT_EQ(pick(ties), 2500) << workers;
    SetThreadPool(old);
  }
}

TEST(PeelRulesTest, TimingTextFollowsTheBlipTimings) {
  EXPECT_EQ(PeelTimingText("Blipping: 1.000 sec (30.0 fps), Linking: 0.500 sec", 0.25),
            "Blipping: 1.000 sec (30.0 fps), Linking: 0.500 sec, Peel: 0.250 sec");
  EXPECT_EQ(PeelTimingText("Ready", 1.5), "Peel: 1.500 sec");
  EXPECT_EQ(PeelTimingText("", 0), "Peel: 0.000 sec");
}

TEST(PeelRulesTest, TheRefreshPeriodNeverReachesZero) {
  EXPECT_EQ(CellWeightPeriod(0), 1);
  EXPECT_EQ(CellWeightPeriod(9), 1);
  EXPECT_EQ(CellWeightPeriod(10), 1);
  EXPECT_EQ(CellWeightPeriod(125), 12);
}

}  // namespace
}  // namespace molt
