// SpinLock: a one-word lock for critical sections of a few instructions, such as handing out
// the next chunk of a parallel loop. Waiters spin on a plain load with the processor's pause
// hint and give up their time slice now and then, so a holder that was preempted can finish.
// It meets the standard Lockable requirements (std::lock_guard<SpinLock> works).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace molt {

// Tells the processor that this is a spin-wait loop (saves power, frees the sibling
// hyper-thread and avoids a memory-order mis-speculation on leaving the loop).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

class SpinLock {
 public:
  SpinLock() = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void lock() {
    while (word_.exchange(1, std::memory_order_acquire) != 0) {
      for (int spins = 1; word_.load(std::memory_order_relaxed) != 0; ++spins) {
        if (spins % 1024 == 0) {
          std::this_thread::yield();
        } else {
          CpuRelax();
        }
      }
    }
  }
  bool try_lock() { return word_.exchange(1, std::memory_order_acquire) == 0; }
  void unlock() { word_.store(0, std::memory_order_release); }

 private:
  std::atomic<uint32_t> word_{0};
};

}  // namespace molt
