// Per-frame tracker records: 10,000 trackers x 1,000 frames read and written through the
// tracker accessors (HistAt with the status and offset rules, SetHistAt through the store's
// recorded writes) against a plain array of the same 16-byte records, the limit.
//
// Every tracker is enabled from frame 0 and has an offset-active track with one off key, as
// a tracker usually has; the reads are made tracker by tracker (views, solvers) and frame by
// frame (a tracking pass); the writes rewrite one frame of every tracker (a tracking pass).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/store_values.h"
#include "scene/unique_id.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_frames.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

constexpr int kTrackers = 10000;
constexpr int kFrames = 1000;

struct Fixture {
  SceneStore scene;
  int32_t active = 0;
  int32_t taffy = 0;
  std::unique_ptr<TrkAxs> trk;
  std::vector<TrackerHist> plain;  // tracker-major, as a tracker's records lie in its list

  Fixture() {
    scene.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene.NewNodeTab(kind);
    scene.NewNodeTab(OBJECT, 0);
    NewStoreList(scene, DT_INT, int32_t{-1}, OBJECT, 0, 8);
    trk = std::make_unique<TrkAxs>(&scene, &active, &taffy);
    const int32_t first = trk->NewTracker(0);
    trk->SetEnableKey(first, 0, 1);
    trk->SetOffsetActiveKey(first, 0, 0);
    for (int f = 0; f < kFrames; ++f)
      trk->SetHistAt(first, f, 7, Point{f * 1e-3, -f * 1e-3}, 0.5, 1);
    // Copies of the first tracker with ids of their own.
    for (int t = 1; t < kTrackers; ++t) {
      scene.PutNode(scene.NodeAt(TRACKER, first)->Clone(), TRACKER, t);
      SetStoreId(scene, NewUniqueId(), TRACKER, t, TRACKER_RUID);
    }
    trk->RebuildCache();
    scene.EndUndoSuppress();
    plain.resize(static_cast<size_t>(kTrackers) * kFrames);
    for (int t = 0; t < kTrackers; ++t)
      for (int f = 0; f < kFrames; ++f) plain[size_t(t) * kFrames + f] = trk->StoredHistAt(t, f);
  }
};

Fixture& Data() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void Report(benchmark::State& state, int64_t records) {
  state.SetItemsProcessed(state.iterations() * records);
}

struct Sums {
  double sum = 0;
  int32_t flags = 0;
};

// Reads every record, tracker by tracker or frame by frame, through read(t, f, &pos, &merit)
// returning the status. The sums live in locals whose address never escapes, so that they stay
// in registers across the readers' calls, and only the result is kept.
template <typename Read>
Sums ReadAll(bool tracker_major, Read read) {
  double sum = 0;
  int32_t flags = 0;
  auto one = [&](int t, int f) {
    Point p;
    double merit;
    flags |= read(t, f, &p, &merit);
    sum += p.x + merit;
  };
  if (tracker_major) {
    for (int t = 0; t < kTrackers; ++t)
      for (int f = 0; f < kFrames; ++f) one(t, f);
  } else {
    for (int f = 0; f < kFrames; ++f)
      for (int t = 0; t < kTrackers; ++t) one(t, f);
  }
  return Sums{sum, flags};
}

// HistAt per call, as any code may make it.
void BM_HistAt(benchmark::State& state) {
  TrkAxs& trk = *Data().trk;
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadAll(state.range(0), [&](int t, int f, Point* p, double* m) {
      return trk.HistAt(t, f, p, m, 0);
    }));
  Report(state, int64_t{kTrackers} * kFrames);
}
BENCHMARK(BM_HistAt)->Arg(1)->Arg(0)->ArgName("tracker_major")->Unit(benchmark::kMillisecond);

// One TrackerFrames view per tracker, as loops over frames make them; the views are built
// inside the timed loop.
void BM_TrackerFrames(benchmark::State& state) {
  TrkAxs& trk = *Data().trk;
  for (auto _ : state) {
    std::vector<TrackerFrames> views;
    views.reserve(kTrackers);
    for (int t = 0; t < kTrackers; ++t) views.emplace_back(trk, t);
    benchmark::DoNotOptimize(ReadAll(state.range(0), [&](int t, int f, Point* p, double* m) {
      return views[t].HistAt(f, p, m, 0);
    }));
  }
  Report(state, int64_t{kTrackers} * kFrames);
}
BENCHMARK(BM_TrackerFrames)->Arg(1)->Arg(0)->ArgName("tracker_major")->Unit(benchmark::kMillisecond);

// The same records in a plain array, tracker-major as a tracker's records lie in its list.
void BM_PlainArray(benchmark::State& state) {
  const std::vector<TrackerHist>& plain = Data().plain;
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadAll(state.range(0), [&](int t, int f, Point* p, double* m) {
      const TrackerHist& h = plain[size_t(t) * kFrames + f];
      *p = Point{h.u, h.v};
      *m = h.merit;
      return h.flags;
    }));
  Report(state, int64_t{kTrackers} * kFrames);
}
BENCHMARK(BM_PlainArray)->Arg(1)->Arg(0)->ArgName("tracker_major")->Unit(benchmark::kMillisecond);

// One frame of every tracker rewritten, as a tracking pass does; `hold` keeps the undo
// records in an open hold (then cancelled), as a pass inside its undo unit does.
void WriteFrames(benchmark::State& state, bool hold) {
  Fixture& d = Data();
  int f = 0;
  for (auto _ : state) {
    if (hold)
      d.scene.UndoBegin();
    else
      d.scene.SuppressUndo();
    for (int t = 0; t < kTrackers; ++t) d.trk->SetHistAt(t, f, 7, Point{0.25, 0.5}, 0.75, 0);
    if (hold) {
      state.PauseTiming();
      d.scene.UndoCancel();
      state.ResumeTiming();
    } else {
      d.scene.EndUndoSuppress();
    }
    f = (f + 1) % kFrames;
  }
  Report(state, kTrackers);
}

void BM_SetHistAt_NoUndo(benchmark::State& state) { WriteFrames(state, false); }
BENCHMARK(BM_SetHistAt_NoUndo)->Unit(benchmark::kMicrosecond);

void BM_SetHistAt_InHold(benchmark::State& state) { WriteFrames(state, true); }
BENCHMARK(BM_SetHistAt_InHold)->Unit(benchmark::kMicrosecond);

void BM_PlainArray_Write(benchmark::State& state) {
  std::vector<TrackerHist>& plain = Data().plain;
  int f = 0;
  for (auto _ : state) {
    for (int t = 0; t < kTrackers; ++t)
      plain[size_t(t) * kFrames + f] = TrackerHist{7, 0.25f, 0.5f, 0.75f};
    benchmark::ClobberMemory();
    f = (f + 1) % kFrames;
  }
  Report(state, kTrackers);
}
BENCHMARK(BM_PlainArray_Write)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace molt
