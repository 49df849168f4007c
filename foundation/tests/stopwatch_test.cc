/*
 * Tests Stopwatch against an injected counter and frequency, then against the real clock. The
 * hooks are cleared at the end of the first test because the second test reads the counter without
 * setting them.
 */
#include "foundation/stopwatch.h"

#include <gtest/gtest.h>

namespace molt {
namespace {

int64_t fake_ticks = 0;
int frequency_reads = 0;
int64_t FakeCounter() { return fake_ticks; }
double FakeFrequency() {
  ++frequency_reads;
  return 1000.0;
}

TEST(StopwatchTest, ElapsedFromAFakeClockAndFrequencyReadOnce) {
  fake_ticks = 5000;
  frequency_reads = 0;
  SetPerformanceClockForTest(FakeCounter, FakeFrequency);
  Stopwatch watch;
  EXPECT_EQ(watch.start_count, 0);
  EXPECT_EQ(watch.other_count, 0);
  EXPECT_EQ(watch.flag, 0);
  watch.start_count = ReadPerformanceCounter();
  EXPECT_EQ(watch.Elapsed(), 0.0);
  fake_ticks += 1500;
  // 1500 ticks at 1000 ticks per second give 1.5 seconds.
  EXPECT_DOUBLE_EQ(watch.Elapsed(), 1.5);

  Stopwatch second;
  // Two stopwatches and two Elapsed calls read the frequency only once, so it is cached.
  EXPECT_EQ(frequency_reads, 1);
  SetPerformanceClockForTest(nullptr, nullptr);
}

TEST(StopwatchTest, RealClockStartsNearZeroAndNeverRunsBack) {
  Stopwatch watch;
  watch.start_count = ReadPerformanceCounter();
  double first = watch.Elapsed();
  double second = watch.Elapsed();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
  EXPECT_GE(second, first);
}

}  // namespace
}  // namespace molt
