#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "foundation/thread_pool.h"
#include "solver/bundle/bunsim.h"

namespace molt {
namespace {

// The text names the best run and the arguments, then exactly five run times; the two
// strategies on the same data differ only in the last argument. With and without pool workers
// (no pool: one accumulator, no division by the thread count).
TEST(BunSimTest, TextsOfBothStrategies) {
  const std::regex form(R"(^\d+\.\d\d Args\(4,10,6,(\d+)\):( \d+\.\d\d){5}$)");
  for (int32_t workers : {0, 4}) {
    ThreadPool pool(workers, 8);
    ThreadPool* old = SetThreadPool(workers > 0 ? &pool : nullptr);
    for (int32_t d : {0, 7, 30, 64}) {  // 30 and 64: one block, one pair
      StringBuf text;
      ASSERT_TRUE(RunBunSim(4, 10, 6, d, &text));
      std::smatch m;
      const std::string s = text.Text();
      ASSERT_TRUE(std::regex_match(s, m, form)) << s;
      EXPECT_EQ(m[1], std::to_string(d));
    }
    SetThreadPool(old);
  }
}

TEST(BunSimTest, ArgumentsOutOfRangeAreRefused) {
  const int32_t cases[][4] = {{0, 10, 6, 0}, {4, 0, 6, 0}, {4, 10, 0, 0}, {4, 10, 6, -1},
                              {4, 100000, 6, 0}, {2000000, 1000, 1000, 48}};
  for (const auto& c : cases) {
    StringBuf text;
    EXPECT_FALSE(RunBunSim(c[0], c[1], c[2], c[3], &text));
    EXPECT_EQ(std::string(text.Text()).rfind("BunSim: arguments out of range", 0), 0u) << text.Text();
  }
}

}  // namespace
}  // namespace molt
