// A scene for the tracker tests: a headless document with a new scene (one camera on a shot
// of frames 0 to 99) and helpers that make trackers and change the scene without undo.
#pragma once

#include <gtest/gtest.h>

#include "scene/document/tests/document_fixture.h"
#include "scene/object_attr_numbers.h"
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
