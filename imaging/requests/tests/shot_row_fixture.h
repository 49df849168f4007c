// A scene store holding one shot row with the values a new shot gets, for the tests of frame
// requests; helpers change attributes and key channels without undo.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "graph/key_channels.h"
#include "scene/shot_attr_numbers.h"
#include "imaging/test_support/failed_checks.h"
#include "imaging/test_support/scoped_prefs.h"
#include "scene/datum_types.h"
#include "scene/scene_store.h"
#include "scene/shot_axs.h"

namespace molt {

// One key: a frame and up to three values, the unused ones 0; frame -1 serves as a channel's
// default element.
struct Key {
  int32_t frame;
  double v0, v1 = 0, v2 = 0;
};

class ShotRowTest : public ::testing::Test {
 protected:
  // shots_ is declared after store_ and prefs_, so the store exists when the accessor is built
  // over it.
  ShotRowTest() : shots_(&store_, PrefStore()) { Reset(); }

  // Builds the row afresh.
  void Reset() {
    // Clears the store and recreates node tabs for kinds 0 to 15 and shot row 0 before any
    // attribute is written, all under suppressed undo.
    store_.Clear();
    store_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) store_.NewNodeTab(kind);
    store_.NewNodeTab(SHOT, 0);
    SetInt(SHOT_INTLC, 0);
    SetInt(SHOT_ALFLEV, 0);
    SetInt(SHOT_16BITSRC, 1);
    SetDouble(SHOT_RANGEADJ, 0.5);
    SetDouble(SHOT_PLATEW, 36);
    SetDouble(SHOT_SQEZ, 1);
    SetInt(SHOT_PRESUB, 1);
    SetInt(SHOT_PREAPPLY, 0);
    SetInt(SHOT_PRECHAN, 0);
    SetInt(SHOT_PREINVERT, 0);
    for (int i = 0; i < 4; ++i) SetDouble(SHOT_PREPADL + i, 0);
    SetDouble(SHOT_SRCASP, 1.7778);
    SetDouble(SHOT_ASPECT, 1.7778);
    SetInt(SHOT_GYRO_MODE, 0);
    SetInt(SHOT_GYRO_OUTHRES, 1920);
    SetInt(SHOT_GYRO_OUTVRES, 1080);
    SetDouble(SHOT_GYRO_OUTASP, 16.0 / 9.0);
    SetInt(SHOT_KEEPALPHA, 0);
    SetInt(SHOT_PREINTERP, 1);
    SetText(SHOT_PRELENSNAME, "");
    SetText(SHOT_PRECOLORNAME, "");
    SetInt(SHOT_16BITOUT, -1);
    SetInt(SHOT_PREMIRROR, 0);
    SetInt(kShotVrModeAttr, 0);
    SetInt(kShotLensKindAttr, 1);
    SetInt(kShotCurveEnableAttr, 0);
    const Vector3 none = {};
    // Each gyro path list starts with a zero vector as its default element; the stabilisation test
    // adds samples 0 to 11.
    store_.NewList(DT_VECTOR, &none, sizeof(none), SHOT, 0, SHOT_GYRO_ACT);
    store_.NewList(DT_VECTOR, &none, sizeof(none), SHOT, 0, SHOT_GYRO_REF);
    // Key channels with the key a new shot has.
    Channel(SHOT_PRECOLOR, {{0, 1}});
    Channel(SHOT_PREHUE, {{0, 0}});
    Channel(SHOT_PRELEVTRK, {{0, 0, 0.5, 1}});
    Channel(SHOT_PREROICTR, {{0, 0, 0}});
    Channel(SHOT_PREROISIZ, {{0, 1, 1}});
    for (int attr : {SHOT_PREDISTORT, SHOT_PREBLUR, SHOT_PREHIPASS, SHOT_PRECUBIC, SHOT_PREEXPOSE,
                     kShotLumaBlurAttr, kShotChromaBlurAttr, kShotDenoiseAttr, kShotQuarticAttr})
      Channel(attr, {{0, 0}});
    for (int attr : {SHOT_PRESCALE, kShotVertScaleAttr, kShotEccentricityAttr}) Channel(attr, {{0, 1}});
    // The fixed adjustments have no keys, only defaults equal to StabSample::Neutral (motion 0,
    // scale 1, rotation 0, FOV pi/4), so a new shot has no stabilisation flags.
    Channel(SHOT_GYRO_FIXMOT, {}, {-1, 0, 0});
    Channel(SHOT_GYRO_FIXSCL, {}, {-1, 1});
    Channel(SHOT_GYRO_FIXROT, {}, {-1, 0});
    Channel(SHOT_GYRO_FIXFOV, {}, {-1, 0.7853981633974483});
    // Colour curves: a double list of the range and two neutral points per curve.
    const double zero = 0;
    // The range list gets a zero default element and then elements 0 to 3 set to 0, 0, 1, 1, the
    // request's curveQuad.
    store_.NewList(DT_DBL, &zero, 8, SHOT, 0, kShotCurveRangeAttr);
    const double range[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) store_.Set(DT_DBL, &range[i], 8, SHOT, 0, kShotCurveRangeAttr, i);
    // Curves 0 to 3 run from (0, 0) to (1, 1), while curve 4, the S curve, starts at (0, 1); each
    // has two corner flags of 0.
    for (int c = 0; c < 5; ++c) SetCurve(c, {{0, c == 4 ? 1.0 : 0.0}, {1, 1}}, {0, 0});
    store_.EndUndoSuppress();
  }

  ~ShotRowTest() override { ResetAssertionsSilencedForTest(); }

  struct Vector3 {
    double x, y, z;
  };

  template <class T>
  void Put(int32_t type, const T& value, int32_t attr) {
    store_.SuppressUndo();
    store_.Set(type, &value, sizeof(T), SHOT, 0, attr);
    store_.EndUndoSuppress();
  }
  void SetInt(int32_t attr, int32_t v) { Put(DT_INT, v, attr); }
  void SetDouble(int32_t attr, double v) { Put(DT_DBL, v, attr); }
  void SetText(int32_t attr, const char* text) {
    store_.SuppressUndo();
    // The length counts the terminating NUL as well.
    store_.Set(DT_STR, text, static_cast<int32_t>(strlen(text)) + 1, SHOT, 0, attr);
    store_.EndUndoSuppress();
  }
  // Replaces the key channel at attr by these keys (default element `def`).
  void Channel(int32_t attr, std::initializer_list<Key> keys, Key def = {-1, 0, 0, 0}) {
    store_.SuppressUndo();
    const GenKey d = {{def.v0, def.v1, def.v2}, -1, kKeyLinear};
    store_.NewList(DT_GENKEY, &d, sizeof(GenKey), SHOT, 0, attr);
    int32_t i = 0;
    for (const Key& k : keys) {
      const GenKey g = {{k.v0, k.v1, k.v2}, k.frame, kKeyLinear};
      store_.Set(DT_GENKEY, &g, sizeof(g), SHOT, 0, attr, i++);
    }
    store_.EndUndoSuppress();
  }
  // Curve c with points (x, y) at frame 0 and corner flags.
  void SetCurve(int32_t c, std::vector<std::pair<double, double>> points,
                std::vector<char> corners) {
    store_.SuppressUndo();
    // Each point gets its own list at index p, whose element 0 is that point's key at frame 0; the
    // corner flags are a separate char list, one per point.
    store_.NewNodeTab(SHOT, 0, kShotCurvesAttr + c);
    const GenKey d = {{0, 0, 0}, -1, kKeyLinear};
    for (size_t p = 0; p < points.size(); ++p) {
      store_.NewList(DT_GENKEY, &d, sizeof(d), SHOT, 0, kShotCurvesAttr + c, static_cast<int>(p));
      const GenKey k = {{points[p].first, points[p].second, 0}, 0, kKeyLinear};
      store_.Set5(DT_GENKEY, &k, sizeof(k), SHOT, 0, kShotCurvesAttr + c, static_cast<int>(p), 0);
    }
    const char none = 0;
    store_.NewList(DT_CHAR, &none, 1, SHOT, 0, kShotCurveCornersAttr + c);
    for (size_t p = 0; p < corners.size(); ++p)
      store_.Set(DT_CHAR, &corners[p], 1, SHOT, 0, kShotCurveCornersAttr + c, static_cast<int>(p));
    store_.EndUndoSuppress();
  }
  void SetRawCaching(bool on) {
    // Writes preference 381 and then re-caches the preference globals so the next request sees the
    // new raw-caching setting.
    prefs_.SetInt(381, on ? 1 : 0);
    CachePreferenceGlobals();
  }

  ScopedPrefs prefs_;
  FailedChecks checks_;
  SceneStore store_;
  ShotAxs shots_;
  // Row 0, the only shot row Reset creates and the helpers write.
  const int32_t shot_ = 0;
};

}  // namespace molt
