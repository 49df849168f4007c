// Frames per second delivered to a consumer walking a 4K 16-bit sequence (3840 x 2160, 16-bit
// RGB: 49.8 MB a frame) through a shot's runtime and fetcher, against the rate of the fake
// reader itself, which takes a fixed 10 ms per frame and reads one frame at a time: its own
// rate, 100 frames per second, is the limit. The consumer spends 8 ms on each frame (as a
// tracking pass would), so without read-ahead every frame costs read + work; with the
// sequential read-ahead window the reads overlap the work.
//
// Counters: fps, ratio (fps / the reader's rate: goal >= 0.9 with read-ahead), peak_mb (the
// frame caches' high-water mark) and budget_mb (it never goes above). The budget holds 130 of
// the 150 frames. The reader leaves its samples untouched, so the process keeps little memory
// resident although the caches account the whole frames.
//   Run: bench/frame_fetch_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/runtime/playback_prefetch.h"
#include "imaging/shot_runtime.h"
#include "imaging/test_support/synthetic_footage_reader.h"
#include "scene/datum_types.h"
#include "scene/pref_builder.h"
#include "scene/pref_globals.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kW = 3840, kH = 2160, kFrames = 150;
constexpr auto kReadCost = std::chrono::milliseconds(10);
constexpr auto kWorkCost = std::chrono::milliseconds(8);
constexpr int64_t kFrameBytes = int64_t{kW} * kH * 3 * 2;

class FixedCostReader : public SyntheticFootageReader {
 public:
  FixedCostReader() : SyntheticFootageReader(kW, kH, kFrames, false) {}
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    const auto until = Clock::now() + kReadCost;
    auto* image = new Generic48(kW, kH, nullptr);
    const uint16_t row[4] = {uint16_t(index), uint16_t(index), uint16_t(index), 0};
    image->SetRowRGBA64(0, 0, 1, row);
    std::this_thread::sleep_until(until);
    return image;
  }
};

Reader* OpenFixedCost(StringBuf&) { return new FixedCostReader; }

void WalkSequence(benchmark::State& state) {
  const bool read_ahead = state.range(0) != 0;
  BuildPreferenceDefaults();  // the factory defaults: one read at a time, no pool
  SetReaderFactory(&OpenFixedCost);
  ApplyFrameCacheBudget(130 * kFrameBytes);
  SceneStore scene;
  scene.SuppressUndo();
  for (int kind = 0; kind < 16; ++kind) scene.NewNodeTab(kind);
  scene.NewNodeTab(SHOT, 0);
  SetStoreId(scene, 1, SHOT, 0, kShotUidAttr);
  SetStoreText(scene, "/bench/4k.0001.seq", SHOT, 0, SHOT_NAME);
  SetStoreInt(scene, 0, SHOT, 0, SHOT_START);
  SetStoreInt(scene, kFrames - 1, SHOT, 0, SHOT_END);
  SetStoreInt(scene, 1, SHOT, 0, SHOT_16BITSRC);
  double fps = 0;
  for (auto _ : state) {
    ShotRuntimeTable table;
    table.Rebuild(scene);
    ShotRuntime* runtime = table.At(0);
    {
      std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
      ResetFrameCacheBytesPeak();
    }
    const auto start = Clock::now();
    std::unique_ptr<SequentialPrefetch> ahead;
    if (read_ahead) ahead = std::make_unique<SequentialPrefetch>(table, 0, 0, kFrames - 1);
    for (int32_t n = 0; n < kFrames; ++n) {
      ImgBuffer* image = runtime->FetchFrame(n, 0);
      uint16_t px[4];
      image->GetRowRGBA64(0, 0, 1, px);
      benchmark::DoNotOptimize(px[0]);
      image->Release();
      std::this_thread::sleep_for(kWorkCost);
      if (ahead) ahead->FrameDone(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fps = kFrames / seconds;
    state.SetIterationTime(seconds);
  }
  const double limit = 1.0 / std::chrono::duration<double>(kReadCost).count();
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  state.counters["fps"] = fps;
  state.counters["ratio"] = fps / limit;
  state.counters["peak_mb"] = static_cast<double>(FrameCacheBytesPeak()) / (1 << 20);
  state.counters["budget_mb"] = static_cast<double>(FrameCacheBudget()) / (1 << 20);
  SetReaderFactory(nullptr);
  DestroyPrefStore();
}
BENCHMARK(WalkSequence)
    ->ArgName("read_ahead")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
