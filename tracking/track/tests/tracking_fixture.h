// A scene for the tracking tests: the tracker test scene (one camera, shot 0) whose shot shows
// synthetic footage, with the tracking step installed, and helpers that place pattern trackers
// on it and track them through the shot.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/thread_pool.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/cache_budget.h"
#include "scene/store_text.h"
#include "tracking/tests/tracker_fixture.h"
#include "tracking/track/run_trackers.h"
#include "tracking/track/tests/textured_shot.h"
#include "tracking/track/tracking_step.h"

namespace molt {

// Makes `workers` the process-wide pool for a scope (0: no pool).
class ScopedPool {
 public:
  explicit ScopedPool(int32_t workers)
      : pool_(workers > 0 ? new ThreadPool(workers, workers) : nullptr),
        previous_(SetThreadPool(pool_.get())) {}
  ~ScopedPool() { SetThreadPool(previous_); }

 private:
  std::unique_ptr<ThreadPool> pool_;
  ThreadPool* previous_;
};

class TrackingTest : public TrackerTest {
 protected:
  TrackingTest() {
    InstallTrackingStep();
    previous_factory_ = SetReaderFactory(&OpenTexturedReader);
  }
  ~TrackingTest() override {
    doc_->shot_runtimes().Clear();
    FlushIdleReaders();
    SetReaderFactory(previous_factory_);
  }

  // Shot 0 shows the described footage, magnified `hirez` times with `filter` for tracking.
  void UseFootage(const TexturedSpec& spec, int32_t hirez = 1, int32_t filter = 0,
                  int32_t light_invariant = 0) {
    spec_ = spec;
    const std::string path = folder_ + "/shot" + std::to_string(++shots_made_) + ".syn";
    std::ofstream(path) << "synthetic";
    RegisterTexturedShot(path, spec);
    Quiet([&] {
      SetStoreText(*doc_, path.c_str(), SHOT, 0, SHOT_NAME);
      SetStoreInt(*doc_, 0, SHOT, 0, SHOT_START);
      SetStoreInt(*doc_, static_cast<int32_t>(spec.frames.size()) - 1, SHOT, 0, SHOT_END);
      SetStoreDouble(*doc_, double(spec.width) / spec.height, SHOT, 0, SHOT_ASPECT);
      SetStoreInt(*doc_, hirez, SHOT, 0, SHOT_HIREZ);
      SetStoreInt(*doc_, filter, SHOT, 0, SHOT_SUPVFILT);
      SetStoreInt(*doc_, light_invariant, SHOT, 0, kShotLightInvariantAttr);
      SetStoreInt(*doc_, static_cast<int32_t>(spec.frames.size()), SHOT, 0, SHOT_FRAMECNT);
    });
    doc_->shot_runtimes().Clear();
    doc_->shot_runtimes().Rebuild(*doc_);
  }

  // A forward pattern tracker keyed at frame `first` on pixel position p0 (frame-0 texture
  // coordinates), with half-size and search margin in pixels.
  int32_t PlaceTracker(const Point& p0, double half_size, double search, int first = 0) {
    const int32_t t = MakeTracker();
    const Point at = spec_.Normalised(spec_.TruthAt(first, p0));
    Quiet([&] {
      trk().SetType(t, TRK_TYPE_MATCH);
      trk().DeleteSizeKeys(t, 0, 8);
      trk().PutSizeKey(t, 0, Point{2 * half_size / spec_.width, 2 * half_size / spec_.height});
      trk().DeleteSearchKeys(t, 0, 8);
      trk().PutSearchKey(t, 0, Point{2 * search / spec_.width, 2 * search / spec_.height});
      trk().SetEnableKey(t, first, 1);
      trk().SetKey(t, first, at, 1);
      trk().TrackFrame(t, first);
    });
    return t;
  }

  // Runs every tracker of the active object forward through frames first + 1 .. last.
  void TrackThrough(int first, int last) {
    Quiet([&] {
      for (int f = first + 1; f <= last; ++f) RunTrackers(*doc_, kRunEither, f, nullptr);
    });
  }

  // The tracked position at a frame in pixels.
  Point TrackedPixels(int32_t t, int f) {
    Point p;
    trk().HistAt(t, f, &p, nullptr, 1);
    return spec_.Pixels(p);
  }

  // Footage of `frames` frames each moved by (vx, vy) pixels from the last.
  static TexturedSpec Drifting(int32_t frames, double vx, double vy, int32_t w = 320,
                                int32_t h = 240) {
    TexturedSpec spec;
    spec.width = w;
    spec.height = h;
    for (int32_t f = 0; f < frames; ++f) spec.frames.push_back(FrameMotion{vx * f, vy * f, 0, 1, 0});
    return spec;
  }

  TexturedSpec spec_;
  ScopedCacheBudget budget_{int64_t{1} << 30};

 private:
  ReaderFactory previous_factory_;
  int shots_made_ = 0;
};

}  // namespace molt
