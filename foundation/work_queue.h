// WorkQueue: a first-in, first-out queue of independent jobs (neural-network inference,
// view-shift and distortion-map output, the reader servers' decoding) served by its own
// worker threads. Jobs are QueueTask objects created with new; the queue deletes each one
// after running it unless the task says it is kept. A bounded queue makes the pusher wait while
// `bound` tasks are queued and untaken, which keeps a fast producer from running ahead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/spin_lock.h"
#include "foundation/spin_semaphore.h"

namespace molt {

class QueueTask {
 public:
  virtual ~QueueTask() = default;
  // `thread_index` is 0 .. worker count - 1, for per-worker scratch space.
  virtual void Run(int32_t thread_index) = 0;
  // Asked after Run: true leaves the task to its creator instead of deleting it. The creator
  // takes it back only once the queue has drained (WaitIdle).
  virtual bool KeepAfterRun() const { return false; }
};

class WorkQueue {
 public:
  // `bound` 0 makes an unbounded queue. A queue always has at least one worker, so that what
  // is pushed gets run.
  WorkQueue(int32_t bound, int32_t workers);
  // Lets the workers take and run every task still queued, then stops and joins them. Tasks
  // left behind because null tasks had stopped every worker are deleted unrun (unless kept).
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  int32_t WorkerCount() const { return static_cast<int32_t>(workers_.size()); }

  // Appends `task`; a null task stops the worker that takes it. With a bound, first waits
  // while the queue holds `bound` untaken tasks.
  void Push(QueueTask* task);
  // Returns at the first moment after the call at which no task is queued or running.
  void WaitIdle();

 private:
  friend class WorkQueueTestPeer;

  void WorkerLoop(int32_t thread_index);
  // Takes the next entry; `finished` also accounts a task this worker ran before, in the same
  // lock round. Sets `took` when there was an entry (a null one too).
  QueueTask* Take(bool finished, bool* took);
  // Accounts a task this worker ran when it found no next one.
  void Finish();
  // Lock held. When nothing is queued or running, starts a new idle period and returns true
  // when WaitIdle callers are to be woken.
  bool MarkIdle();
  void WakeIdleWaiters();

  const int32_t bound_;
  // Guards the fields up to idle_waiters_: a few instructions per task, so a spin lock (a
  // sleeping lock made every hand-over a system call once several workers contended for it).
  alignas(64) SpinLock lock_;
  std::deque<QueueTask*> items_;  // oldest first; null entries stop a worker
  int32_t active_ = 0;            // tasks taken and still running
  int32_t idle_waiters_ = 0;
  // Counts the moments the queue fell idle (changed under lock_). A WaitIdle caller waits for
  // the count to move past the value it saw, so it returns at the first idle moment after it
  // came, even when the queue is busy again by the time it wakes, and no caller can take
  // another's wake-up.
  std::atomic<uint64_t> idle_periods_{0};
  std::mutex idle_mu_;  // only for sleeping on idle_
  std::condition_variable idle_;

  // A worker polls a short while for the next task before it sleeps (one at a time; it wakes
  // another when more tasks wait), and so does a pusher that finds a bounded queue full: a
  // stream of short tasks then goes from pusher to workers without a system call per task.
  // An idle queue costs no processor time once the spin runs out.
  alignas(64) SpinSemaphore available_;  // one release per pushed task; more when closing
  alignas(64) SpinSemaphore slots_;      // bounded queues: free places for untaken tasks
  std::atomic<int32_t> blocked_pushers_{0};
  std::atomic<bool> closing_{false};
  std::vector<std::thread> workers_;
};

}  // namespace molt
