// The whole automatic tracking of a rendered shot: 100 frames of 1280 x 720 showing two
// textured planes to a sliding camera (tracking/peeling/tests/parallax_shot.h), on 8 workers.
//
// Ours: the blips of every frame (range blip finding on the pool: detection, areal maps and
// assignment to the camera), linking into trails and peeling, the frames read through the
// shot's frame cache. The peer: OpenCV's
// cv::goodFeaturesToTrack on the first frame and again wherever tracks were lost (masked
// around the live ones), cv::calcOpticalFlowPyrLK from frame to frame, cv::setNumThreads(8),
// the 16-bit frames converted to 8 bits inside the timed loop as ours convert theirs. Both
// sets of tracks are scored against the true points after timing: tracks, mean length in
// frames, mean and 95th-percentile error in pixels from the true point each track starts on
// (the peer's corners need not sit on a spot's centre, so its error is also given with the
// start offset removed, "drift").
//   Run: bench/auto_tracking_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/thread_pool.h"
#include "imaging/frame_cache_budget.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/pref_builder.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/blips/blip_range.h"
#include "tracking/linking/linkage.h"
#include "tracking/peeling/peel_trackers.h"
#include "tracking/peeling/tests/parallax_shot.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_records.h"

namespace molt {
namespace {

constexpr int32_t kW = 1280, kH = 720, kFrames = 100, kThreads = 8;

const ParallaxScene& Scene() {
  static const ParallaxScene scene = [] {
    ParallaxScene s = ParallaxScene::Make(kW, kH, kFrames, 34);
    s.step_x = 0.02;  // about 5 pixels a frame on the near plane
    return s;
  }();
  return scene;
}

const std::vector<std::vector<uint16_t>>& Frames() {
  static const std::vector<std::vector<uint16_t>> frames = [] {
    std::vector<std::vector<uint16_t>> out(kFrames);
    for (int32_t f = 0; f < kFrames; ++f) Scene().Render(f, &out[f]);
    return out;
  }();
  return frames;
}

// A track: its first frame and a position per frame from there.
struct Track {
  int32_t first = 0;
  std::vector<Point> points;
};

struct Score {
  double tracks = 0, mean_length = 0, mean_error = 0, p95_error = 0, mean_drift = 0;
};

Score ScoreTracks(const std::vector<Track>& tracks) {
  const ParallaxScene& s = Scene();
  std::vector<double> errors, drifts;
  double length = 0;
  int32_t counted = 0;
  for (const Track& t : tracks) {
    if (t.points.size() < 2) continue;
    ++counted;
    length += t.points.size();
    size_t spot = 0;
    double best = 1e30;
    for (size_t k = 0; k < s.spots.size(); ++k) {
      const Point q = s.Project(s.spots[k], t.first);
      const double d = std::hypot(q.x - t.points[0].x, q.y - t.points[0].y);
      if (d < best) best = d, spot = k;
    }
    const Point q0 = s.Project(s.spots[spot], t.first);
    for (size_t i = 0; i < t.points.size(); ++i) {
      const Point q = s.Project(s.spots[spot], t.first + static_cast<int32_t>(i));
      const Point p = t.points[i];
      errors.push_back(std::hypot(q.x - p.x, q.y - p.y));
      drifts.push_back(std::hypot((q.x - q0.x) - (p.x - t.points[0].x), (q.y - q0.y) - (p.y - t.points[0].y)));
    }
  }
  Score out;
  out.tracks = counted;
  if (counted == 0) return out;
  out.mean_length = length / counted;
  for (double e : errors) out.mean_error += e;
  out.mean_error /= errors.size();
  for (double e : drifts) out.mean_drift += e;
  out.mean_drift /= drifts.size();
  std::sort(errors.begin(), errors.end());
  out.p95_error = errors[errors.size() * 95 / 100];
  return out;
}

void Report(benchmark::State& state, const Score& s) {
  state.counters["tracks"] = s.tracks;
  state.counters["mean_len"] = s.mean_length;
  state.counters["err_px"] = s.mean_error;
  state.counters["p95_px"] = s.p95_error;
  state.counters["drift_px"] = s.mean_drift;
}

// A reader that hands out the frames rendered once.
class MemoryReader : public ParallaxReader {
 public:
  MemoryReader() : ParallaxReader(Scene(), "planes") {}
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    const std::vector<uint16_t>& grey = Frames()[index];
    ImgBuffer* image = NewGeneric48OrEmpty(kW, kH, nullptr);
    std::vector<uint16_t> row(4 * static_cast<size_t>(kW));
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey[static_cast<size_t>(y) * kW + x];
        row[4 * x + 3] = 65535;
      }
      image->SetRowRGBA64(0, y, kW, row.data());
    }
    image->SetSourceDepth(kDepth16);
    return image;
  }
  static Reader* Factory(StringBuf& name) {
    const std::string text = name.Text();
    if (text.size() < 4 || text.compare(text.size() - 4, 4, ".plx") != 0) return nullptr;
    return new MemoryReader();
  }
};

struct OurShot {
  std::string folder;
  std::unique_ptr<SceneDocument> doc;
  std::string path;

  OurShot() {
    char pattern[] = "/tmp/molt_autotrack_XXXXXX";
    folder = mkdtemp(pattern);
    SetUserFolder(folder.c_str());
    BuildPreferenceDefaults();
    SetReaderFactory(&MemoryReader::Factory);
    SetRotoOutlineSource(&WholeFrameOutline);
    path = ParallaxReader::WriteSequence(folder, kFrames);
    doc = std::make_unique<SceneDocument>(1);
  }
  ~OurShot() {
    doc.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // The scene: the shot on the rendered footage, every frame fetched into the shot's cache
  // (both pipelines start from decoded frames in memory).
  void Open() {
    SetFrameCacheBudget(int64_t{4} << 30);
    doc->NewScene();
    SceneDocument& d = *doc;
    d.SuppressUndo();
    SetStoreText(d, path.c_str(), SHOT, 0, SHOT_NAME);
    SetStoreInt(d, 0, SHOT, 0, SHOT_START);
    SetStoreInt(d, kFrames - 1, SHOT, 0, SHOT_END);
    SetStoreInt(d, kFrames, SHOT, 0, SHOT_FRAMECNT);
    SetStoreDouble(d, double(kW) / kH, SHOT, 0, SHOT_ASPECT);
    SetStoreInt(d, 10, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKLEN);
    SetStoreInt(d, 200, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MAXTRKCNT);
    SetStoreInt(d, 12, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKPERFRM);
    d.EndUndoSuppress();
    d.shot_runtimes().Rebuild(d);
    for (int32_t f = 0; f < kFrames; ++f) {
      ImgBuffer* image = d.shot_runtimes().FetchFrame(0, f, 0);
      if (image) image->Release();
    }
  }
  // Back to no blips and no trackers.
  void Clear() {
    SceneDocument& d = *doc;
    d.SuppressUndo();
    BlipAxs(d).ResetBlips(0, -1);
    const int32_t trackers = d.trackers().TrackerCount();
    if (trackers > 0) d.Delete(trackers, TRACKER, 0);
    d.trackers().RebuildObjectLists();
    d.trackers().SyncCache();
    d.EndUndoSuppress();
  }
  std::vector<Track> Tracks() {
    std::vector<Track> out;
    TrkAxs& trk = doc->trackers();
    for (int32_t i = 0; i < trk.ObjectTrackerCount(0); ++i) {
      const int32_t t = trk.ObjectTrackerAt(0, i);
      Track track;
      track.first = GetStoreInt(*doc, TRACKER, t, TRACKER_BLFRM);
      Point p;
      for (int32_t f = track.first; f < kFrames && (trk.HistAt(t, f, &p, nullptr, 0) & kHistValid); ++f)
        track.points.push_back(Point{PixelFromNormal(p.x, kW), PixelFromNormal(p.y, kH)});
      out.push_back(track);
    }
    return out;
  }
};

void BM_Ours(benchmark::State& state) {
  Frames();
  ThreadPool pool(kThreads, kThreads);
  ThreadPool* previous = SetThreadPool(&pool);
  OurShot shot;
  shot.Open();
  double stages[3] = {};
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shot.Clear();
    SceneDocument& d = *shot.doc;
    state.ResumeTiming();
    d.SuppressUndo();
    BlipAxs blips(d);
    const auto t0 = std::chrono::steady_clock::now();
    FindBlipsInRange(blips, 0, 0, kFrames - 1);
    const auto t1 = std::chrono::steady_clock::now();
    LinkRange(d, 0, 0, 0, kFrames - 1);
    const auto t2 = std::chrono::steady_clock::now();
    PeelTrackers(d, 0);
    const auto t3 = std::chrono::steady_clock::now();
    d.EndUndoSuppress();
    stages[0] += std::chrono::duration<double, std::milli>(t1 - t0).count();
    stages[1] += std::chrono::duration<double, std::milli>(t2 - t1).count();
    stages[2] += std::chrono::duration<double, std::milli>(t3 - t2).count();
    ++runs;
  }
  state.counters["blip_ms"] = stages[0] / std::max(runs, 1);
  state.counters["link_ms"] = stages[1] / std::max(runs, 1);
  state.counters["peel_ms"] = stages[2] / std::max(runs, 1);
  Report(state, ScoreTracks(shot.Tracks()));
  SetThreadPool(previous);
}

void BM_OpenCv(benchmark::State& state) {
  Frames();
  cv::setNumThreads(kThreads);
  std::vector<Track> tracks;
  for (auto _ : state) {
    tracks.clear();
    std::vector<int32_t> live;  // indices into tracks
    std::vector<cv::Point2f> points;
    cv::Mat prev, next;
    for (int32_t f = 0; f < kFrames; ++f) {
      cv::Mat(kH, kW, CV_16UC1, const_cast<uint16_t*>(Frames()[f].data())).convertTo(next, CV_8U, 1.0 / 257);
      if (f > 0 && !points.empty()) {
        std::vector<cv::Point2f> moved;
        std::vector<uint8_t> status;
        std::vector<float> err;
        cv::calcOpticalFlowPyrLK(prev, next, points, moved, status, err, cv::Size(15, 15), 3);
        std::vector<cv::Point2f> kept;
        std::vector<int32_t> kept_live;
        for (size_t i = 0; i < moved.size(); ++i) {
          if (!status[i] || moved[i].x < 0 || moved[i].y < 0 || moved[i].x >= kW || moved[i].y >= kH) continue;
          tracks[live[i]].points.push_back(Point{moved[i].x, moved[i].y});
          kept.push_back(moved[i]);
          kept_live.push_back(live[i]);
        }
        points.swap(kept);
        live.swap(kept_live);
      }
      // New corners where tracks were lost, away from the live ones.
      if (points.size() < 200) {
        cv::Mat mask(kH, kW, CV_8U, cv::Scalar(255));
        for (const cv::Point2f& p : points) cv::circle(mask, p, 12, cv::Scalar(0), -1);
        std::vector<cv::Point2f> found;
        cv::goodFeaturesToTrack(next, found, static_cast<int>(400 - points.size()), 0.01, 12, mask);
        for (const cv::Point2f& p : found) {
          tracks.push_back(Track{f, {Point{p.x, p.y}}});
          live.push_back(static_cast<int32_t>(tracks.size() - 1));
          points.push_back(p);
        }
      }
      std::swap(prev, next);
    }
  }
  Report(state, ScoreTracks(tracks));
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace molt
