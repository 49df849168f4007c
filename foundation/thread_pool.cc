#include "foundation/thread_pool.h"

#include <algorithm>
#include <chrono>

#include "foundation/check.h"
#include "foundation/spin_lock.h"

namespace molt {
namespace {

// How long an idle worker keeps polling for the next loop before it sleeps, and how long a
// caller polls for its loop's end before it sleeps until the last worker leaves. Loops often come in quick succession (one per frame, per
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
    : work_(0, kWorkerSpinMicroseconds), done_(0, 0) {
  worker_count_ = std::max(std::min(requested_workers, processors), 0);
  if (worker_count_ <= 1) return;
  // The caller of each loop is the last worker.
  workers_.reserve(worker_count_ - 1);
  for (int32_t i = 0; i < worker_count_ - 1; ++i) {
    workers_.emplace_back(&ThreadPool::WorkerLoop, this, i);
  }
}

ThreadPool::~ThreadPool() {
  stopping_.store(true);
  work_.Release(static_cast<int32_t>(workers_.size()));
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
  if (workers <= 1 || nquant < size || gate_.exchange(true, std::memory_order_acquire)) {
    RunInline(task, start, nquant);
    return;
  }
  if (size == 0) size = (workers + nquant - 1) / workers;
  task_ = &task;
  end_ = static_cast<int64_t>(start) + nquant;
  chunk_ = size;
  next_.store(start, std::memory_order_relaxed);
  // Wake no more threads than there are chunks beside the caller's first. The release
  // publishes the fields above to every thread that takes one of these wake-ups.
  const int32_t wake = static_cast<int32_t>(std::min(workers, (nquant + size - 1) / size) - 1);
  pending_.store(wake, std::memory_order_relaxed);
  work_.Release(wake);
  RunAsCaller();
  if (wake > 0) WaitForWorkers();
  gate_.store(false, std::memory_order_release);
}

void ThreadPool::RunAsCaller() noexcept {
  // A loop nested in a body that runs here runs inline with the caller's index, as on the
  // pool's own threads; whatever this thread was before (another pool's worker) comes back.
  const ThreadPool* const outer_pool = current_pool;
  const int32_t outer_index = current_index;
  current_pool = this;
  current_index = WorkerCount() - 1;
  RunClaims(current_index);
  current_pool = outer_pool;
  current_index = outer_index;
}

void ThreadPool::WaitForWorkers() {
  // Every chunk is handed out: a wake-up that no thread has taken yet would only bring a
  // thread to an empty loop (typically one still asleep), so the caller takes such wake-ups
  // back instead of waiting for them.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::microseconds(kCallerSpinMicroseconds);
  for (uint32_t spins = 1;; ++spins) {
    if (done_.TryAcquire()) return;
    while (work_.TryAcquire()) {
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) return;
    }
    if (spins % 64 == 0 && Clock::now() >= deadline) break;
    CpuRelax();
  }
  // The workers still in the loop finish it; the last one to leave releases done_.
  done_.Acquire();
}

void ThreadPool::RunClaims(int32_t thread_index) {
  ParallelTask* const task = task_;
  const int64_t end = end_, chunk = chunk_;
  for (;;) {
    const int64_t start = next_.fetch_add(chunk, std::memory_order_relaxed);
    if (start >= end) return;
    task->Run(static_cast<int32_t>(start), static_cast<int32_t>(std::min(chunk, end - start)),
              thread_index);
  }
}

void ThreadPool::WorkerLoop(int32_t thread_index) {
  MarkThreadWithoutDialogs();  // a std::thread: no Win32 call, so no box
  current_pool = this;
  current_index = thread_index;
  for (;;) {
    work_.Acquire();
    if (stopping_.load()) return;
    RunClaims(thread_index);
    // Leaving makes this worker's items visible to the caller; after the last one leaves,
    // the caller may publish the next loop over the fields just read.
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.Release();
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
