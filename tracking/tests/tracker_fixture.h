// A scene for the tracker tests: a headless document with a new scene (one camera on a shot
// of frames 0 to 99) and helpers that make trackers and change the scene without undo.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scene/document/tests/document_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {

class TrackerTest : public DocumentTest {
 protected:
  static constexpr int kLastFrame = 99;

  TrackerTest() {
    doc_->NewScene();
    Quiet([&] { SetStoreInt(*doc_, kLastFrame, SHOT, 0, SHOT_END); });
  }

  TrkAxs& trk() { return doc_->trackers(); }

  // Runs `change` with undo records suppressed.
  template <typename F>
  void Quiet(F change) {
    doc_->SuppressUndo();
    change();
    doc_->EndUndoSuppress();
  }

  int32_t MakeTracker(int32_t object = 0) {
    int32_t t = -1;
    Quiet([&] { t = trk().NewTracker(object); });
    return t;
  }

  // A second camera on a shot of its own, made the right eye of a stereo pair with the first.
  int32_t StereoCamera() {
    int32_t camera = -1;
    Quiet([&] {
      camera = doc_->objects().NewCamera();
      const int32_t shot = doc_->objects().ShotOf(camera);
      SetStoreInt(*doc_, 1, SHOT, 0, SHOT_STEREO);
      SetStoreInt(*doc_, 2, SHOT, shot, SHOT_STEREO);
      SetStoreInt(*doc_, 0, SHOT, shot, SHOT_START);
      SetStoreInt(*doc_, kLastFrame, SHOT, shot, SHOT_END);
    });
    return camera;
  }

  // What the scene's tracker deletion does as far as these tests need it: the rows go, later
  // rows move down, the lists and the cache follow (references are not renumbered).
  static void DeleteTrackersForTest(SceneDocument& doc, const int32_t* trackers, int32_t count) {
    std::vector<int32_t> rows(trackers, trackers + count);
    std::sort(rows.rbegin(), rows.rend());
    for (int32_t t : rows) doc.Delete(1, TRACKER, t);
    doc.trackers().RebuildObjectLists();
    doc.trackers().SyncCache();
  }

  // A forward tracker enabled from `first` on with tracked records (flags 7) at u = f / 100,
  // v = -f / 100 for frames first..last, and a key at `first`.
  int32_t TrackedTracker(int first, int last) {
    const int32_t t = MakeTracker();
    Quiet([&] {
      trk().SetEnableKey(t, first, 1);
      for (int f = first; f <= last; ++f)
        trk().SetHistAt(t, f, 7, Point{f / 100.0, -f / 100.0}, 0.9, 1);
      trk().SetKey(t, first, Point{first / 100.0, -first / 100.0}, 1);
      trk().SetHistAt(t, first, 15, Point{first / 100.0, -first / 100.0}, 0, 1);
    });
    return t;
  }
};

}  // namespace molt
