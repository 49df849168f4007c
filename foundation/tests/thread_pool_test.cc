#include "foundation/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {
namespace {

struct Chunk {
  int32_t start, count, thread_index;
  std::thread::id thread;
  bool operator<(const Chunk& other) const { return start < other.start; }
};

// Records every chunk it is given and how often each item of its range was processed.
class RecordingTask : public ParallelTask {
 public:
  RecordingTask(int32_t first, int32_t count) : first_(first), hits_(count, 0) {}
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    std::lock_guard<std::mutex> lock(mu_);
    chunks_.push_back({start, count, thread_index, std::this_thread::get_id()});
    for (int32_t i = start; i < start + count; ++i) {
      if (i < first_ || i - first_ >= static_cast<int32_t>(hits_.size())) {
        ++out_of_range_;
      } else {
        ++hits_[i - first_];
      }
    }
  }
  std::vector<Chunk> SortedChunks() const {
    std::vector<Chunk> sorted = chunks_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  bool EachItemOnce() const {
    return out_of_range_ == 0 &&
           std::all_of(hits_.begin(), hits_.end(), [](int h) { return h == 1; });
  }

 private:
  std::mutex mu_;
  int32_t first_;
  std::vector<int> hits_;
  int out_of_range_ = 0;
  std::vector<Chunk> chunks_;
};

struct ChunkCase {
  const char* name;
  int32_t workers, start, nquant, chunk;
  bool runs_inline;
  int32_t expected_chunk;  // size of every hand-out but the last
};

const ChunkCase kChunkCases[] = {
    {"default chunk is ceil(n / workers)", 8, 0, 100, 0, false, 13},
    {"two chunks of ten", 8, 0, 20, 10, false, 10},
    {"range smaller than the chunk", 8, 0, 10, 16, true, 0},
    {"range of exactly one chunk", 8, 0, 16, 16, false, 16},
    {"fewer items than workers", 8, 0, 7, 0, false, 1},
    {"uneven tail", 3, 1000, 10, 0, false, 4},
    {"negative start", 4, -20, 40, 0, false, 10},
    {"one worker (the caller) runs inline", 1, 5, 1000, 7, true, 0},
    {"chunks of one", 2, 0, 5000, 1, false, 1},
    {"negative chunk means the default", 8, 0, 100, -3, false, 13},
    {"no pool", 0, 3, 50, 0, true, 0},
};

TEST(ThreadPoolTest, ChunksCoverEveryItemExactlyOnce) {
  for (const ChunkCase& c : kChunkCases) {
    SCOPED_TRACE(c.name);
    ThreadPool pool(c.workers, /*processors=*/std::max(c.workers, 1));
    ASSERT_EQ(pool.WorkerCount(), c.workers);
    for (int round = 0; round < 10; ++round) {
      RecordingTask task(c.start, c.nquant);
      pool.ParallelFor(task, c.start, c.nquant, c.chunk);
      ASSERT_TRUE(task.EachItemOnce());
      std::vector<Chunk> chunks = task.SortedChunks();
      if (c.runs_inline) {
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].start, c.start);
        EXPECT_EQ(chunks[0].count, c.nquant);
        EXPECT_EQ(chunks[0].thread_index, 0);
        EXPECT_EQ(chunks[0].thread, std::this_thread::get_id());
        continue;
      }
      int32_t expected_chunks = (c.nquant + c.expected_chunk - 1) / c.expected_chunk;
      ASSERT_EQ(static_cast<int32_t>(chunks.size()), expected_chunks);
      for (size_t i = 0; i < chunks.size(); ++i) {
        int32_t expected = i + 1 < chunks.size()
                               ? c.expected_chunk
                               : c.nquant - c.expected_chunk * (expected_chunks - 1);
        EXPECT_EQ(chunks[i].count, expected);
        // The caller works as the last worker; the pool's threads have the other indexes.
        EXPECT_EQ(chunks[i].thread == std::this_thread::get_id(),
                  chunks[i].thread_index == c.workers - 1);
        EXPECT_GE(chunks[i].thread_index, 0);
        EXPECT_LT(chunks[i].thread_index, c.workers);
      }
    }
  }
}

TEST(ThreadPoolTest, WorkerCountIsCappedByTheProcessorCount) {
  struct {
    int32_t requested, processors, expected;
  } cases[] = {{6, 4, 4}, {4, 4, 4}, {3, 4, 3}, {3, 1, 1}, {0, 4, 0}, {-1, 4, 0}, {2, 0, 0}};
  for (const auto& c : cases) {
    ThreadPool pool(c.requested, c.processors);
    EXPECT_EQ(pool.WorkerCount(), c.expected) << c.requested << " of " << c.processors;
  }
}

TEST(ThreadPoolTest, EmptyAndNegativeRangesRunNothing) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  ThreadPool pool(2, 2);
  RecordingTask task(0, 0);
  pool.ParallelFor(task, 0, 0, 0);
  EXPECT_TRUE(ui.TakeLog().empty());
  pool.ParallelFor(task, 0, -5, 16);
  EXPECT_TRUE(task.SortedChunks().empty());
  std::vector<HeadlessUi::Asked> log = ui.TakeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].kind, "assert");
  EXPECT_NE(log[1].text.find("nquant >= 0"), std::string::npos);
}

// Runs a nested loop from each item of an outer loop and checks how the nested loop ran.
class NestingTask : public ParallelTask {
 public:
  explicit NestingTask(ThreadPool* pool) : pool_(pool) {}
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    for (int32_t i = start; i < start + count; ++i) {
      if (!pool_->Busy()) ++faults_;
      RecordingTask inner(0, 50);
      pool_->ParallelFor(inner, 0, 50, 0);
      std::vector<Chunk> chunks = inner.SortedChunks();
      bool inline_here = chunks.size() == 1 && chunks[0].thread == std::this_thread::get_id() &&
                         chunks[0].thread_index == thread_index;
      if (!inner.EachItemOnce() || !inline_here) ++faults_;
      ++items_;
    }
  }
  std::atomic<int> faults_{0}, items_{0};

 private:
  ThreadPool* pool_;
};

TEST(ThreadPoolTest, NestedLoopRunsInlineOnTheWorker) {
  ThreadPool pool(4, 4);
  NestingTask outer(&pool);
  pool.ParallelFor(outer, 0, 16, 1);
  EXPECT_EQ(outer.items_.load(), 16);
  EXPECT_EQ(outer.faults_.load(), 0);
  EXPECT_FALSE(pool.Busy());
}

// Sums its items; checks that the pool is marked busy while a body runs on one of its workers.
// (A loop that found the pool busy runs inline on its caller, and the pool may be free again
// before that ends.)
class SumTask : public ParallelTask {
 public:
  explicit SumTask(const ThreadPool* pool) : pool_(pool) {}
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    int64_t sum = 0;
    for (int32_t i = start; i < start + count; ++i) sum += i;
    total_.fetch_add(sum);
    if (std::this_thread::get_id() != caller_ && !pool_->Busy()) not_busy_.fetch_add(1);
  }
  std::atomic<int64_t> total_{0};
  std::atomic<int> not_busy_{0};

 private:
  const ThreadPool* pool_;
  const std::thread::id caller_ = std::this_thread::get_id();
};

TEST(ThreadPoolTest, ConcurrentCallersAllFinish) {
  ThreadPool pool(4, 4);
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&pool, &wrong] {
      for (int round = 0; round < 1000; ++round) {
        SumTask task(&pool);
        pool.ParallelFor(task, 0, 64, 4);
        if (task.total_.load() != 64 * 63 / 2 || task.not_busy_.load() != 0) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_FALSE(pool.Busy());
}

// Holds its loop on the workers until the test lets it go.
class HoldingTask : public ParallelTask {
 public:
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    started_.count_down();
    hold_.wait();
  }
  std::latch started_{1}, hold_{1};
};

TEST(ThreadPoolTest, LoopBesideARunningLoopRunsInlineWithoutWaiting) {
  ThreadPool pool(2, 2);
  HoldingTask holding;
  std::thread other([&] { pool.ParallelFor(holding, 0, 1, 0); });
  holding.started_.wait();
  EXPECT_TRUE(pool.Busy());
  // Waiting for the pool here would never end: the running loop is only let go below.
  RecordingTask task(0, 40);
  pool.ParallelFor(task, 0, 40, 0);
  std::vector<Chunk> chunks = task.SortedChunks();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].thread, std::this_thread::get_id());
  EXPECT_EQ(chunks[0].thread_index, 0);
  holding.hold_.count_down();
  other.join();
  EXPECT_FALSE(pool.Busy());
}

// From a body of pool A's loop, runs a loop on pool B (whose caller then works as B's last
// worker) and then a loop on A, which must still run inline with the body's own index of A.
class TwoPoolTask : public ParallelTask {
 public:
  TwoPoolTask(ThreadPool* a, ThreadPool* b) : a_(a), b_(b) {}
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    for (int32_t i = start; i < start + count; ++i) {
      RecordingTask on_b(0, 20);
      b_->ParallelFor(on_b, 0, 20, 1);
      RecordingTask on_a(0, 10);
      a_->ParallelFor(on_a, 0, 10, 0);
      std::vector<Chunk> chunks = on_a.SortedChunks();
      bool inline_here = chunks.size() == 1 && chunks[0].thread == std::this_thread::get_id() &&
                         chunks[0].thread_index == thread_index;
      if (!on_b.EachItemOnce() || !on_a.EachItemOnce() || !inline_here) faults_.fetch_add(1);
    }
  }
  std::atomic<int> faults_{0};

 private:
  ThreadPool* a_;
  ThreadPool* b_;
};

TEST(ThreadPoolTest, CallerOfAnotherPoolKeepsItsIndexOfTheFirst) {
  ThreadPool a(3, 3), b(2, 2);
  TwoPoolTask task(&a, &b);
  a.ParallelFor(task, 0, 12, 1);
  EXPECT_EQ(task.faults_.load(), 0);
}

// Loops in quick succession, each with its task on the stack, some after the workers have
// gone to sleep: a worker woken for one loop must never touch the next loop's fields or a
// finished loop's task, and a caller that takes back wake-ups no worker used must still see
// every item done.
TEST(ThreadPoolTest, BackToBackLoopsWithSleepingWorkers) {
  ThreadPool pool(4, 4);
  int wrong = 0;
  for (int round = 0; round < 400; ++round) {
    if (round % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int32_t items = 1 + round % 37;
    const int32_t chunk = round % 3 == 0 ? 0 : round % 3;
    RecordingTask task(round, items);
    pool.ParallelFor(task, round, items, chunk);
    if (!task.EachItemOnce()) ++wrong;
    std::vector<Chunk> chunks = task.SortedChunks();
    for (const Chunk& c : chunks) {
      if (c.thread_index < 0 || c.thread_index >= 4) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(pool.Busy());
}

class ProcessPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = SetThreadPool(nullptr); }
  void TearDown() override { SetThreadPool(saved_); }
  ThreadPool* saved_ = nullptr;
};

TEST_F(ProcessPoolTest, WithoutAPoolLoopsRunInline) {
  EXPECT_EQ(PoolWorkerCount(), 0);
  StartThreadPool(0);
  EXPECT_EQ(PoolWorkerCount(), 0);
  RecordingTask task(0, 30);
  ParallelFor(task, 0, 30, 0);
  std::vector<Chunk> chunks = task.SortedChunks();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].thread, std::this_thread::get_id());
  EXPECT_EQ(chunks[0].thread_index, 0);
}

TEST_F(ProcessPoolTest, StartedPoolServesTheFreeParallelFor) {
  StartThreadPool(2);
  const int32_t workers = PoolWorkerCount();
  EXPECT_EQ(workers, std::min(2, LogicalProcessorCount()));
  RecordingTask task(0, 30);
  ParallelFor(task, 0, 30, 10);
  EXPECT_TRUE(task.EachItemOnce());
  for (const Chunk& chunk : task.SortedChunks()) {
    EXPECT_EQ(chunk.thread == std::this_thread::get_id(), chunk.thread_index == workers - 1);
  }
  delete SetThreadPool(nullptr);
}

}  // namespace
}  // namespace molt
