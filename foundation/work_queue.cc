#include "foundation/work_queue.h"

#include <algorithm>
#include <mutex>

namespace molt {

namespace {

// How long a worker polls for the next task, and a pusher for a free slot, before sleeping.
constexpr int32_t kWorkerSpinMicroseconds = 50;
constexpr int32_t kPusherSpinMicroseconds = 50;
// Workers polling at once. One finds each task as soon as it is pushed and wakes another when
// more are waiting; more pollers only crowd the count and the lock that the pusher needs.
constexpr int32_t kPollingWorkers = 1;

}  // namespace

WorkQueue::WorkQueue(int32_t bound, int32_t workers)
    : bound_(std::max(bound, 0)),
      available_(0, kWorkerSpinMicroseconds, kPollingWorkers),
      slots_(bound_, kPusherSpinMicroseconds) {
  int32_t count = std::max(workers, 1);
  workers_.reserve(count);
  for (int32_t i = 0; i < count; ++i) workers_.emplace_back(&WorkQueue::WorkerLoop, this, i);
}

WorkQueue::~WorkQueue() {
  closing_.store(true);
  // Every task pushed came with one release, so the workers first take whatever is still
  // queued; each extra release then finds the queue empty and ends one worker.
  available_.Release(WorkerCount() + 1);
  for (std::thread& worker : workers_) worker.join();
  for (QueueTask* task : items_) {
    if (task && !task->KeepAfterRun()) delete task;
  }
}

void WorkQueue::Push(QueueTask* task) {
  if (bound_ > 0 && !slots_.TryAcquire()) {
    blocked_pushers_.fetch_add(1);
    slots_.Acquire();
    blocked_pushers_.fetch_sub(1);
  }
  {
    std::lock_guard<SpinLock> hold(lock_);
    items_.push_back(task);
  }
  available_.Release();
}

bool WorkQueue::MarkIdle() {
  if (active_ > 0 || !items_.empty()) return false;
  idle_periods_.fetch_add(1, std::memory_order_release);
  return idle_waiters_ > 0;
}

void WorkQueue::WakeIdleWaiters() {
  // Taking the waiters' mutex orders this wake-up after a waiter's test of the count, so a
  // waiter that has just found the count unchanged is already asleep and hears it.
  { std::lock_guard<std::mutex> hold(idle_mu_); }
  idle_.notify_all();
}

void WorkQueue::WaitIdle() {
  uint64_t period;
  {
    std::lock_guard<SpinLock> hold(lock_);
    if (active_ == 0 && items_.empty()) return;
    period = idle_periods_.load(std::memory_order_relaxed);
    ++idle_waiters_;
  }
  {
    std::unique_lock<std::mutex> lock(idle_mu_);
    idle_.wait(lock, [&] { return idle_periods_.load(std::memory_order_acquire) != period; });
  }
  std::lock_guard<SpinLock> hold(lock_);
  --idle_waiters_;
}

QueueTask* WorkQueue::Take(bool finished, bool* took) {
  QueueTask* task = nullptr;
  bool wake = false;
  {
    std::lock_guard<SpinLock> hold(lock_);
    if (finished) --active_;
    *took = !items_.empty();
    if (*took) {
      task = items_.front();
      items_.pop_front();
      if (task) ++active_;
    }
    // Taking the last entry, a null one, can leave the queue idle with no task finishing: the
    // callers waiting for that must hear of it here, as of a finished task's.
    if (finished || (*took && !task)) wake = MarkIdle();
  }
  if (wake) WakeIdleWaiters();
  // Every entry that leaves the queue frees a slot, a null one too; otherwise each null pushed
  // into a bounded queue would shrink its bound for good.
  if (*took && bound_ > 0) slots_.Release();
  return task;
}

void WorkQueue::Finish() {
  bool wake;
  {
    std::lock_guard<SpinLock> hold(lock_);
    --active_;
    wake = MarkIdle();
  }
  if (wake) WakeIdleWaiters();
}

void WorkQueue::WorkerLoop(int32_t thread_index) {
  bool finished = false;  // a task ran here and is not yet accounted
  for (;;) {
    // With a next task at hand, its taking accounts the last one in the same lock round;
    // otherwise the last one is accounted before waiting, so that WaitIdle callers go free.
    if (!available_.TryAcquire()) {
      if (finished) Finish();
      finished = false;
      available_.Acquire();
    }
    bool took = false;
    QueueTask* task = Take(finished, &took);
    finished = false;
    if (!task) return;  // a null task, or the queue is closing and empty
    task->Run(thread_index);
    if (!task->KeepAfterRun()) delete task;
    finished = true;
  }
}

}  // namespace molt
