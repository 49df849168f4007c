// WorkQueue against oneTBB: its concurrent_bounded_queue served by the same number of plain
// threads (the same design), and its task_group in an arena of as many worker threads plus
// the producer's slot (the producer helps run tasks while it waits, as it does not in ours).
// One producer pushes a batch of tasks (each made with new and deleted after its run,
// on both sides) and waits until every one has run. Trivial tasks measure the hand-over, tasks
// of about 10 microseconds how the work spreads over the workers, and a queue bounded to 16
// tasks the producer's blocking push while the queue is full. The argument is the worker
// count (1, 4 and the processor count); the producer runs beside them on both sides. Goal: at
// least 80 % of the peer's throughput at 8 workers. The peer is linked into this benchmark
// only, never into the program. Interleave runs of the two sides (bench/interleave.py).
#include <benchmark/benchmark.h>
#include <tbb/concurrent_queue.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "foundation/cpu_features.h"
#include "foundation/work_queue.h"

namespace molt {
namespace {

constexpr int kTrivialBatch = 10000;
constexpr int kHeavyBatch = 2000;
constexpr int kBound = 16;

class CountTask : public QueueTask {
 public:
  explicit CountTask(std::atomic<int64_t>* counter) : counter_(counter) {}
  void Run(int32_t thread_index) override { counter_->fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<int64_t>* counter_;
};

// About 10 microseconds of arithmetic.
class HeavyTask : public QueueTask {
 public:
  explicit HeavyTask(float* out) : out_(out) {}
  void Run(int32_t thread_index) override {
    float x = 0;
    for (int32_t i = 0; i < 100; ++i) {
      float y = static_cast<float>(i) * 1e-6f;
      for (int k = 0; k < 16; ++k) y = y * y * 0.5f + std::sqrt(y + 1.0f) * 0.25f;
      x += y;
    }
    *out_ = x;
  }

 private:
  float* out_;
};

// The peer: a oneTBB queue of task pointers and `workers` threads that pop, run and delete;
// a null task stops a thread. Wait returns once `count` more tasks have run.
class TbbQueue {
 public:
  TbbQueue(int32_t bound, int32_t workers) {
    if (bound > 0) queue_.set_capacity(bound);
    for (int32_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { Serve(i); });
  }
  ~TbbQueue() {
    for (size_t i = 0; i < threads_.size(); ++i) queue_.push(nullptr);
    for (std::thread& t : threads_) t.join();
  }
  // Announces a batch of `count` tasks, before they are pushed.
  void Expect(int64_t count) { target_.fetch_add(count, std::memory_order_release); }
  void Push(QueueTask* task) { queue_.push(task); }
  // Returns once every task announced has run.
  void Wait() {
    const int64_t target = target_.load(std::memory_order_relaxed);
    for (int64_t seen = done_.load(); seen < target; seen = done_.load()) done_.wait(seen);
  }

 private:
  void Serve(int32_t index) {
    for (;;) {
      QueueTask* task = nullptr;
      queue_.pop(task);
      if (!task) return;
      task->Run(index);
      delete task;
      // Only the task that completes a batch wakes the producer.
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 ==
          target_.load(std::memory_order_acquire)) {
        done_.notify_all();
      }
    }
  }

  tbb::concurrent_bounded_queue<QueueTask*> queue_;
  std::vector<std::thread> threads_;
  std::atomic<int64_t> done_{0};
  std::atomic<int64_t> target_{0};
};

void WorkerCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(4);
  if (LogicalProcessorCount() != 4) b->Arg(LogicalProcessorCount());
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_QueueTrivial(benchmark::State& state) {
  WorkQueue queue(0, static_cast<int32_t>(state.range(0)));
  std::atomic<int64_t> counter{0};
  for (auto _ : state) {
    for (int i = 0; i < kTrivialBatch; ++i) queue.Push(new CountTask(&counter));
    queue.WaitIdle();
  }
  state.SetItemsProcessed(state.iterations() * kTrivialBatch);
}
void BM_TbbTrivial(benchmark::State& state) {
  TbbQueue queue(0, static_cast<int32_t>(state.range(0)));
  std::atomic<int64_t> counter{0};
  for (auto _ : state) {
    queue.Expect(kTrivialBatch);
    for (int i = 0; i < kTrivialBatch; ++i) queue.Push(new CountTask(&counter));
    queue.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kTrivialBatch);
}
BENCHMARK(BM_QueueTrivial)->Apply(WorkerCounts);
BENCHMARK(BM_TbbTrivial)->Apply(WorkerCounts);

// The task_group peer: `workers` worker threads, and the producer in the arena's reserved slot.
template <class Make>
void TbbGroupBatch(benchmark::State& state, int batch, Make make) {
  const int workers = static_cast<int>(state.range(0));
  tbb::task_arena arena(workers + 1, 1);
  arena.execute([&] {
    tbb::task_group group;
    for (auto _ : state) {
      for (int i = 0; i < batch; ++i) {
        group.run([task = make(i)] {
          task->Run(0);
          delete task;
        });
      }
      group.wait();
    }
  });
  state.SetItemsProcessed(state.iterations() * batch);
}
void BM_TbbGroupTrivial(benchmark::State& state) {
  std::atomic<int64_t> counter{0};
  TbbGroupBatch(state, kTrivialBatch, [&](int) { return new CountTask(&counter); });
}
BENCHMARK(BM_TbbGroupTrivial)->Apply(WorkerCounts);

void BM_QueueHeavy(benchmark::State& state) {
  WorkQueue queue(0, static_cast<int32_t>(state.range(0)));
  std::vector<float> out(kHeavyBatch);
  for (auto _ : state) {
    for (int i = 0; i < kHeavyBatch; ++i) queue.Push(new HeavyTask(&out[i]));
    queue.WaitIdle();
  }
  state.SetItemsProcessed(state.iterations() * kHeavyBatch);
}
void BM_TbbHeavy(benchmark::State& state) {
  TbbQueue queue(0, static_cast<int32_t>(state.range(0)));
  std::vector<float> out(kHeavyBatch);
  for (auto _ : state) {
    queue.Expect(kHeavyBatch);
    for (int i = 0; i < kHeavyBatch; ++i) queue.Push(new HeavyTask(&out[i]));
    queue.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kHeavyBatch);
}
BENCHMARK(BM_QueueHeavy)->Apply(WorkerCounts);
BENCHMARK(BM_TbbHeavy)->Apply(WorkerCounts);

void BM_TbbGroupHeavy(benchmark::State& state) {
  std::vector<float> out(kHeavyBatch);
  TbbGroupBatch(state, kHeavyBatch, [&](int i) { return new HeavyTask(&out[i]); });
}
BENCHMARK(BM_TbbGroupHeavy)->Apply(WorkerCounts);

// A queue bounded to kBound tasks: the producer is ahead of the workers and blocks in most
// pushes until a worker takes a task.
void BM_QueueBoundedTrivial(benchmark::State& state) {
  WorkQueue queue(kBound, static_cast<int32_t>(state.range(0)));
  std::atomic<int64_t> counter{0};
  for (auto _ : state) {
    for (int i = 0; i < kTrivialBatch; ++i) queue.Push(new CountTask(&counter));
    queue.WaitIdle();
  }
  state.SetItemsProcessed(state.iterations() * kTrivialBatch);
}
void BM_TbbBoundedTrivial(benchmark::State& state) {
  TbbQueue queue(kBound, static_cast<int32_t>(state.range(0)));
  std::atomic<int64_t> counter{0};
  for (auto _ : state) {
    queue.Expect(kTrivialBatch);
    for (int i = 0; i < kTrivialBatch; ++i) queue.Push(new CountTask(&counter));
    queue.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kTrivialBatch);
}
BENCHMARK(BM_QueueBoundedTrivial)->Apply(WorkerCounts);
BENCHMARK(BM_TbbBoundedTrivial)->Apply(WorkerCounts);

}  // namespace
}  // namespace molt
