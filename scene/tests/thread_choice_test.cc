#include "scene/thread_choice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scene/pref_numbers.h"
#include "scene/pref_table.h"

namespace molt {
namespace {

TEST(ThreadChoiceTest, WorkerCounts) {
  const struct {
    int32_t choice, processors, workers;
  } cases[] = {
      {0, 8, 0}, {1, 8, 8}, {2, 8, 1}, {3, 8, 4}, {4, 8, 8},  // More is capped at N
      {3, 5, 2}, {4, 5, 5},                                   // N / 2 and 3N / 2 rounded down
      {0, 1, 0}, {1, 1, 1}, {2, 1, 1}, {3, 1, 0}, {4, 1, 1},  // Half of one: no pool
      {7, 6, 0}, {-1, 6, 0},                                  // outside the choices: no pool
      {1, 0, 1},                                              // a processor count of 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorkerCountForThreadChoice(c.choice, c.processors), c.workers)
        << c.choice << " with " << c.processors;
  }
}

TEST(ThreadChoiceTest, ChoicesTextShowsTheCounts) {
  EXPECT_STREQ(ThreadChoicesText(5).Text(), "Disable|Enable (5)|Single|Half (3)|More (7)");
  EXPECT_STREQ(ThreadChoicesText(1).Text(), "Disable|Enable (1)|Single|Half (1)|More (1)");
}

TEST(ThreadChoiceTest, TheRowIsPatchedOncePerRun) {
  const int32_t row = PrefRowIndex(PREF_THREAD);
  ASSERT_GE(row, 0);
  const char* original = prefsGUI[row].range;
  EXPECT_STREQ(original, "Disable|Enable|Single|Half|More");
  PrepareThreadChoices(6);
  EXPECT_STREQ(prefsGUI[row].range, "Disable|Enable (6)|Single|Half (3)|More (9)");
  PrepareThreadChoices(2);
  EXPECT_STREQ(prefsGUI[row].range, "Disable|Enable (6)|Single|Half (3)|More (9)");
  prefsGUI[row].range = original;  // other tests of this program read the table
}

}  // namespace
}  // namespace molt
