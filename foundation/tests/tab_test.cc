#include "foundation/tab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {
namespace {

TEST(TabTest, FirstFormGrowsByThreeEighthsPlusFour) {
  Tab<int> t;
  std::vector<int> capacities;
  for (int i = 0; i < 230; ++i) {
    int before = t.Capacity();
    t.Append(i);
    if (t.Capacity() != before) capacities.push_back(t.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 9, 16, 26, 39, 57, 82, 116, 163, 228, 317}));
  for (int i = 0; i < 230; ++i) ASSERT_EQ(t[i], i);
}

TEST(TabTest, SecondFormUsesTheStepWhileSmall) {
  Tab<int> t;
  std::vector<int> capacities;
  for (int i = 0; i < 124; ++i) {
    int before = t.Capacity();
    t.Append(i, 16);
    if (t.Capacity() != before) capacities.push_back(t.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 66, 90, 123, 169}));
}

TEST(TabTest, InsertRemoveSetCountAndAssign) {
  Tab<int> t;
  for (int i : {1, 2, 4}) t.Append(i);
  t.Insert(2, 3);
  t.Insert(0, 0);
  t.Insert(5, 5);
  ASSERT_EQ(t.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], i);
  t.Insert(1, t[5]);  // inserting one of its own elements
  EXPECT_EQ(t[1], 5);
  t.Remove(1);
  t.Remove(4, 2);
  EXPECT_EQ(t.Count(), 4);
  EXPECT_EQ(t[3], 3);

  int capacity = t.Capacity();
  t.SetCount(2);
  EXPECT_EQ(t.Capacity(), capacity);
  t.SetCount(100);
  EXPECT_EQ(t.Capacity(), 100);

  Tab<int> empty, copy;
  copy.Assign(t);
  EXPECT_EQ(copy.Count(), 100);
  EXPECT_EQ(copy[1], 1);
  copy.Assign(empty);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Capacity(), 100);  // storage is kept
}

// Appending one of the table's own elements when the table is full: the storage moves (a
// small allocation right behind it keeps realloc from growing it in place), and the allocator
// reuses the freed block's first bytes, so an element read after the move comes out wrong.
TEST(TabTest, AppendingOwnElementsSurvivesTheStorageMoving) {
  struct Pair {
    int64_t a, b;
  };
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "first form" : "second form");
    Tab<Pair> t;
    std::vector<void*> blockers;
    t.Append({1, 2});
    for (int i = 0; i < 300; ++i) {
      if (t.Count() == t.Capacity()) blockers.push_back(std::malloc(16));
      const int32_t from = i % 2 == 0 ? 0 : t.Count() - 1;
      const Pair expect = t[from];
      if (form == 0) {
        t.Append(t[from]);
      } else {
        t.Append(t[from], 4);
      }
      ASSERT_EQ(t[t.Count() - 1].a, expect.a) << "append " << i;
      ASSERT_EQ(t[t.Count() - 1].b, expect.b) << "append " << i;
    }
    for (void* p : blockers) std::free(p);
  }
}

TEST(TabTest, RemovingNothingFromAnEmptyTableIsHarmless) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  Tab<int> t;
  t.Remove(0, 0);  // no storage at all: nothing may be handed to memmove
  EXPECT_EQ(t.Count(), 0);
  t.Append(1);
  t.Remove(1, 0);
  t.Remove(0, 1);
  EXPECT_EQ(t.Count(), 0);
  t.Remove(0, INT32_MAX);  // more than there is: reported, without the sum overflowing
  int asserts = 0;
  for (const auto& asked : ui.TakeLog()) asserts += asked.kind == "assert";
  EXPECT_EQ(asserts, 1);
}

TEST(TabTest, OutOfRangeIndexReportsTheStandardCheck) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  Tab<double> t;
  t.Append(1.5);
  EXPECT_EQ(t[-1], 0.0);  // after Continue the access yields a harmless value
  t[1] = 7;               // and a write goes nowhere
  EXPECT_EQ(t[0], 1.5);
  int asserts = 0;
  for (const auto& asked : ui.TakeLog()) {
    if (asked.kind != "assert") continue;
    ++asserts;
    EXPECT_EQ(asked.text.find("Sorry, imminent crash detected:\r(unsigned int)idx < (unsigned int)cnt"
                              "\rFile tab Line "),
              0u)
        << asked.text;
  }
  EXPECT_EQ(asserts, 2);
}

TEST(ChunkTabTest, ElementsStayPutAcrossChunks) {
  ChunkTab<int> t;
  const int n = 16384 * 3 + 5;
  int* first = nullptr;
  for (int i = 0; i < n; ++i) {
    t.Append(i);
    if (i == 0) first = &t[0];
    if (i == 16383) EXPECT_EQ(t.ChunkCount(), 1);
    if (i == 16384) EXPECT_EQ(t.ChunkCount(), 2);
  }
  EXPECT_EQ(&t[0], first);
  EXPECT_EQ(t[16384], 16384);
  EXPECT_EQ(t[n - 1], n - 1);
  EXPECT_EQ(t.ChunkCapacity(), 256);
}

TEST(ChunkTabTest, ChunkPointerTableGrowsBySteps) {
  // The chunk-pointer table grows 256, 512, 768, 1056: element type char keeps this cheap.
  ChunkTab<char> t;
  std::vector<int> capacities;
  for (int64_t i = 0; i < int64_t{16384} * 769; ++i) {
    int before = t.ChunkCapacity();
    t.Append(1);
    if (t.ChunkCapacity() != before) capacities.push_back(t.ChunkCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{256, 512, 768, 1056}));
}

}  // namespace
}  // namespace molt
