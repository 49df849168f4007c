#include "solver/reduction_choice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/stopwatch.h"
#include "solver/solver_timing_log.h"

namespace molt {
namespace {

TEST(ReductionChoiceTest, BuiltInTableOnTheBlockCounts) {
  const SolverCutset built_in = ParseSolverCutset(48, "");
  ASSERT_EQ(built_in.entries.size(), 5u);
  EXPECT_FALSE(built_in.timing);
  struct Case {
    int32_t unknowns, nblk, points, chosen;
  } cases[] = {
      {6, 75, 90, 48},                         // 50/80 applies: B = 80
      {6, 75, 79, 0},                          // one point short
      {6, 30, 80, 48},                         // below the first pair's count its B still applies
      {6, 30, 79, 0},     {6, 1200, 180, 48},  // the last pair: B = 180
      {6, 5000, 179, 0},  {9, 95, 100, 48},    // 9 is nearer 7 than 12: key 7's 90/100
      {11, 95, 99, 0},                         // 11 is nearer 12: key 12's 70/100, B = 100
      {18, 300, 159, 0},                 // 18 lies between 12 and 24: the earlier entry, 300/160
      {18, 300, 160, 48}, {0, 0, 0, 0},  // no blocks: key 6's first pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseReductionMethod(built_in, c.unknowns, c.nblk, 3 * c.points), c.chosen)
        << c.unknowns << " unknowns, " << c.nblk << " blocks, " << c.points << " points";
  }
  EXPECT_EQ(ChooseReductionMethod(ParseSolverCutset(0, ""), 6, 2000, 30000), 0);
}

TEST(ReductionChoiceTest, CutsetTexts) {
  const SolverCutset c = ParseSolverCutset(64, "3/4 (6) 10/20 junk\t5/5\r\n(7) (8) 1/2 *x");
  EXPECT_EQ(c.block_size, 64);
  EXPECT_TRUE(c.timing);
  ASSERT_EQ(c.entries.size(), 2u);  // (7) has no pairs; 3/4 came before any entry
  EXPECT_EQ(c.entries[0].key, 6);
  ASSERT_EQ(c.entries[0].pairs.size(), 2u);
  EXPECT_EQ(c.entries[0].pairs[1].blocks, 5);
  EXPECT_EQ(c.entries[1].key, 8);
  EXPECT_EQ(c.entries[1].pairs[0].points, 2);

  // Numbers out of range are clamped, not overflowed; junk around them is ignored as sscanf
  // would ("(7" opens an entry, "4/x" is no pair).
  const SolverCutset big = ParseSolverCutset(48, "(99999999999) 5/-99999999999 4/x (7 1/1");
  ASSERT_EQ(big.entries.size(), 2u);
  EXPECT_EQ(big.entries[0].key, INT32_MAX);
  EXPECT_EQ(big.entries[0].pairs[0].points, INT32_MIN);
  EXPECT_EQ(big.entries[1].key, 7);
  EXPECT_EQ(ChooseReductionMethod(big, -5, 10, 300), 48);  // no overflow in the distance

  // One character stands for the built-in table, so "*" alone does not switch timing on.
  const SolverCutset star = ParseSolverCutset(48, "*");
  EXPECT_FALSE(star.timing);
  EXPECT_EQ(star.entries.size(), 5u);
  // Only "*" tokens: timing on, no entries, and the block size alone decides.
  const SolverCutset stars = ParseSolverCutset(48, "* *");
  EXPECT_TRUE(stars.timing);
  EXPECT_TRUE(stars.entries.empty());
  EXPECT_EQ(ChooseReductionMethod(stars, 6, 10, 3), 48);

  // Without a preference store: the built-in table and the default block size.
  const SolverCutset loaded = LoadSolverCutset();
  EXPECT_EQ(loaded.block_size, 48);
  EXPECT_EQ(loaded.entries.size(), 5u);
}

TEST(ReductionChoiceTest, CholeskyBlocks) {
  EXPECT_EQ(CholeskyBlockStarts(100, 7, 48), (std::vector<int32_t>{0, 48, 96, 100, 107}));
  EXPECT_EQ(CholeskyBlockStarts(96, 0, 48), (std::vector<int32_t>{0, 48, 96}));
  EXPECT_EQ(CholeskyBlockStarts(0, 5, 48), (std::vector<int32_t>{0, 5}));
  EXPECT_TRUE(CholeskyBlockStarts(10, 0, 0).empty());
}

int64_t fake_ticks = 0;
int64_t FakeCounter() { return fake_ticks; }
double FakeFrequency() { return 1000.0; }  // one tick per millisecond

class TimingLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = UserFolder().Text();
    folder_ = std::filesystem::temp_directory_path() /
              ("molt_timing_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder_);
    SetUserFolder(folder_.c_str());
    SetPerformanceClockForTest(FakeCounter, FakeFrequency);
  }
  void TearDown() override {
    SetPerformanceClockForTest(nullptr, nullptr);
    SetUserFolder(saved_.c_str());
    std::filesystem::remove_all(folder_);
  }
  std::string Written() {
    std::ifstream in(folder_ / "timing.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string saved_;
  std::filesystem::path folder_;
};

TEST_F(TimingLogTest, WritesHeadersAndLines) {
  {
    SolverTimingLog log(true);
    fake_ticks = 100;
    log.BeginIteration(75, 270, 300, 30);
    log.Mark();
    fake_ticks = 112;
    log.Stamp("ZerBun");
    log.Log("Partls", 0.25);
    log.Log("Reduce", 12.34);
    log.WriteLine();
    log.BeginIteration(75, 270, 300, 30);
    fake_ticks = 113;
    log.Stamp("ZerBun");
    log.Log("Partls", 1);
    log.Log("Reduce", 2);
    log.WriteLine();  // same count: no second header
    log.BeginIteration(76, 273, 303, 30);
    log.Log("ChoFAIL", 0.5);
    log.WriteLine();
  }
  EXPECT_EQ(Written(),
            "NBlk\tcolL\ttBcol\ttLcol\tZerBun\tPartls\tReduce\n"
            "75\t270\t300\t30\t12\t0.250\t12.3\n"
            "75\t270\t300\t30\t1\t1\t2\n"
            "NBlk\tcolL\ttBcol\ttLcol\tChoFAIL\n"
            "76\t273\t303\t30\t0.500\n");
}

TEST_F(TimingLogTest, OffOrUnwritableLogsNothing) {
  SolverTimingLog off(false);
  off.BeginIteration(1, 2, 3, 4);
  EXPECT_TRUE(off.Labels().empty());
  off.WriteLine();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "timing.txt"));

  SetUserFolder((folder_ / "missing" / "deeper").c_str());
  SolverTimingLog log(true);
  log.BeginIteration(1, 2, 3, 4);
  log.WriteLine();
  EXPECT_FALSE(log.On());
}

}  // namespace
}  // namespace molt
