// Range blipping of 100 frames of a 1080p shot on 1 and on 8 workers: detection, areal maps
// (mode 2, block matching) and object assignment of every frame, inside a change that
// suppresses undo records, as the feature panel runs it. The footage is a fast synthetic reader
// (a textured frame with dots, moved by whole pixels from frame to frame), read into the
// shot's frame cache before the runs, so the figures are those of the blip finder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/thread_pool.h"
#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/colour_buffers.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/readers/reader.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/synthetic_footage_reader.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/pref_builder.h"
#include "scene/pref_machine.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/blips/blip_range.h"
#include "tracking/config/config_store.h"

namespace molt {
namespace {

constexpr int32_t kW = 1920, kH = 1080, kFrames = 100, kMargin = 256;

// One large textured image; frame n is its window at offset (n, n / 2).
const std::vector<uint16_t>& Base() {
  static const std::vector<uint16_t> base = [] {
    const int32_t w = kW + kMargin, h = kH + kMargin;
    std::vector<double> v(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        v[size_t(y) * w + x] = 30000 + 5000 * std::sin(x * 0.031 + 2 * std::cos(y * 0.023)) *
                                           std::cos(y * 0.041);
    std::mt19937 rng(3);
    for (int i = 0; i < 4000; ++i) {
      const double cx = rng() % (w - 20) + 10, cy = rng() % (h - 20) + 10;
      const double a = int(rng() % 18000) - 9000;
      for (int y = int(cy) - 6; y <= int(cy) + 6; ++y)
        for (int x = int(cx) - 6; x <= int(cx) + 6; ++x)
          v[size_t(y) * w + x] += a * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.5);
    }
    std::vector<uint16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = uint16_t(std::fmin(std::fmax(v[i], 0.0), 65535.0));
    return out;
  }();
  return base;
}

class MovingReader : public SyntheticFootageReader {
 public:
  MovingReader() : SyntheticFootageReader(kW, kH, kFrames) {}
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    const std::vector<uint16_t>& base = Base();
    ImgBuffer* image = NewGeneric48OrEmpty(kW, kH, nullptr);
    std::vector<uint16_t> row(4 * size_t(kW));
    const int32_t ox = index % kMargin, oy = (index / 2) % kMargin;
    for (int32_t y = 0; y < kH; ++y) {
      const uint16_t* src = base.data() + size_t(y + oy) * (kW + kMargin) + ox;
      for (int32_t x = 0; x < kW; ++x) {
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = src[x];
        row[4 * x + 3] = 65535;
      }
      image->SetRowRGBA64(0, y, kW, row.data());
    }
    image->SetSourceDepth(kDepth16);
    return image;
  }
};

Reader* OpenMoving(StringBuf& name) {
  const std::string text = name.Text();
  return text.size() > 4 && text.compare(text.size() - 4, 4, ".mov") == 0 ? new MovingReader
                                                                         : nullptr;
}

void BM_RangeBlipping(benchmark::State& state) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  char pattern[] = "/tmp/molt_blip_bench_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  SetUserFolder(folder.c_str());
  SetPrimaryScreenWidth(1920);
  BuildPreferenceDefaults();
  SetFrameCacheBudget(int64_t{4} << 30);
  SetReaderFactory(&OpenMoving);
  Base();
  std::ofstream(folder + "/take.mov") << "x";
  ThreadPool pool(workers, workers);
  ThreadPool* previous = SetThreadPool(&pool);
  {
    SceneDocument doc(1);
    doc.NewScene();
    doc.SuppressUndo();
    SetStoreText(doc, (folder + "/take.mov").c_str(), SHOT, 0, SHOT_NAME);
    SetStoreInt(doc, 0, SHOT, 0, SHOT_START);
    SetStoreInt(doc, kFrames - 1, SHOT, 0, SHOT_END);
    SetStoreInt(doc, kFrames, SHOT, 0, SHOT_FRAMECNT);
    SetStoreDouble(doc, double(kW) / kH, SHOT, 0, SHOT_ASPECT);
    SetStoreInt(doc, 77, OBJECT, 0, OBJ_COCO);
    TuningStore().SetInt(77, ConfigCode("mest"), 2);
    TuningStore().SetDouble(77, ConfigCode("schx"), 0.05);
    doc.shot_runtimes().Rebuild(doc);
    BlipAxs blips(doc);
    int64_t found = 0;
    // The frames are read into the shot's cache first: the figures are the blip finder's,
    // not those of making fresh frame buffers (whose page faults do not scale on one process).
    for (int f = 0; f < kFrames; ++f) doc.shot_runtimes().FetchFrame(0, f, 0)->Release();
    for (auto _ : state) {
      FindBlipsInRange(blips, 0, 0, kFrames - 1);
      found = 0;
      for (int f = 0; f < kFrames; ++f) found += blips.BlipCount(0, f);
    }
    state.counters["blips"] = double(found);
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
    doc.EndUndoSuppress();
    doc.shot_runtimes().Clear();
  }
  SetThreadPool(previous);
  FlushIdleReaders();
  TuningStore().Clear();
  std::remove((folder + "/take.mov").c_str());
}
BENCHMARK(BM_RangeBlipping)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace molt
