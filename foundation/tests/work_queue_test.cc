#include "foundation/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace molt {

// Reads the queue's bookkeeping so that tests can wait for a thread to be blocked in the
// queue instead of sleeping.
class WorkQueueTestPeer {
 public:
  static int32_t BlockedPushers(WorkQueue& queue) { return queue.blocked_pushers_.load(); }
  static int32_t IdleWaiters(WorkQueue& queue) {
    std::lock_guard<SpinLock> hold(queue.lock_);
    return queue.idle_waiters_;
  }
  static bool Closing(WorkQueue& queue) { return queue.closing_.load(); }
};

namespace {

// Polls until `condition` holds; fails the test rather than hanging when it never does.
void WaitUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition never came true";
    std::this_thread::yield();
  }
}

struct Journal {
  std::mutex mu;
  std::vector<int> order;
  std::set<int32_t> thread_indices;
  std::atomic<int> ran{0}, deleted{0};
};

class JournalTask : public QueueTask {
 public:
  JournalTask(Journal* journal, int id, bool keep = false) : journal_(journal), id_(id), keep_(keep) {}
  ~JournalTask() override { journal_->deleted.fetch_add(1); }
  // Makes Run report its start and then wait until `hold` opens.
  JournalTask* Holding(std::latch* started, std::latch* hold) {
    started_ = started;
    hold_ = hold;
    return this;
  }
  void Run(int32_t thread_index) override {
    if (started_) started_->count_down();
    if (hold_) hold_->wait();
    std::lock_guard<std::mutex> lock(journal_->mu);
    journal_->order.push_back(id_);
    journal_->thread_indices.insert(thread_index);
    journal_->ran.fetch_add(1);
  }
  bool KeepAfterRun() const override { return keep_; }

 private:
  Journal* journal_;
  int id_;
  bool keep_;
  std::latch* started_ = nullptr;
  std::latch* hold_ = nullptr;
};

std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int i = first; i <= last; ++i) ids.push_back(i);
  return ids;
}

TEST(WorkQueueTest, OneWorkerRunsTasksInPushOrder) {
  Journal journal;
  WorkQueue queue(0, 0);  // asking for no worker still gets one, or nothing would ever run
  EXPECT_EQ(queue.WorkerCount(), 1);
  for (int i = 0; i < 100; ++i) queue.Push(new JournalTask(&journal, i));
  queue.WaitIdle();
  EXPECT_EQ(journal.order, Range(0, 99));
  EXPECT_EQ(journal.deleted.load(), 100);
  EXPECT_EQ(journal.thread_indices, std::set<int32_t>{0});
}

TEST(WorkQueueTest, WaitIdleReturnsOnceEveryTaskHasRunAndGone) {
  Journal journal;
  WorkQueue queue(0, 3);
  queue.WaitIdle();  // idle from the start: returns at once
  for (int i = 0; i < 200; ++i) queue.Push(new JournalTask(&journal, i));
  queue.WaitIdle();
  EXPECT_EQ(journal.ran.load(), 200);
  EXPECT_EQ(journal.deleted.load(), 200);
  for (int32_t index : journal.thread_indices) {
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 3);
  }
}

// Sets a caller's slot to the round it was pushed in.
class MarkTask : public QueueTask {
 public:
  MarkTask(std::atomic<int>* slot, int round) : slot_(slot), round_(round) {}
  void Run(int32_t thread_index) override { slot_->store(round_); }

 private:
  std::atomic<int>* slot_;
  int round_;
};

TEST(WorkQueueTest, EachWaitIdleCoversTheTasksPushedBeforeIt) {
  WorkQueue queue(0, 2);
  std::atomic<int> slots[4] = {};
  std::atomic<int> early{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&, c] {
      for (int round = 1; round <= 300; ++round) {
        queue.Push(new MarkTask(&slots[c], round));
        queue.WaitIdle();
        if (slots[c].load() != round) early.fetch_add(1);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(early.load(), 0);
}

TEST(WorkQueueTest, KeptTasksAreLeftToTheirCreator) {
  Journal journal;
  std::vector<JournalTask*> kept;
  {
    WorkQueue queue(0, 2);
    for (int i = 0; i < 10; ++i) {
      auto* task = new JournalTask(&journal, i, /*keep=*/i % 2 == 0);
      if (i % 2 == 0) kept.push_back(task);
      queue.Push(task);
    }
    queue.WaitIdle();
  }
  EXPECT_EQ(journal.ran.load(), 10);
  EXPECT_EQ(journal.deleted.load(), 5);
  for (JournalTask* task : kept) delete task;
  EXPECT_EQ(journal.deleted.load(), 10);
}

TEST(WorkQueueTest, BoundedQueueMakesThePusherWaitForASlot) {
  Journal journal;
  WorkQueue queue(/*bound=*/4, 1);
  std::latch started(1), hold(1);
  queue.Push((new JournalTask(&journal, 0))->Holding(&started, &hold));
  started.wait();  // taken: the queue is empty again
  for (int i = 1; i <= 4; ++i) queue.Push(new JournalTask(&journal, i));
  std::atomic<bool> pushed{false};
  std::thread pusher([&] {
    queue.Push(new JournalTask(&journal, 5));
    pushed.store(true);
  });
  WaitUntil([&] { return WorkQueueTestPeer::BlockedPushers(queue) == 1; });
  EXPECT_FALSE(pushed.load());
  hold.count_down();  // the worker takes task 1, which frees a slot
  pusher.join();
  queue.WaitIdle();
  EXPECT_EQ(journal.order, Range(0, 5));
}

TEST(WorkQueueTest, NullTaskStopsExactlyOneWorker) {
  Journal journal;
  {
    WorkQueue queue(0, 2);
    queue.Push(nullptr);
    for (int i = 0; i < 50; ++i) queue.Push(new JournalTask(&journal, i));
    queue.WaitIdle();
    EXPECT_EQ(journal.ran.load(), 50);
    EXPECT_EQ(journal.thread_indices.size(), 1u);  // the other worker has ended
    queue.Push(nullptr);                           // ends the last worker
    queue.Push(new JournalTask(&journal, 50));     // nobody is left to run it
  }
  EXPECT_EQ(journal.ran.load(), 50);
  EXPECT_EQ(journal.deleted.load(), 51);  // the stranded task does not leak
}

TEST(WorkQueueTest, NullTasksGiveTheirSlotBackInABoundedQueue) {
  Journal journal;
  WorkQueue queue(/*bound=*/1, 3);
  queue.Push(nullptr);
  queue.Push(nullptr);
  for (int i = 0; i < 20; ++i) queue.Push(new JournalTask(&journal, i));
  queue.WaitIdle();
  EXPECT_EQ(journal.order, Range(0, 19));  // one worker is left, so the order is kept
}

TEST(WorkQueueTest, WaitIdleReturnsWhenANullTaskEmptiesTheQueue) {
  Journal journal;
  WorkQueue queue(0, 1);
  std::latch started(1), hold(1);
  queue.Push((new JournalTask(&journal, 0))->Holding(&started, &hold));
  started.wait();
  queue.Push(nullptr);  // queued behind the running task
  std::thread waiter([&] { queue.WaitIdle(); });
  WaitUntil([&] { return WorkQueueTestPeer::IdleWaiters(queue) == 1; });
  hold.count_down();  // the task ends with the null still queued; the worker then takes it
  waiter.join();
  EXPECT_EQ(journal.ran.load(), 1);
}

TEST(WorkQueueTest, DestructionRunsTheTasksStillQueued) {
  for (int32_t workers : {1, 3}) {
    SCOPED_TRACE(workers);
    Journal journal;
    std::latch started(1), hold(1);
    std::thread opener;
    {
      WorkQueue queue(0, workers);
      queue.Push((new JournalTask(&journal, 0))->Holding(&started, &hold));
      started.wait();
      for (int i = 1; i < 30; ++i) queue.Push(new JournalTask(&journal, i));
      // Hold the first task until the queue is being destroyed, so work is surely pending.
      opener = std::thread([&] {
        WaitUntil([&] { return WorkQueueTestPeer::Closing(queue); });
        hold.count_down();
      });
      if (workers == 1) {
        // The single worker is held; make sure the rest is still queued.
        EXPECT_EQ(journal.ran.load(), 0);
      }
    }
    opener.join();
    EXPECT_EQ(journal.ran.load(), 30);
    EXPECT_EQ(journal.deleted.load(), 30);
    if (workers == 1) {
      EXPECT_EQ(journal.order, Range(0, 29));
    }
  }
}

}  // namespace
}  // namespace molt
