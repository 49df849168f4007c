// SpinSemaphore: a counting semaphore whose Acquire spins for a short, fixed time before it
// sleeps. Handing a job to threads that are still spinning costs a few hundred nanoseconds;
// waking a sleeping thread costs a system call and a trip through the scheduler, which is more
// than a small parallel loop takes. Threads that find nothing to do within the spin time
// sleep, so an idle pool costs no processor time. With no spin time it is a plain semaphore
// that wakes one sleeper per unit released (not every sleeper, as some library semaphores do).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace molt {

class SpinSemaphore {
 public:
  // `spin_microseconds` is how long Acquire polls before it sleeps; 0 sleeps at once.
  // `max_spinners` > 0 lets no more than that many threads poll at once (the others sleep at
  // once), for a stream of units taken one at a time by many threads: a Release that finds a
  // poller then wakes nobody, and a thread that takes a unit while more are left wakes one
  // sleeper for them. The releasing thread thus makes no system call while a poller is there,
  // and the pollers do not crowd the count. 0: every waiter polls, and a Release wakes as many
  // sleepers as it adds units (a whole team at once).
  explicit SpinSemaphore(int32_t initial = 0, int32_t spin_microseconds = 0,
                         int32_t max_spinners = 0);
  SpinSemaphore(const SpinSemaphore&) = delete;
  SpinSemaphore& operator=(const SpinSemaphore&) = delete;

  // Adds `n` to the count and wakes up to `n` sleeping waiters.
  void Release(int32_t n = 1);
  // Takes one from the count, waiting while it is 0.
  void Acquire();
  // Takes one from the count when it is not 0; never waits.
  bool TryAcquire();

 private:
  // Polls for a unit until the spin time is over; true when it took one.
  bool Spin();
  // With a limit on pollers: after a unit was taken, wakes one sleeper when units are left.
  void PassOn();

  std::atomic<int32_t> count_;
  std::atomic<int32_t> sleepers_{0};
  std::atomic<int32_t> spinners_{0};  // counted only with a limit
  const int32_t spin_microseconds_;
  const int32_t max_spinners_;
  std::mutex mu_;
  std::condition_variable cv_;
};

}  // namespace molt
