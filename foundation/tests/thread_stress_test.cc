// Nested and concurrent parallel loops together with a bounded work queue whose tasks start
// loops of their own. Short here; scripts/checks/tsan.sh runs it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/thread_pool.h"
#include "foundation/work_queue.h"

namespace molt {
namespace {

constexpr int32_t kWorkers = 4;

// Marks each thread index as in use while a body runs with it: two bodies of one loop must
// never hold the same index at once.
class IndexGuard {
 public:
  bool Enter(int32_t index) { return index >= 0 && index < kWorkers && !used_[index].exchange(true); }
  void Leave(int32_t index) { used_[index].store(false); }

 private:
  std::atomic<bool> used_[kWorkers] = {};
};

// Sum of i * i over its items, with per-thread partial sums picked by the thread index.
class SquaresTask : public ParallelTask {
 public:
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    if (!guard_.Enter(thread_index)) {
      faults.fetch_add(1);
      return;
    }
    for (int32_t i = start; i < start + count; ++i) partial_[thread_index] += int64_t{i} * i;
    guard_.Leave(thread_index);
  }
  int64_t Total() const {
    int64_t total = 0;
    for (int64_t p : partial_) total += p;
    return total;
  }
  static int64_t Expected(int32_t n) { return int64_t{n - 1} * n * (2 * n - 1) / 6; }
  static std::atomic<int> faults;

 private:
  IndexGuard guard_;
  int64_t partial_[kWorkers] = {};
};
std::atomic<int> SquaresTask::faults{0};

// Each item runs a nested loop and stores its result.
class OuterTask : public ParallelTask {
 public:
  OuterTask(ThreadPool* pool, int32_t items) : pool_(pool), results_(items) {}
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    for (int32_t i = start; i < start + count; ++i) {
      SquaresTask inner;
      pool_->ParallelFor(inner, 0, 16 + i, 0);
      results_[i] = inner.Total();
    }
  }
  bool Correct() const {
    for (size_t i = 0; i < results_.size(); ++i) {
      if (results_[i] != SquaresTask::Expected(16 + static_cast<int32_t>(i))) return false;
    }
    return true;
  }

 private:
  ThreadPool* pool_;
  std::vector<int64_t> results_;
};

class LoopTask : public QueueTask {
 public:
  LoopTask(ThreadPool* pool, std::atomic<int>* wrong) : pool_(pool), wrong_(wrong) {}
  void Run(int32_t thread_index) override {
    SquaresTask loop;
    pool_->ParallelFor(loop, 0, 64, 8);
    if (loop.Total() != SquaresTask::Expected(64)) wrong_->fetch_add(1);
  }

 private:
  ThreadPool* pool_;
  std::atomic<int>* wrong_;
};

TEST(ThreadStressTest, NestedConcurrentLoopsAndABoundedQueue) {
  ThreadPool pool(kWorkers, kWorkers);
  WorkQueue queue(/*bound=*/2, 3);
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&] {
      for (int round = 0; round < 60; ++round) {
        OuterTask outer(&pool, 24);
        pool.ParallelFor(outer, 0, 24, round % 3);
        if (!outer.Correct()) wrong.fetch_add(1);
        for (int k = 0; k < 2; ++k) queue.Push(new LoopTask(&pool, &wrong));
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  queue.WaitIdle();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(SquaresTask::faults.load(), 0);
  EXPECT_FALSE(pool.Busy());
}

}  // namespace
}  // namespace molt
