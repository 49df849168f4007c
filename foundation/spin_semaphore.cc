#include "foundation/spin_semaphore.h"

#include <chrono>

#include "foundation/spin_lock.h"

namespace molt {

SpinSemaphore::SpinSemaphore(int32_t initial, int32_t spin_microseconds, int32_t max_spinners)
    : count_(initial), spin_microseconds_(spin_microseconds), max_spinners_(max_spinners) {}

bool SpinSemaphore::TryAcquire() {
  // Sequentially consistent on purpose: together with the order of Release (count, then
  // sleepers) and Acquire (sleepers, then count) either the releaser sees the sleeper or the
  // sleeper sees the count, so no wake-up is lost.
  int32_t count = count_.load();
  while (count > 0) {
    if (count_.compare_exchange_weak(count, count - 1)) return true;
  }
  return false;
}

void SpinSemaphore::Release(int32_t n) {
  if (n <= 0) return;
  count_.fetch_add(n);
  if (sleepers_.load() == 0) return;
  // A poller takes the unit, or, giving up, finds it before it sleeps; one that takes a unit
  // with more left passes them on (PassOn). Sequentially consistent like the rest: either this
  // sees the poller, or the poller's later look at the count sees this unit.
  if (max_spinners_ > 0 && spinners_.load() > 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  int32_t wake = n < sleepers_.load() ? n : sleepers_.load();
  for (int32_t i = 0; i < wake; ++i) cv_.notify_one();
}

void SpinSemaphore::PassOn() {
  if (max_spinners_ == 0 || count_.load() == 0 || sleepers_.load() == 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (sleepers_.load() > 0) cv_.notify_one();
}

bool SpinSemaphore::Spin() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(spin_microseconds_);
  for (uint32_t spins = 1;; ++spins) {
    CpuRelax();
    if (count_.load(std::memory_order_relaxed) > 0 && TryAcquire()) return true;
    if (spins % 64 == 0 && Clock::now() >= deadline) return false;
  }
}

void SpinSemaphore::Acquire() {
  if (TryAcquire()) {
    PassOn();
    return;
  }
  if (spin_microseconds_ > 0) {
    if (max_spinners_ == 0) {
      if (Spin()) return;
    } else if (spinners_.fetch_add(1) < max_spinners_) {
      const bool took = Spin();
      spinners_.fetch_sub(1);
      if (took) {
        PassOn();
        return;
      }
    } else {
      spinners_.fetch_sub(1);  // enough pollers already: sleep at once
    }
  }
  {
    std::unique_lock<std::mutex> lock(mu_);
    sleepers_.fetch_add(1);
    cv_.wait(lock, [this] { return TryAcquire(); });
    sleepers_.fetch_sub(1);
  }
  PassOn();
}

}  // namespace molt
