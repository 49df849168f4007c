// A scene and a preference store for the tests of the shot-access facet: the sixteen kind
// tables, the scene attributes that the facet reads and writes (zero ints and doubles, a zero
// scene id, an empty key-selection table), and the preferences it copies (zeros). Checks
// reported while it runs are captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_attr_numbers.h"
#include "scene/scene_store.h"
#include "scene/shot_axs.h"
#include "scene/tests/check_capture.h"

namespace molt {

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() : axs_(&scene_, &prefs_) {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    for (int a : {1, 12, 27, 28, 29, 30, 31, 32, 54, 55, 62, 81, 82}) SetInt(scene_, 0, SCENE, a);
    for (int a : {14, 15, 16, 17, 18, 19, 20, 21, 22, 33, 56, 57, 58, 59, 60, 61, 108})
      SetDouble(scene_, 0.0, SCENE, a);
    const int64_t uid = 0;
    scene_.Set(DT_LONGID, &uid, 8, SCENE, 71);
    scene_.NewNodeTab(SCENE, SCENE_KEYSEL);
    scene_.EndUndoSuppress();
    for (int n : {54, 55}) SetInt(prefs_, 0, n);
    for (int n : {34, 35, 36, 37, 38, 39, 40, 41, 42, 56, 57, 58, 59, 68, 69, 491})
      SetDouble(prefs_, 0.0, n);
    for (int n = 397; n <= 404; ++n) SetDouble(prefs_, 0.0, n);
  }

  // Values without undo.
  void SetInt(SceneStore& store, int32_t v, int a0, int a1 = -1, int a2 = -1) {
    store.SuppressUndo();
    store.Set(DT_INT, &v, 4, a0, a1, a2);
    store.EndUndoSuppress();
  }
  void SetDouble(SceneStore& store, double v, int a0, int a1 = -1) {
    store.SuppressUndo();
    store.Set(DT_DBL, &v, 8, a0, a1);
    store.EndUndoSuppress();
  }
  int32_t GetInt(const SceneStore& store, int a0, int a1 = -1, int a2 = -1) {
    int32_t v = -999;
    store.Get(DT_INT, &v, 4, a0, a1, a2);
    return v;
  }
  double GetDouble(const SceneStore& store, int a0, int a1 = -1) {
    double v = -999;
    store.Get(DT_DBL, &v, 8, a0, a1);
    return v;
  }

  CheckCapture checks_;
  SceneStore scene_;
  SceneStore prefs_;
  ShotAxs axs_;
};

}  // namespace molt
