// A scene for the linking and peeling tests: the tracker tests' document (one camera on shot
// 0, frames 0 to 99) with blips written straight into the store, the matching radius and
// margin of the shot, tuning constants that the tests set, and a pool of eight workers that a
// test can switch on to compare with the serial run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/thread_pool.h"
#include "scene/datum_types.h"
#include "tracking/blips/blip.h"
#include "tracking/config_store.h"
#include "tracking/linking/frame_blips.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {

inline Blip MakeBlip(float u, float v, int16_t type = 1, int16_t obj = 0, uint16_t amplitude = 1000,
                     int16_t size = 7) {
  Blip b{};
  b.trk = -1;
  b.u = u;
  b.v = v;
  b.previous = -1;
  b.following = -1;
  b.type = type;
  b.size = size;
  b.amplitude = amplitude;
  b.obj = obj;
  return b;
}

class BlipSceneTest : public TrackerTest {
 protected:
  // Matching radius and margin in half image widths.
  static constexpr double kRadius = 1.0 / 36;
  static constexpr double kMargin = 1.0 / 360;

  BlipSceneTest() {
    TuningStore().Clear();
    Quiet([&] {
      SetMatching(0, kRadius, kMargin);
      SetStoreInt(*doc_, kLastFrame + 1, SHOT, 0, SHOT_FRAMECNT);
    });
  }
  ~BlipSceneTest() override {
    SetThreadPool(nullptr);
    TuningStore().Clear();
  }

  void SetMatching(int32_t shot, double radius, double margin) {
    SetStoreDouble(*doc_, radius, SHOT, shot, SHOT_BLIPAR, 5);
    SetStoreDouble(*doc_, margin, SHOT, shot, SHOT_BLIPAR, 7);
    SetStoreDouble(*doc_, radius, SHOT, shot, SHOT_BLIPAR, 4);
    SetStoreDouble(*doc_, margin, SHOT, shot, SHOT_BLIPAR, 6);
  }

  // Replaces the frame's blip list.
  void PutBlips(int32_t shot, int32_t frame, const std::vector<Blip>& blips) {
    Quiet([&] {
      const Blip none = DefaultBlip();
      doc_->NewList(kBlipDatumType, &none, kBlipLen, kBlipNodeKind, shot, frame);
      for (size_t i = 0; i < blips.size(); ++i)
        doc_->Set(kBlipDatumType, &blips[i], kBlipLen, kBlipNodeKind, shot, frame, static_cast<int>(i));
    });
  }
  std::vector<Blip> BlipsOf(int32_t shot, int32_t frame) {
    const BlipSpan b = ReadFrameBlips(*doc_, shot, frame);
    return std::vector<Blip>(b.data, b.data + b.count);
  }

  // The tuning set of the camera, with the prediction mode.
  void SetMode(int32_t mode) {
    const int32_t set = GetStoreInt(*doc_, OBJECT, 0, OBJ_COCO);
    TuningStore().SetDouble(set, FourCC("mest"), mode);
  }
  int32_t CameraSet() const { return GetStoreInt(*doc_, OBJECT, 0, OBJ_COCO); }

  void UsePool(int32_t workers) {
    SetThreadPool(nullptr);
    pool_ = workers > 0 ? std::make_unique<ThreadPool>(workers, workers) : nullptr;
    SetThreadPool(pool_.get());
  }

  std::unique_ptr<ThreadPool> pool_;
};

// Field-by-field equality of blip lists, for serial-against-parallel comparisons.
inline bool SameBlips(const std::vector<Blip>& a, const std::vector<Blip>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].trk != b[i].trk || a[i].u != b[i].u || a[i].v != b[i].v ||
        a[i].previous != b[i].previous || a[i].following != b[i].following ||
        a[i].type != b[i].type || a[i].obj != b[i].obj)
      return false;
  return true;
}

}  // namespace molt
