// ParallelFor against OpenMP's "parallel for" (libgomp) on the same loop bodies: the cost of
// handing out a small loop (dispatch overhead), the throughput on a large loop of heavy bodies
// and the cost of claiming chunks of one item (against schedule(dynamic, 1)). Goals: chunks of
// one at most 1.2 times OpenMP's time, heavy loops at least 95 % of its throughput.
//
// The argument is the number of running threads, the same on both sides: a pool of T workers
// (T - 1 threads of its own and the caller, which works as the last one) against OpenMP's T
// threads (its master included); 4 and the machine's processor count. Run the pool and OpenMP
// benchmarks in separate processes (--benchmark_filter=Pool / =Omp) and interleave them
// (bench/interleave.py): OpenMP's idle threads keep spinning for a while after each region and
// would steal processor time from the pool's workers. The work queue's benchmarks are in
// work_queue_bench.cc.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/cpu_features.h"
#include "foundation/thread_pool.h"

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

}  // namespace
}  // namespace molt
