/*
 * Checks that NewUniqueId follows the installed clock and never gives a value at or below the last
 * one, even when the clock stalls, goes back, or several threads ask at once. It also checks that
 * FindIndexByUid and NextPhaseName read scene store rows correctly. The fixture puts the default
 * clock back after each test. The FindIndexByUid tests build tables whose id column rises with the
 * row. The NextPhaseName tests build tables of phase names that end with an unnamed row.
 */
#include "scene/unique_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "scene/scene_store.h"
#include "scene/store_text.h"

namespace molt {
namespace {

// FakeClock reads this value, and it is shared by every test that installs the fake clock. Each
// such test sets it from LastUniqueId, so the ids it expects are predictable.
int64_t fake_now = 0;
int64_t FakeClock() { return fake_now; }

class UniqueIdTest : public ::testing::Test {
 protected:
  // Passing null restores the default clock, so a fake clock never carries over into
  // SystemClockGivesFileTimes, which installs none.
  ~UniqueIdTest() override { SetUniqueIdClock(nullptr); }
};

TEST_F(UniqueIdTest, IdsFollowTheClockAndStayIncreasingWhenItGoesBack) {
  SetUniqueIdClock(FakeClock);
  // Setting the clock 1000 past the last id puts it ahead, so the first new id equals the clock
  // reading.
  fake_now = LastUniqueId() + 1000;
  const UniqueId first = NewUniqueId();
  EXPECT_EQ(first, fake_now);
  EXPECT_EQ(NewUniqueId(), first + 1);  // the clock did not move
  fake_now -= 500;                      // the clock went back
  // After the clock goes back 500 the id is still one past the last id (first + 2), because the
  // clock is behind it.
  EXPECT_EQ(NewUniqueId(), first + 2);
  fake_now = first + 100;
  // Once the clock passes the last id again (first + 100 is greater than first + 2), ids jump to
  // the clock reading.
  EXPECT_EQ(NewUniqueId(), first + 100);
  EXPECT_EQ(LastUniqueId(), first + 100);
}

TEST_F(UniqueIdTest, SystemClockGivesFileTimes) {
  const UniqueId id = NewUniqueId();
  // Later than 2020-01-01 in 100-nanosecond ticks since 1601.
  EXPECT_GT(id, 132223104000000000);
  EXPECT_GT(NewUniqueId(), id);
}

TEST_F(UniqueIdTest, ThreadsNeverGetTheSameId) {
  SetUniqueIdClock(FakeClock);
  fake_now = LastUniqueId();  // every id comes from the last one
  // Four threads each put 2000 ids into their own vector, so NewUniqueId is the only thing they
  // share.
  std::vector<std::vector<UniqueId>> ids(4);
  std::vector<std::thread> threads;
  for (auto& mine : ids)
    threads.emplace_back([&mine] {
      for (int i = 0; i < 2000; ++i) mine.push_back(NewUniqueId());
    });
  for (auto& t : threads) t.join();
  std::vector<UniqueId> all;
  for (const auto& mine : ids) {
    // Ids must rise within each thread. After merging and sorting, finding no equal neighbours
    // shows that all 8000 ids are distinct.
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(FindIndexByUidTest, BinarySearchOverRows) {
  SceneStore store;
  store.SuppressUndo();
  store.NewNodeTab(TRACKER);
  // Column 16 will hold 10, 20 and 30 in rows 0 to 2. Before those rows exist, the search finds
  // nothing and returns -1.
  EXPECT_EQ(FindIndexByUid(store, 10, TRACKER, 16), -1);  // no rows
  for (int row = 0; row < 3; ++row) {
    const int64_t id = 10 * (row + 1);
    store.NewNodeTab(TRACKER, row);
    store.Set(DT_LONGID, &id, 8, TRACKER, row, 16);
  }
  store.EndUndoSuppress();
  EXPECT_EQ(FindIndexByUid(store, 30, TRACKER, 16), 2);
  EXPECT_EQ(FindIndexByUid(store, 10, TRACKER, 16), 0);
  EXPECT_EQ(FindIndexByUid(store, 20, TRACKER, 16), 1);
  // 25 lies between rows 0 and 1's neighbours 20 and 30 but matches no row, so the search gives
  // -1.
  EXPECT_EQ(FindIndexByUid(store, 25, TRACKER, 16), -1);
}

TEST(FindIndexByUidTest, EveryRowAndEveryGapOfTablesUpToEightRows) {
  for (int rows = 0; rows <= 8; ++rows) {
    SCOPED_TRACE(rows);
    SceneStore store;
    store.SuppressUndo();
    for (int kind = 0; kind <= MESH; ++kind) store.NewNodeTab(kind);
    for (int row = 0; row < rows; ++row) {
      const int64_t id = 100 * (row + 1);
      store.NewNodeTab(MESH, row);
      store.Set(DT_LONGID, &id, 8, MESH, row, 53);
    }
    store.EndUndoSuppress();
    // Each stored id 100·(row+1) must be found at its row. Each value 50 above it, which falls
    // between two rows, must be absent. With no rows, only the checks below run.
    for (int row = 0; row < rows; ++row) {
      EXPECT_EQ(FindIndexByUid(store, 100 * (row + 1), MESH, 53), row);
      EXPECT_EQ(FindIndexByUid(store, 100 * (row + 1) + 50, MESH, 53), -1);
    }
    EXPECT_EQ(FindIndexByUid(store, 50, MESH, 53), -1);   // below the first
    // The extremes of the int64 range lie outside every table and must also give -1.
    EXPECT_EQ(FindIndexByUid(store, INT64_MIN, MESH, 53), -1);
    EXPECT_EQ(FindIndexByUid(store, INT64_MAX, MESH, 53), -1);
  }
}

TEST(NextPhaseNameTest, OneAfterTheLastNumberedPhase) {
  struct Case {
    std::vector<const char*> names;
    const char* next;
  };
  // Only the last row in row order whose name starts with Phase counts. The text after the prefix
  // is read as a leading integer, and the next name uses that number plus one. Phase4, Solve,
  // phase9 gives Phase5 because the lowercase name is skipped. Phase 12abc gives Phase13, and
  // Phase-3 gives Phase-2.
  const Case cases[] = {
      {{}, "Phase1"},
      {{"Phase1", "Phase2"}, "Phase3"},
      {{"Phase7", "Phase2"}, "Phase3"},  // the last in row order, not the largest
      {{"Phase", "Phasex"}, "Phase1"},   // too short, then no number (0)
      {{"Phase4", "Solve", "phase9"}, "Phase5"},
      {{"Phase 12abc"}, "Phase13"},
      {{"Phase-3"}, "Phase-2"},
      {{"Phase99999999999"}, "Phase2147483648"},
  };
  for (const Case& c : cases) {
    SceneStore store;
    store.SuppressUndo();
    // Creates the tables of kinds 0 to 15 before any PHASE rows are added.
    for (int kind = 0; kind < 16; ++kind) store.NewNodeTab(kind);
    for (size_t row = 0; row < c.names.size(); ++row) {
      store.NewNodeTab(PHASE, int(row));
      SetStoreText(store, c.names[row], PHASE, int(row), 0);
    }
    store.NewNodeTab(PHASE, int(c.names.size()));  // a phase without a name counts for nothing
    store.EndUndoSuppress();
    StringBuf name;
    NextPhaseName(store, &name);
    EXPECT_STREQ(name.Text(), c.next);
  }
}

}  // namespace
}  // namespace molt
