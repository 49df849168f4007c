// Reads and recorded writes of the scene store on a scene of 16 kinds with 1000 trackers,
// each with a list of 1000 per-frame keys.
#include <benchmark/benchmark.h>

#include "scene/scene_store.h"

namespace molt {
namespace {

// Element of each tracker's per-frame list; every list call passes sizeof(Key) as the element
// size.
struct Key {
  int32_t frame;
  float x, y;
};

constexpr int kTrackers = 1000;
constexpr int kFrames = 1000;

// Built with undo suppressed so that the million setup writes leave no undo records; each tracker
// gets an int at field 1's neighbour, field 0, and a key list at field 1 filled for frames 0 to
// 999.
SceneStore* MakeScene() {
  auto* store = new SceneStore;
  store->SuppressUndo();
  for (int kind = 0; kind < 16; ++kind) store->NewNodeTab(kind);
  const Key none{-1, 0, 0};
  for (int t = 0; t < kTrackers; ++t) {
    store->NewNodeTab(TRACKER, t);
    store->Set(DT_INT, &t, 4, TRACKER, t, 0);
    store->NewList(DT_TRACKERKEY, &none, sizeof(Key), TRACKER, t, 1);
    for (int f = 0; f < kFrames; ++f) {
      const Key key{f, float(t), float(f)};
      store->Set(DT_TRACKERKEY, &key, sizeof(Key), TRACKER, t, 1, f);
    }
  }
  store->EndUndoSuppress();
  return store;
}

SceneStore& Scene() {
  // Built on first use and never freed, so every benchmark below reads the same scene.
  static SceneStore* scene = MakeScene();
  return *scene;
}

void BM_GetInt(benchmark::State& state) {
  SceneStore& store = Scene();
  int t = 0, v = 0;
  for (auto _ : state) {
    store.Get(DT_INT, &v, 4, TRACKER, t, 0);
    benchmark::DoNotOptimize(v);
    t = (t + 1) % kTrackers;
  }
}
BENCHMARK(BM_GetInt);

void BM_GetListElement(benchmark::State& state) {
  SceneStore& store = Scene();
  int i = 0;
  Key key;
  for (auto _ : state) {
    // Both indices are i % 1000, so each read takes frame k of tracker k; for example, i = 1003
    // reads tracker 3, frame 3.
    store.Get(DT_TRACKERKEY, &key, sizeof(Key), TRACKER, i % kTrackers, 1, i % kFrames);
    benchmark::DoNotOptimize(key);
    i += 7;
  }
}
BENCHMARK(BM_GetListElement);

void BM_ElemPtr(benchmark::State& state) {
  SceneStore& store = Scene();
  int i = 0;
  for (auto _ : state) {
    // Only the address of element 0 is asked for, so this times the lookup without the copy that
    // Get makes.
    void* p = store.ElemPtr(DT_TRACKERKEY, sizeof(Key), TRACKER, i % kTrackers, 1, 0);
    benchmark::DoNotOptimize(p);
    i += 7;
  }
}
BENCHMARK(BM_ElemPtr);

void BM_DatumPtr(benchmark::State& state) {
  SceneStore& store = Scene();
  int t = 0;
  for (auto _ : state) {
    void* p = store.DatumPtr(DT_INT, 4, TRACKER, t, 0);
    benchmark::DoNotOptimize(p);
    t = (t + 1) % kTrackers;
  }
}
BENCHMARK(BM_DatumPtr);

// A tracking pass: each frame reopens the unit "Run Trackers", writes one key per tracker
// and accepts again (which also trims).
void BM_TrackingPassFrame(benchmark::State& state) {
  // A fresh store of 100 trackers, kept apart from the shared scene so that its writes don't
  // change the other benchmarks' data.
  SceneStore store;
  store.SuppressUndo();
  store.NewNodeTab(TRACKER);
  const Key none{-1, 0, 0};
  for (int t = 0; t < 100; ++t) {
    store.NewNodeTab(TRACKER, t);
    store.NewList(DT_TRACKERKEY, &none, sizeof(Key), TRACKER, t, 1);
  }
  store.EndUndoSuppress();
  int frame = 0;
  for (auto _ : state) {
    store.UndoContinue("Run Trackers");
    for (int t = 0; t < 100; ++t) {
      const Key key{frame, 1, 2};
      // The frame index grows with each iteration, so a run writes frames 0 to 2999 in turn.
      store.Set(DT_TRACKERKEY, &key, sizeof(Key), TRACKER, t, 1, frame);
    }
    store.UndoAccept("Run Trackers");
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
// A fixed count, so every run writes the same frames.
BENCHMARK(BM_TrackingPassFrame)->Iterations(3000);

}  // namespace
}  // namespace molt
