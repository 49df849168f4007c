// The thread pool and its parallel-for. Data-parallel loops (tracking many trackers,
// bundle-adjustment blocks, image filters, mesh and view computations) are written as a
// ParallelTask, one subclass per loop body, and run with ParallelFor: the items are cut into
// chunks that the pool's workers claim in increasing order. The calling thread is one of the
// workers while its loop runs (the last index), as the master thread is in other parallel
// runtimes: a pool of W workers has W - 1 threads of its own, and W threads run every loop
// instead of W working beside a caller that only waits. A claim is one atomic add on a
// counter of the loop, so chunks of a single item cost little more than the item itself.
//
// The pool serves one loop at a time. A ParallelFor that finds the pool busy (called from
// inside another loop's body, or from a second thread while a loop runs) runs its loop inline
// on the calling thread instead of waiting, so nesting can never deadlock. Loops also run
// inline when there is no pool or when the whole range is smaller than the chunk asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "foundation/cpu_features.h"
#include "foundation/spin_semaphore.h"

namespace molt {

// One loop body. The members carry the loop's inputs and outputs; the object lives on the
// caller's stack for the duration of the ParallelFor.
class ParallelTask {
 public:
  virtual ~ParallelTask() = default;
  // Processes the items start .. start + count - 1. `thread_index` (0 .. worker count - 1)
  // picks per-thread scratch space sized by the worker count; a body is never run twice at
  // the same time with the same index for the same loop.
  virtual void Run(int32_t start, int32_t count, int32_t thread_index) = 0;
};

class ThreadPool {
 public:
  // Makes min(`requested_workers`, `processors`) workers: that many less one threads, and the
  // caller of each loop. None when that is 0 or less, and every loop then runs inline (as it
  // does with one worker, the caller alone).
  explicit ThreadPool(int32_t requested_workers, int32_t processors = LogicalProcessorCount());
  // Stops and joins the workers. Only tests and tools end a pool; no loop may be running.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The number of workers, the caller of a loop included: thread indexes are 0 .. this - 1.
  int32_t WorkerCount() const { return worker_count_; }

  // True while a loop is running on the workers. Only a hint for callers that choose their
  // chunking by it: ParallelFor itself decides atomically.
  bool Busy() const { return gate_.load(std::memory_order_relaxed); }

  // Runs `task` over the items start .. start + nquant - 1 and returns when all are done.
  // `chunk` is the number of items per hand-out; 0 (or less) means ceil(nquant / workers).
  // The caller runs chunks too, with the index WorkerCount() - 1. An inline run is one Run
  // call with thread index 0, or, nested in a body running on one of this pool's workers (the
  // caller of its loop included), with that worker's index (which no other body of the outer
  // loop can be using meanwhile).
  void ParallelFor(ParallelTask& task, int32_t start, int32_t nquant, int32_t chunk = 0);

 private:
  void WorkerLoop(int32_t thread_index);
  void RunInline(ParallelTask& task, int32_t start, int32_t nquant) const;
  // Runs chunks of the published loop until none is left.
  void RunClaims(int32_t thread_index);
  // The caller's chunks of the published loop, as the last worker. A body that throws here
  // ends the program, as it does on the pool's own threads: unwinding would leave the other
  // workers running a loop whose task is gone.
  void RunAsCaller() noexcept;
  // Waits until every worker released for the loop has left it.
  void WaitForWorkers();

  int32_t worker_count_ = 0;

  // Held (true) while a loop is published; a caller that cannot take it runs inline.
  std::atomic<bool> gate_{false};

  // The published loop. The caller writes these fields before it releases the workers and
  // again only after every worker it released has left the loop, so the workers read them
  // without a lock.
  ParallelTask* task_ = nullptr;
  int64_t end_ = 0;
  int64_t chunk_ = 0;

  // The next item to hand out. A chunk is claimed with one fetch-and-add: chunks still go out
  // in increasing order, and a claim past the end means the loop has nothing left. On a line
  // of its own, since every claim of every worker writes it.
  alignas(64) std::atomic<int64_t> next_{0};
  // Worker threads released for the loop that have not yet left it, less the wake-ups the
  // caller took back. Whoever brings it to 0 ends the loop; a thread that does tells the
  // caller.
  alignas(64) std::atomic<int32_t> pending_{0};

  alignas(64) SpinSemaphore work_;  // one release per worker thread to wake for a loop
  alignas(64) SpinSemaphore done_;  // released by the last worker to leave a loop
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

// The process-wide pool, made once at start-up and kept until the process ends.
// Starts the pool with min(`requested_workers`, processor count) workers, or makes none when
// that is 0 or less. Start-up calls it once, before any loop runs.
void StartThreadPool(int32_t requested_workers);
// Makes `pool` the process-wide pool (null: none) and returns the one it replaces. For tests
// and tools that bring their own pool; no loop may be running on either.
ThreadPool* SetThreadPool(ThreadPool* pool);
// The process-wide pool's worker count; 0 when there is no pool.
int32_t PoolWorkerCount();
// ParallelFor on the process-wide pool (inline when there is none).
void ParallelFor(ParallelTask& task, int32_t start, int32_t nquant, int32_t chunk = 0);

}  // namespace molt
