// The bundle step benchmark ("BunSim") through Google Benchmark: the point part of the reduced
// matrix accumulated by private per-thread blocks (block size 0) or by block pairs of one
// shared matrix (48), with no pool (1 thread) or a pool of 8. Each iteration is one RunBunSim
// call; the counter is its best run of seven, in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "foundation/thread_pool.h"
#include "solver/bundle/bunsim.h"

namespace molt {
namespace {

void UsePool(int threads) {
  static std::map<int, std::unique_ptr<ThreadPool>> pools;
  if (threads <= 1) {
    SetThreadPool(nullptr);
    return;
  }
  auto& p = pools[threads];
  if (!p) p = std::make_unique<ThreadPool>(threads, threads);
  SetThreadPool(p.get());
}

// Args: blocks, groups (size = 3 groups), rows, block size, threads.
void BM_BunSim(benchmark::State& state) {
  UsePool(static_cast<int>(state.range(4)));
  double best = 0;
  for (auto _ : state) {
    StringBuf text;
    if (!RunBunSim(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                   static_cast<int32_t>(state.range(2)), static_cast<int32_t>(state.range(3)), &text)) {
      state.SkipWithError(text.Text());
      break;
    }
    std::sscanf(text.Text(), "%lf", &best);
  }
  state.counters["best_ms"] = best;
}
BENCHMARK(BM_BunSim)
    ->ArgsProduct({{200}, {100, 400}, {12}, {0, 48}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace molt
