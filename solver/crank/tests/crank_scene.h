// A scene for the solver object's tests: the document fixture with one camera on a shot of
// kFrames frames, helpers that give the shot its range, add moving objects and trackers with
// per-frame observations, and a Crank over the regular scene with its log collected.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/key_channels.h"
#include "scene/document/tests/document_fixture.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "solver/crank/crank.h"
#include "solver/crank/regular_scene_phase.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_records.h"
#include "tracking/trk_axs.h"

namespace molt {

class CollectLog : public SolverLogSink {
 public:
  void Log(const char* text) override { lines.push_back(text); }
  bool Has(const std::string& text) const {
    for (const std::string& l : lines) {
      if (l == text) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

class CrankSceneTest : public DocumentTest {
 protected:
  static constexpr int32_t kFrames = 30;

  void SetUp() override {
    doc_->NewScene();
    doc_->UndoBegin();
    SetShotRange(0, 0, kFrames - 1);
    SetObj(kCamera, OBJ_TRANSIT, 0);
  }
  void TearDown() override {
    crank_.reset();
    if (doc_->IsHolding()) doc_->UndoAccept("Crank test");
  }

  static constexpr int32_t kCamera = 0;

  void SetShotRange(int32_t shot, int32_t start, int32_t end) {
    SetStoreInt(*doc_, start, SHOT, shot, SHOT_START);
    SetStoreInt(*doc_, end, SHOT, shot, SHOT_END);
    SetStoreInt(*doc_, end + 1, SHOT, shot, SHOT_FRAMECNT);
  }
  void SetObj(int32_t object, int32_t attribute, int32_t v) {
    SetStoreInt(*doc_, v, OBJECT, object, attribute);
  }
  void SetObjD(int32_t object, int32_t attribute, double v) {
    SetStoreDouble(*doc_, v, OBJECT, object, attribute);
  }

  // A moving object of the camera, with no transition frames.
  int32_t AddMovingObject() {
    const int32_t o = doc_->objects().NewObject(1);
    SetObj(o, OBJ_PARENT, kCamera);
    SetObj(o, OBJ_TRANSIT, 0);
    return o;
  }

  // A tracker of `object`, enabled from frame 0 on, with a tracked position on every frame
  // for which `position` returns true. Returns its row.
  using PositionFn = std::function<bool(int32_t frame, float* u, float* v)>;
  int32_t AddTracker(int32_t object, const PositionFn& position, int32_t frames = kFrames) {
    TrkAxs& trackers = doc_->trackers();
    const int32_t row = trackers.NewTracker(object);
    trackers.SetEnableKey(row, 0, 1);
    for (int32_t f = 0; f < frames; ++f) {
      float u = 0, v = 0;
      if (!position(f, &u, &v)) continue;
      trackers.SetHistAt(row, f, kHistVisited | kHistValid, Point{u, v}, 0, 1);
    }
    return row;
  }

  // A tracker observed at (0.1 * k, -0.1 * k) on frames first .. last.
  int32_t AddSpanTracker(int32_t object, int32_t first, int32_t last, int32_t k = 1) {
    return AddTracker(object, [=](int32_t f, float* u, float* v) {
      *u = 0.1f * k;
      *v = -0.1f * k;
      return f >= first && f <= last;
    });
  }

  Crank& Build() {
    crank_.reset();
    phase_ = std::make_unique<RegularScenePhase>(doc_.get());
    log_.lines.clear();
    crank_ = std::make_unique<Crank>(phase_.get(), &cancel_, &log_);
    return *crank_;
  }

  int32_t cancel_ = 0;
  CollectLog log_;
  std::unique_ptr<RegularScenePhase> phase_;
  std::unique_ptr<Crank> crank_;
};

}  // namespace molt
