// Stopwatch: the high-resolution timer of solver timing and progress intervals. The counter is
// the standard library's steady clock in its native ticks; its frequency is read once per
// process, by the first Stopwatch constructed (during start-up, before worker threads exist),
// and shared by all.
#pragma once

#include <cstdint>

namespace molt {

// The high-resolution counter, in ticks.
int64_t ReadPerformanceCounter();

class Stopwatch {
 public:
  // Zeroes the counts and makes sure the counter frequency is known.
  Stopwatch();

  // Seconds since start_count.
  double Elapsed() const;

  // Set by the owner from ReadPerformanceCounter().
  int64_t start_count = 0;
  // A second count and a flag for the owner's own use.
  int64_t other_count = 0;
  int32_t flag = 0;
};

// Replaces the counter and its frequency (ticks per second) for tests, and forgets the
// frequency read so far; nullptr restores the steady clock.
using PerformanceCounterFn = int64_t (*)();
using PerformanceFrequencyFn = double (*)();
void SetPerformanceClockForTest(PerformanceCounterFn counter, PerformanceFrequencyFn frequency);

}  // namespace molt
