// Loading and saving a large scene (2000 trackers with a position key and a tracking record on
// each of 2000 frames, about 110 MB of nodes) through the scene document, against the tree file
// container reading and writing the same tree: the document's own work (the upgrade passes,
// the file-reference check, the save-time state and its undo hold, the rebuilt caches) should
// add at most 10 %. Files go to /dev/shm when it exists, so that the disk plays no part.
//
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and compare
// the medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/ui_services.h"
#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_load.h"
#include "scene/files/scene_save.h"
#include "scene/pref_builder.h"
#include "scene/pref_machine.h"
#include "scene/store_values.h"
#include "scene/tree_file.h"
#include "shell/vu_cache.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_records.h"

namespace molt {
namespace {

constexpr int kTrackers = 2000;
constexpr int kFrames = 2000;

const std::string& Folder() {
  static const std::string* folder = [] {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / ("scene_files_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto* name = new std::string(dir.string());
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return name;
  }();
  return *folder;
}

void Setup() {
  static const bool done = [] {
    static HeadlessUi ui;
    SetUi(&ui);
    SetUserFolder(Folder().c_str());
    SetPrimaryScreenWidth(1920);
    BuildPreferenceDefaults();
    return true;
  }();
  (void)done;
}

// A new scene with trackers on the camera, their per-frame lists filled in place.
std::unique_ptr<SceneDocument> MakeDocument() {
  Setup();
  auto doc = std::make_unique<SceneDocument>(1);
  doc->NewScene();
  doc->SuppressUndo();
  SetStoreInt(*doc, kFrames - 1, SHOT, 0, 3);
  for (int t = 0; t < kTrackers; ++t) {
    const int32_t row = doc->trackers().NewTracker(0);
    auto* keys = static_cast<ListHdr*>(doc->NodeAt(TRACKER, row, TRACKER_KEY));
    auto* hist = static_cast<ListHdr*>(doc->NodeAt(TRACKER, row, TRACKER_HIST));
    if (!keys || !hist || !keys->ResizeRaw(kFrames) || !hist->ResizeRaw(kFrames)) std::abort();
    for (int f = 0; f < kFrames; ++f) {
      const TrackerKey key{f, 0.3f * std::sin(0.001f * f * (t % 7 + 1)),
                           0.2f * std::cos(0.0013f * f * (t % 5 + 1))};
      const TrackerHist h{f % 3, 0.01f, -0.01f, 0.9f};
      std::memcpy(keys->Data() + sizeof key * f, &key, sizeof key);
      std::memcpy(hist->Data() + sizeof h * f, &h, sizeof h);
    }
  }
  doc->EndUndoSuppress();
  doc->SetChanges(0);
  doc->set_scene_path((Folder() + "/scene.mtz").c_str());
  return doc;
}

SceneDocument& Document() {
  static SceneDocument* doc = MakeDocument().release();
  return *doc;
}

const std::string& SavedFile() {
  static const std::string* path = [] {
    if (!SaveScene(Document(), kSaveNormal)) std::abort();
    return new std::string(Document().scene_path().Text());
  }();
  return *path;
}

void BM_ContainerWrite(benchmark::State& state) {
  SceneDocument& doc = Document();
  const std::string path = Folder() + "/container.mtz";
  for (auto _ : state)
    if (!WriteTreeFile(*doc.Root(), path.c_str(), {})) state.SkipWithError("write");
}

void BM_SceneSave(benchmark::State& state) {
  SceneDocument& doc = Document();
  for (auto _ : state)
    if (!SaveScene(doc, kSaveNormal)) state.SkipWithError("save");
}

void BM_ContainerRead(benchmark::State& state) {
  const std::string& path = SavedFile();
  for (auto _ : state) {
    std::unique_ptr<NodeTab> tree(ReadTreeFile(path.c_str()));
    if (!tree) state.SkipWithError("read");
  }
}

void BM_SceneLoad(benchmark::State& state) {
  const std::string& path = SavedFile();
  SceneDocument doc(1);
  for (auto _ : state)
    if (LoadScene(doc, path.c_str(), 0) != kLoaded) state.SkipWithError("load");
}

BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace molt

BENCHMARK_MAIN();
