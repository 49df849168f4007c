#include "foundation/work_queue.h"

#include <algorithm>
#include <mutex>

namespace molt {

WorkQueue::WorkQueue(int32_t bound, int32_t workers)
    : bound_(std::max(bound, 0)), slots_(bound_) {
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
    std::lock_guard<std::mutex> hold(mu_);
    items_.push_back(task);
  }
  available_.Release();
}

bool WorkQueue::MarkIdle() {
  if (active_ > 0 || !items_.empty()) return false;
  ++idle_periods_;
  return idle_waiters_ > 0;
}

void WorkQueue::WaitIdle() {
  std::unique_lock<std::mutex> lock(mu_);
  if (active_ == 0 && items_.empty()) return;
  const uint64_t period = idle_periods_;
  ++idle_waiters_;
  idle_.wait(lock, [&] { return idle_periods_ != period; });
  --idle_waiters_;
}

void WorkQueue::WorkerLoop(int32_t thread_index) {
  for (;;) {
    available_.Acquire();
    QueueTask* task = nullptr;
    bool took = false;
    bool wake = false;
    {
      std::lock_guard<std::mutex> hold(mu_);
      if (!items_.empty()) {
        took = true;
        task = items_.front();
        items_.pop_front();
        if (task) {
          ++active_;
        } else {
          // Taking the last entry, a null one, can leave the queue idle with no task
          // finishing: the callers waiting for that must hear of it here.
          wake = MarkIdle();
        }
      }
    }
    if (wake) idle_.notify_all();
    // Every entry that leaves the queue frees a slot, a null one too; otherwise each null
    // pushed into a bounded queue would shrink its bound for good.
    if (took && bound_ > 0) slots_.Release();
    if (!task) return;  // a null task, or the queue is closing and empty
    task->Run(thread_index);
    if (!task->KeepAfterRun()) delete task;
    {
      std::lock_guard<std::mutex> hold(mu_);
      --active_;
      wake = MarkIdle();
    }
    if (wake) idle_.notify_all();
  }
}

}  // namespace molt
