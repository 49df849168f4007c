/*
 * Times intervals by reading a tick counter through a replaceable function and scaling tick
 * differences by seconds per tick. That scale is computed once, by double-checked locking on a
 * flag and mutex, when a Stopwatch is constructed. Tests may swap the counter and frequency
 * functions, which clears the flag so that the next constructor recomputes the scale.
 */
#include "foundation/stopwatch.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace molt {
namespace {

using Clock = std::chrono::steady_clock;

int64_t SteadyCounter() {
  return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

double SteadyFrequency() {
  // The steady clock's tick is num/den seconds, so ticks per second is den/num; with nanosecond
  // ticks that gives 1e9.
  return static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num);
}

std::atomic<PerformanceCounterFn> counter_fn{SteadyCounter};
PerformanceFrequencyFn frequency_fn = SteadyFrequency;

// The reciprocal frequency, read once and then only read.
std::mutex frequency_mu;
std::atomic<bool> frequency_known{false};
double seconds_per_tick = 0;

void EnsureFrequency() {
  if (frequency_known.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(frequency_mu);
  // Checked again under the lock, because another thread may have set the scale while this one
  // waited.
  if (frequency_known.load(std::memory_order_relaxed)) return;
  seconds_per_tick = 1.0 / frequency_fn();
  frequency_known.store(true, std::memory_order_release);
}

}  // namespace

int64_t ReadPerformanceCounter() { return counter_fn.load(std::memory_order_relaxed)(); }

Stopwatch::Stopwatch() { EnsureFrequency(); }

double Stopwatch::Elapsed() const {
  return static_cast<double>(ReadPerformanceCounter() - start_count) * seconds_per_tick;
}

void SetPerformanceClockForTest(PerformanceCounterFn counter, PerformanceFrequencyFn frequency) {
  std::lock_guard<std::mutex> lock(frequency_mu);
  counter_fn.store(counter ? counter : SteadyCounter, std::memory_order_relaxed);
  frequency_fn = frequency ? frequency : SteadyFrequency;
  // The next Stopwatch constructor then recomputes seconds_per_tick from the new frequency.
  frequency_known.store(false, std::memory_order_release);
}

}  // namespace molt
