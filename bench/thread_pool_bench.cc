// ParallelFor against OpenMP's "parallel for" on the same loop bodies: the cost of handing out
// a small loop (dispatch overhead), the throughput on a large loop of heavy bodies and the
// cost of claiming chunks of one item; and the task throughput of a WorkQueue with one
// producer, for trivial tasks and for tasks of about 10 microseconds. Each benchmark takes the
// thread (worker) count as its argument: 4 and the machine's processor count. Run the pool and
// OpenMP benchmarks in separate processes (--benchmark_filter=Pool / =Omp): OpenMP's idle
// threads keep spinning for a while after each region and would steal processor time from the
// pool's workers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "foundation/cpu_features.h"
#include "foundation/thread_pool.h"
#include "foundation/work_queue.h"

namespace molt {
namespace {

constexpr int32_t kSmallItems = 1000;
constexpr int32_t kLargeItems = 1000000;
constexpr int32_t kFineItems = 10000;

inline void CheapBody(float* data, int32_t i) { data[i] = data[i] * 0.999f + 1.0f; }

inline float HeavyValue(int32_t i) {
  float x = static_cast<float>(i) * 1e-6f;
  for (int k = 0; k < 16; ++k) x = x * x * 0.5f + std::sqrt(x + 1.0f) * 0.25f;
  return x;
}

inline void HeavyBody(float* data, int32_t i) { data[i] = HeavyValue(i); }

template <void (*Body)(float*, int32_t)>
class BodyTask : public ParallelTask {
 public:
  explicit BodyTask(float* data) : data_(data) {}
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    for (int32_t i = start; i < start + count; ++i) Body(data_, i);
  }

 private:
  float* data_;
};

void ThreadCounts(benchmark::internal::Benchmark* b) {
  b->Arg(4);
  if (LogicalProcessorCount() != 4) b->Arg(LogicalProcessorCount());
  b->UseRealTime();
}

template <void (*Body)(float*, int32_t)>
void PoolLoop(benchmark::State& state, int32_t items, int32_t chunk = 0) {
  ThreadPool pool(static_cast<int32_t>(state.range(0)));
  std::vector<float> data(items, 1.0f);
  BodyTask<Body> task(data.data());
  for (auto _ : state) {
    pool.ParallelFor(task, 0, items, chunk);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_PoolSmallCheap(benchmark::State& state) { PoolLoop<CheapBody>(state, kSmallItems); }
void BM_PoolLargeHeavy(benchmark::State& state) { PoolLoop<HeavyBody>(state, kLargeItems); }
// One item per hand-out: the cost of claiming a chunk.
void BM_PoolChunksOfOne(benchmark::State& state) { PoolLoop<CheapBody>(state, kFineItems, 1); }
BENCHMARK(BM_PoolSmallCheap)->Apply(ThreadCounts);
BENCHMARK(BM_PoolLargeHeavy)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolChunksOfOne)->Apply(ThreadCounts);

#ifdef _OPENMP
template <void (*Body)(float*, int32_t)>
void OmpLoop(benchmark::State& state, int32_t items) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<float> data(items, 1.0f);
  float* p = data.data();
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int32_t i = 0; i < items; ++i) Body(p, i);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_OmpSmallCheap(benchmark::State& state) { OmpLoop<CheapBody>(state, kSmallItems); }
void BM_OmpLargeHeavy(benchmark::State& state) { OmpLoop<HeavyBody>(state, kLargeItems); }

void BM_OmpChunksOfOne(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<float> data(kFineItems, 1.0f);
  float* p = data.data();
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (int32_t i = 0; i < kFineItems; ++i) CheapBody(p, i);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFineItems);
}
BENCHMARK(BM_OmpSmallCheap)->Apply(ThreadCounts);
BENCHMARK(BM_OmpLargeHeavy)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmpChunksOfOne)->Apply(ThreadCounts);
#endif

class CountTask : public QueueTask {
 public:
  explicit CountTask(std::atomic<int64_t>* counter) : counter_(counter) {}
  void Run(int32_t thread_index) override { counter_->fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<int64_t>* counter_;
};

// One producer pushes a batch of small tasks and waits for the queue to drain.
void BM_QueueThroughput(benchmark::State& state) {
  constexpr int kBatch = 10000;
  WorkQueue queue(0, static_cast<int32_t>(state.range(0)));
  std::atomic<int64_t> counter{0};
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) queue.Push(new CountTask(&counter));
    queue.WaitIdle();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QueueThroughput)->Arg(1)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond);

// Tasks of about 10 microseconds each: how the queue scales with its workers.
class HeavyTask : public QueueTask {
 public:
  explicit HeavyTask(float* out) : out_(out) {}
  void Run(int32_t thread_index) override {
    float x = 0;
    for (int32_t i = 0; i < 100; ++i) x += HeavyValue(i);
    *out_ = x;
  }

 private:
  float* out_;
};

void BM_QueueHeavyTasks(benchmark::State& state) {
  constexpr int kBatch = 2000;
  WorkQueue queue(0, static_cast<int32_t>(state.range(0)));
  std::vector<float> out(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) queue.Push(new HeavyTask(&out[i]));
    queue.WaitIdle();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QueueHeavyTasks)->Arg(1)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
