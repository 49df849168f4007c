#include "foundation/thread_pool.h"

#include <algorithm>
#include <mutex>

#include "foundation/check.h"

namespace molt {
namespace {

// How long an idle worker keeps polling for the next loop before it sleeps, and how long a
// caller polls for its loop's end. Loops often come in quick succession (one per frame, per
// solver iteration); a worker that is still spinning starts on the next one at once.
constexpr int32_t kWorkerSpinMicroseconds = 200;
constexpr int32_t kCallerSpinMicroseconds = 100;

// The pool whose worker this thread is, and its index, so that a loop started from inside
// a body runs inline with the index of the worker it runs on.
thread_local const ThreadPool* current_pool = nullptr;
thread_local int32_t current_index = 0;

std::atomic<ThreadPool*> process_pool{nullptr};

}  // namespace

ThreadPool::ThreadPool(int32_t requested_workers, int32_t processors)
    : work_(0, kWorkerSpinMicroseconds), done_(0, kCallerSpinMicroseconds) {
  int32_t count = std::min(requested_workers, processors);
  if (count <= 0) return;
  workers_.reserve(count);
  for (int32_t i = 0; i < count; ++i) workers_.emplace_back(&ThreadPool::WorkerLoop, this, i);
}

ThreadPool::~ThreadPool() {
  stopping_.store(true);
  work_.Release(WorkerCount());
  for (std::thread& worker : workers_) worker.join();
}

void ThreadPool::RunInline(ParallelTask& task, int32_t start, int32_t nquant) const {
  task.Run(start, nquant, current_pool == this ? current_index : 0);
}

void ThreadPool::ParallelFor(ParallelTask& task, int32_t start, int32_t nquant, int32_t chunk) {
  if (!MOLT_CHECK(nquant >= 0)) return;
  if (nquant == 0) return;
  const int64_t workers = WorkerCount();
  int64_t size = chunk > 0 ? chunk : 0;
  // Taking the gate and finding it held is the one busy test: a loop started from a body of
  // the running loop, or beside it on another thread, runs inline and never waits for the
  // gate, which the running loop would only give back after that body returned.
  if (workers == 0 || nquant < size || gate_.exchange(true, std::memory_order_acquire)) {
    RunInline(task, start, nquant);
    return;
  }
  if (size == 0) size = (workers + nquant - 1) / workers;
  {
    std::lock_guard<SpinLock> hold(lock_);
    task_ = &task;
    next_start_ = start;
    remaining_ = nquant;
    chunk_ = size;
    outstanding_ = nquant;
  }
  // Wake no more workers than there are chunks.
  work_.Release(static_cast<int32_t>(std::min(workers, (nquant + size - 1) / size)));
  done_.Acquire();
  gate_.store(false, std::memory_order_release);
}

void ThreadPool::WorkerLoop(int32_t thread_index) {
  MarkThreadWithoutDialogs();  // a std::thread: no Win32 call, so no box
  current_pool = this;
  current_index = thread_index;
  for (;;) {
    work_.Acquire();
    if (stopping_.load()) return;
    // Claim chunks until none is left. Each claim also accounts the chunk run before it; the
    // worker that brings the outstanding count to 0 tells the caller.
    int64_t finished = 0;
    for (;;) {
      ParallelTask* task;
      int64_t start, count;
      bool finisher = false;
      {
        std::lock_guard<SpinLock> hold(lock_);
        if (finished > 0) {
          outstanding_ -= finished;
          finisher = outstanding_ == 0;
        }
        count = std::min(chunk_, remaining_);
        start = next_start_;
        next_start_ += count;
        remaining_ -= count;
        task = task_;
      }
      if (finisher) done_.Release();
      if (count == 0) break;
      task->Run(static_cast<int32_t>(start), static_cast<int32_t>(count), thread_index);
      finished = count;
    }
  }
}

void StartThreadPool(int32_t requested_workers) {
  if (std::min(requested_workers, LogicalProcessorCount()) <= 0) return;
  SetThreadPool(new ThreadPool(requested_workers));
}

ThreadPool* SetThreadPool(ThreadPool* pool) { return process_pool.exchange(pool); }

int32_t PoolWorkerCount() {
  ThreadPool* pool = process_pool.load(std::memory_order_acquire);
  return pool ? pool->WorkerCount() : 0;
}

void ParallelFor(ParallelTask& task, int32_t start, int32_t nquant, int32_t chunk) {
  ThreadPool* pool = process_pool.load(std::memory_order_acquire);
  if (pool) {
    pool->ParallelFor(task, start, nquant, chunk);
  } else if (MOLT_CHECK(nquant >= 0) && nquant > 0) {
    task.Run(start, nquant, 0);
  }
}

}  // namespace molt
