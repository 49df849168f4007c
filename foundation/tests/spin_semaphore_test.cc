#include "foundation/spin_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace molt {
namespace {

TEST(SpinSemaphoreTest, CountsReleasesAndAcquires) {
  SpinSemaphore semaphore(2);
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_FALSE(semaphore.TryAcquire());
  semaphore.Release(3);
  semaphore.Acquire();
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_FALSE(semaphore.TryAcquire());
}

// Two threads hand a value back and forth; with no spin time every hand-over goes through a
// sleep and a wake-up, with spin time most are caught while polling.
TEST(SpinSemaphoreTest, PingPongHandsOverEveryRound) {
  for (int32_t spin : {0, 50}) {
    SCOPED_TRACE(spin);
    SpinSemaphore ping(0, spin), pong(0, spin);
    int value = 0;  // written by one side at a time; the semaphores order the accesses
    std::thread other([&] {
      for (int i = 0; i < 2000; ++i) {
        ping.Acquire();
        ++value;
        pong.Release();
      }
    });
    for (int i = 0; i < 2000; ++i) {
      ping.Release();
      pong.Acquire();
      ASSERT_EQ(value, i + 1);
    }
    other.join();
  }
}

TEST(SpinSemaphoreTest, ReleaseOfManyWakesEverySleeper) {
  SpinSemaphore semaphore(0, 0);
  std::vector<std::thread> sleepers;
  for (int i = 0; i < 4; ++i) sleepers.emplace_back([&] { semaphore.Acquire(); });
  semaphore.Release(4);
  for (std::thread& sleeper : sleepers) sleeper.join();
  EXPECT_FALSE(semaphore.TryAcquire());
}

// With one poller at a time, a stream of single releases (with pauses that let the takers fall
// asleep) and one release of many must each reach a taker: none is lost between the poller,
// the sleepers and the wake-ups handed on.
TEST(SpinSemaphoreTest, OnePollerStillServesEveryUnit) {
  constexpr int kTakers = 6, kEach = 3000;
  SpinSemaphore sem(0, 20, 1);
  std::atomic<int> taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < kTakers; ++t) {
    takers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        sem.Acquire();
        taken.fetch_add(1);
      }
    });
  }
  const int total = kTakers * kEach;
  for (int i = 0; i < total / 2; ++i) {
    sem.Release();
    if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sem.Release(total - total / 2);
  for (std::thread& t : takers) t.join();
  EXPECT_EQ(taken.load(), total);
  EXPECT_FALSE(sem.TryAcquire());
}

}  // namespace
}  // namespace molt
