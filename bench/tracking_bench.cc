// Tracking runs on a synthetic 1080p shot with 500 trackers, against OpenCV's pyramidal
// Lucas-Kanade (calcOpticalFlowPyrLK) on the same frames and points with the same number of
// threads. Both follow the same features through the same 8 frames; the counters give tracks
// (trackers x frames) per second and the mean and worst distance of the results from the
// truth in pixels. Frames are rendered and cached before timing for both.
//
// Our trackers: 21 x 21 patterns, a 6-pixel search margin, matched against their key at frame
// 0; "hirez" is the shot's magnification for the fine stage (1: none, 4 with the Mitchell
// filter) and "invariant" the lighting-invariant matching. LK: 21 x 21 windows, 3 pyramid
// levels, frame to frame, as a tracker uses it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/thread_pool.h"
#include "foundation/ui_services.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/readers/reader_cache.h"
#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"
#include "scene/pref_builder.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "shell/vu_cache.h"
#include "tracking/track/run_trackers.h"
#include "tracking/track/tests/synthetic_shot.h"
#include "tracking/track/tracking_step.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

constexpr int kFrames = 9;  // frame 0 and 8 tracked frames
constexpr int kTrackers = 500;
constexpr double kHalf = 10, kSearch = 6;

const SyntheticSpec& Spec() {
  static const SyntheticSpec spec = [] {
    SyntheticSpec s;
    s.width = 1920;
    s.height = 1080;
    s.seed = 7;
    for (int f = 0; f < kFrames; ++f) s.frames.push_back(FrameMotion{0.43 * f, -0.29 * f, 0, 1, 0});
    return s;
  }();
  return spec;
}

const std::vector<Point>& Starts() {
  static const std::vector<Point> starts = [] {
    std::vector<Point> p;
    for (int i = 0; i < kTrackers; ++i)  // a 25 x 20 grid, clear of the edges
      p.push_back(Point{60 + (i % 25) * 73.3, 60 + (i / 25) * 48.1});
    return p;
  }();
  return starts;
}

struct Errors {
  double mean = 0, p99 = 0, worst = 0;
};

Errors Measure(const std::vector<std::vector<Point>>& got) {
  Errors e;
  std::vector<double> all;
  for (int f = 1; f < kFrames; ++f)
    for (int i = 0; i < kTrackers; ++i) {
      const Point want = Spec().TruthAt(f, Starts()[i]);
      const double d = std::hypot(got[f][i].x - want.x, got[f][i].y - want.y);
      e.mean += d;
      all.push_back(d);
    }
  e.mean /= static_cast<double>(all.size());
  std::sort(all.begin(), all.end());
  e.p99 = all[all.size() * 99 / 100];
  e.worst = all.back();
  return e;
}

// A headless document whose shot shows the synthetic footage, with the trackers placed.
class Scene {
 public:
  Scene() : scope_(&ui_) {
    char pattern[] = "/tmp/molt_track_bench_XXXXXX";
    folder_ = mkdtemp(pattern);
    SetUserFolder(folder_.c_str());
    SetPrimaryScreenWidth(1920);
    BuildPreferenceDefaults();
    ProgramLayouts().clear();
    SetFrameCacheBudget(int64_t{4} << 30);
    InstallTrackingStep();
    SetReaderFactory(&OpenSyntheticReader);
    doc_ = std::make_unique<SceneDocument>(1);
    doc_->NewScene();
    const std::string path = folder_ + "/bench.syn";
    std::ofstream(path) << "synthetic";
    RegisterSyntheticShot(path, Spec());
    doc_->SuppressUndo();
    SetStoreText(*doc_, path.c_str(), SHOT, 0, SHOT_NAME);
    SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
    SetStoreInt(*doc_, kFrames - 1, SHOT, 0, SHOT_END);
    SetStoreInt(*doc_, kFrames, SHOT, 0, SHOT_FRAMECNT);
    SetStoreDouble(*doc_, 1920.0 / 1080, SHOT, 0, SHOT_ASPECT);
    doc_->shot_runtimes().Clear();
    doc_->shot_runtimes().Rebuild(*doc_);
    TrkAxs& trk = doc_->trackers();
    for (const Point& p0 : Starts()) {
      const int32_t t = trk.NewTracker(0);
      trk.SetType(t, TRK_TYPE_MATCH);
      trk.DeleteSizeKeys(t, 0, 8);
      trk.PutSizeKey(t, 0, Point{2 * kHalf / 1920, 2 * kHalf / 1080});
      trk.DeleteSearchKeys(t, 0, 8);
      trk.PutSearchKey(t, 0, Point{2 * kSearch / 1920, 2 * kSearch / 1080});
      trk.SetEnableKey(t, 0, 1);
      trk.SetKey(t, 0, Spec().Normalised(p0), 1);
      trk.TrackFrame(t, 0);
      trackers_.push_back(t);
    }
    for (int f = 0; f < kFrames; ++f) doc_->shot_runtimes().FetchFrame(0, f, 0)->Release();
  }
  ~Scene() {
    doc_->EndUndoSuppress();
    doc_.reset();
    FlushIdleReaders();
    DestroyPrefStore();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Configure(int32_t hirez, int32_t invariant) {
    SetStoreInt(*doc_, hirez, SHOT, 0, SHOT_HIREZ);
    SetStoreInt(*doc_, hirez > 1 ? 3 : 0, SHOT, 0, SHOT_SUPVFILT);
    SetStoreInt(*doc_, invariant, SHOT, 0, kShotLightInvariantAttr);
  }

  // Tracks every frame after the first; returns the positions per frame in pixels.
  std::vector<std::vector<Point>> Track() {
    TrkAxs& trk = doc_->trackers();
    for (int32_t t : trackers_)
      for (int f = 1; f < kFrames; ++f) trk.SetHistAt(t, f, 0, Point{}, 0, 1);
    for (int f = 1; f < kFrames; ++f) RunTrackers(*doc_, kRunEither, f, nullptr);
    std::vector<std::vector<Point>> out(kFrames);
    for (int f = 1; f < kFrames; ++f)
      for (int32_t t : trackers_) out[f].push_back(Spec().Pixels(trk.PosAt(t, f, 1)));
    return out;
  }

 private:
  HeadlessUi ui_;
  ScopedUi scope_;
  std::string folder_;
  std::unique_ptr<SceneDocument> doc_;
  std::vector<int32_t> trackers_;
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // kept to the end of the process
  return *scene;
}

void SetCounters(benchmark::State& state, const Errors& e) {
  state.counters["tracks/s"] = benchmark::Counter(double(kTrackers) * (kFrames - 1),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["mean_px"] = e.mean;
  state.counters["p99_px"] = e.p99;
  state.counters["worst_px"] = e.worst;
}

void BM_MoltraveTracking(benchmark::State& state) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  Scene& scene = TheScene();
  scene.Configure(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
  ThreadPool pool(workers, workers);
  ThreadPool* previous = SetThreadPool(workers > 1 ? &pool : nullptr);
  std::vector<std::vector<Point>> got;
  for (auto _ : state) got = scene.Track();
  SetThreadPool(previous);
  SetCounters(state, Measure(got));
}
BENCHMARK(BM_MoltraveTracking)
    ->ArgNames({"workers", "hirez", "invariant"})
    ->ArgsProduct({{1, 8}, {1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frames as 8-bit grey, (R + 2G + B) / 4 as our grey.
const std::vector<cv::Mat>& GreyFrames() {
  static const std::vector<cv::Mat> frames = [] {
    std::vector<cv::Mat> out;
    std::vector<uint16_t> row(4 * 1920);
    for (int f = 0; f < kFrames; ++f) {
      ImgBuffer* image = RenderSyntheticFrame(Spec(), f);
      cv::Mat grey(1080, 1920, CV_8UC1);
      for (int y = 0; y < 1080; ++y) {
        image->GetRowRGBA64(0, y, 1920, row.data());
        for (int x = 0; x < 1920; ++x)
          grey.at<uint8_t>(y, x) = static_cast<uint8_t>(
              ((uint32_t{row[4 * x]} + 2u * row[4 * x + 1] + row[4 * x + 2]) / 4) >> 8);
      }
      image->Release();
      out.push_back(grey);
    }
    return out;
  }();
  return frames;
}

void BM_OpenCvPyrLK(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(0)));
  const std::vector<cv::Mat>& frames = GreyFrames();
  std::vector<cv::Point2f> start;
  for (const Point& p : Starts()) start.emplace_back(float(p.x), float(p.y));
  std::vector<std::vector<Point>> got(kFrames);
  for (auto _ : state) {
    std::vector<cv::Point2f> prev = start, next;
    std::vector<uint8_t> status;
    std::vector<float> err;
    for (int f = 1; f < kFrames; ++f) {
      cv::calcOpticalFlowPyrLK(frames[f - 1], frames[f], prev, next, status, err, cv::Size(21, 21), 3);
      got[f].clear();
      for (const cv::Point2f& p : next) got[f].push_back(Point{p.x, p.y});
      prev.swap(next);
    }
  }
  SetCounters(state, Measure(got));
}
BENCHMARK(BM_OpenCvPyrLK)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace molt
