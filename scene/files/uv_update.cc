/*
 * Rescales stored image coordinates for each shot by x = (w−1)/w and y = (h−1)/h, where w×h is the
 * shot's frame size. ShotFactors finds each size from a readable frame file, or else from the
 * output width and height attributes. UpgradeUvCoordinates asks the user what to do when some
 * sizes are unknown, then passes the factors to UpdateShots, UpdateTrackersAndObjects and
 * UpdateBlipsAndPresets. Each of these skips every shot whose factors stay at (1, 1). Distortion
 * terms are divided by powers of x, field-of-view angles are widened, and presets pointing at no
 * existing shot are deleted.
 */
#include "scene/files/uv_update.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/error_log.h"
#include "foundation/stopwatch.h"
#include "foundation/ui_services.h"
#include "graph/key_channels.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_paths.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/path_keys.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

constexpr int32_t kOutputWidthAttr = 139, kOutputHeightAttr = 140;
// Rows of this kind are indexed like shots: row s holds the blips of shot s, frame by frame.
constexpr int32_t kBlipKind = 7;

// The default (1, 1) means no change; a shot whose size is unknown keeps it, so every update skips
// that shot.
struct Factors {
  double x = 1, y = 1;
  bool Passed() const { return x == 1 && y == 1; }
};

// The factors of every shot; *undetermined counts the shots whose size is not known.
std::vector<Factors> ShotFactors(SceneDocument& doc, int32_t* undetermined) {
  const int32_t n = RowCount(doc, SHOT);
  std::vector<Factors> out(n);
  *undetermined = 0;
  for (int32_t i = 0; i < n; ++i) {
    std::string name;
    // The name tried first is the file of the shot's start frame; the shot name is the fallback.
    if (ShotRuntime* runtime = doc.shot_runtimes().Find(i)) {
      const int32_t start = SafeStoreInt(doc, 0, SHOT, i, SHOT_START);
      if (char* file = runtime->FrameFileName(start)) {
        name = file;
        std::free(file);
      }
    }
    if (name.empty() && doc.GetSafeType(SHOT, i, SHOT_NAME) == DT_STR) {
      StringBuf text;
      GetStoreText(doc, &text, SHOT, i, SHOT_NAME);
      name = text.Text();
    }
    int32_t w = 0, h = 0;
    if (!name.empty() && FileReadable(name)) {
      doc.shot_runtimes().FrameSize(i, &w, &h);
    } else {
      w = SafeStoreInt(doc, 0, SHOT, i, kOutputWidthAttr);
      h = SafeStoreInt(doc, 0, SHOT, i, kOutputHeightAttr);
    }
    // For 1920×1080 the factors are x = 1919/1920 ≈ 0.99948 and y = 1079/1080 ≈ 0.99907.
    if (w > 0 && h > 0)
      out[i] = Factors{(w - 1.0) / w, (h - 1.0) / h};
    else
      ++*undetermined;
  }
  return out;
}

// For xs < 1 the tangent grows, so the angle widens: a 90° angle with xs 0.5 becomes 2·atan(2) ≈
// 126.9°.
double WiderAngle(double angle, double xs) { return 2 * std::atan(std::tan(angle / 2) / xs); }

void ScaleFovList(SceneDocument& doc, int32_t o, int32_t attr, double xs) {
  if (doc.GetSafeType(OBJECT, o, attr) != DT_LIS || doc.GetType(OBJECT, o, attr, 0) != DT_FOVKEY)
    return;
  for (int32_t i = 0; i < doc.GetCount(OBJECT, o, attr); ++i) {
    FovKey key;
    doc.Get(DT_FOVKEY, &key, sizeof(key), OBJECT, o, attr, i);
    // Keys marked invalid keep their stored angle.
    if (key.valid == 0) continue;
    key.fov = WiderAngle(key.fov, xs);
    doc.Set(DT_FOVKEY, &key, sizeof(key), OBJECT, o, attr, i);
  }
}

// Scales the two floats at byte offsets `at` and at + 4 of every element of a list.
void ScaleFloats(SceneDocument& doc, int32_t type, int32_t len, int32_t at, double xs, double ys,
                 int a0, int a1, int a2, int a3 = -1) {
  // A negative a3 selects the three-index path, otherwise the four-index path. Empty lists and
  // lists whose element length differs from `len` are left unchanged.
  const int32_t list_type = a3 < 0 ? doc.GetSafeType(a0, a1, a2) : doc.GetSafeType(a0, a1, a2, a3);
  if (list_type != DT_LIS) return;
  const int32_t n = a3 < 0 ? doc.GetCount(a0, a1, a2) : doc.GetCount(a0, a1, a2, a3);
  if (n == 0 || (a3 < 0 ? doc.GetLen(a0, a1, a2) : doc.GetLen(a0, a1, a2, a3)) != len) return;
  std::vector<uint8_t> elem(len);
  for (int32_t i = 0; i < n; ++i) {
    if (a3 < 0)
      doc.Get(type, elem.data(), len, a0, a1, a2, i);
    else
      doc.Get5(type, elem.data(), len, a0, a1, a2, a3, i);
    float uv[2];
    // memcpy moves the pair in and out of the raw element bytes, and the scaled products are
    // rounded back to float.
    std::memcpy(uv, elem.data() + at, 8);
    uv[0] = static_cast<float>(uv[0] * xs);
    uv[1] = static_cast<float>(uv[1] * ys);
    std::memcpy(elem.data() + at, uv, 8);
    if (a3 < 0)
      doc.Set(type, elem.data(), len, a0, a1, a2, i);
    else
      doc.Set5(type, elem.data(), len, a0, a1, a2, a3, i);
  }
}

void ScaleDouble(SceneDocument& doc, int kind, int row, int attr, double factor) {
  if (doc.GetSafeType(kind, row, attr) == DT_DBL)
    SetStoreDouble(doc, GetStoreDouble(doc, kind, row, attr) * factor, kind, row, attr);
}

void UpdateShots(SceneDocument& doc, const std::vector<Factors>& f) {
  for (int32_t i = 0; i < static_cast<int32_t>(f.size()); ++i) {
    if (f[i].Passed()) continue;
    const double xs = f[i].x;
    // The three coefficients are divided by xs², xs³ and xs⁴; only v[0] changes, since the second
    // factor is 1.
    ScaleGenKeyList(doc, SHOT, i, SHOT_PREDISTORT, 1 / (xs * xs), 1);
    ScaleGenKeyList(doc, SHOT, i, SHOT_PRECUBIC, 1 / (xs * xs * xs), 1);
    ScaleGenKeyList(doc, SHOT, i, kShotQuarticAttr, 1 / (xs * xs * xs * xs), 1);
    if (doc.GetSafeType(SHOT, i, SHOT_GYRO_FIXFOV) == DT_LIS &&
        doc.GetType(SHOT, i, SHOT_GYRO_FIXFOV, 0) == DT_GENKEY) {
      for (int32_t k = 0; k < doc.GetCount(SHOT, i, SHOT_GYRO_FIXFOV); ++k) {
        GenKey key;
        doc.Get(DT_GENKEY, &key, sizeof(key), SHOT, i, SHOT_GYRO_FIXFOV, k);
        key.v[0] = WiderAngle(key.v[0], xs);
        doc.Set(DT_GENKEY, &key, sizeof(key), SHOT, i, SHOT_GYRO_FIXFOV, k);
      }
    }
  }
}

void UpdateTrackersAndObjects(SceneDocument& doc, const std::vector<Factors>& f) {
  const int32_t shots = static_cast<int32_t>(f.size());
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t) {
    // Trackers whose shot index falls outside the factor list or whose factors are (1, 1) are
    // skipped, and planar trackers are never rescaled.
    const int32_t s = doc.trackers().ShotOf(t);
    if (s < 0 || s >= shots || f[s].Passed()) continue;
    if (SafeStoreInt(doc, 0, TRACKER, t, TRACKER_TYPE) == TRK_TYPE_PLANAR) continue;
    // Key elements are 12 bytes and history elements 16 bytes; both hold the coordinate pair at
    // byte offset 4.
    ScaleFloats(doc, DT_TRACKERKEY, 12, 4, f[s].x, f[s].y, TRACKER, t, TRACKER_KEY);
    ScaleFloats(doc, DT_TRACKERHIST, 16, 4, f[s].x, f[s].y, TRACKER, t, TRACKER_HIST);
    for (int32_t a : {TRACKER_SIZE, TRACKER_XSRCH, TRACKER_OFFSET})
      ScaleGenKeyList(doc, TRACKER, t, a, f[s].x, f[s].y);
  }
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o) {
    // A missing shot index reads as -1, so such objects are skipped.
    const int32_t s = SafeStoreInt(doc, -1, OBJECT, o, OBJ_SHOT);
    if (s < 0 || s >= shots || f[s].Passed()) continue;
    const double xs = f[s].x;
    ScaleFovList(doc, o, OBJ_FOVSEED, xs);
    ScaleFovList(doc, o, OBJ_FOVHIST, xs);
    ScaleDouble(doc, OBJECT, o, OBJ_DISTORT, 1 / (xs * xs));
    ScaleDouble(doc, OBJECT, o, 117, 1 / (xs * xs * xs));
    ScaleDouble(doc, OBJECT, o, 118, 1 / (xs * xs * xs * xs));
    if (doc.GetSafeType(OBJECT, o, 119) == DT_POINT) {
      Point p = GetStorePoint(doc, OBJECT, o, 119);
      p.x *= xs;
      p.y *= f[s].y;
      SetStorePoint(doc, p, OBJECT, o, 119);
    }
  }
}

void UpdateBlipsAndPresets(SceneDocument& doc, const std::vector<Factors>& f) {
  const int32_t shots = static_cast<int32_t>(f.size());
  // The loop is bounded by both the shot count and the blip row count; non-table rows are skipped.
  for (int32_t s = 0; s < std::min(shots, RowCount(doc, kBlipKind)); ++s) {
    if (f[s].Passed() || doc.GetSafeType(kBlipKind, s) != DT_NOD) continue;
    for (int32_t frame = 0; frame < doc.GetCount(kBlipKind, s); ++frame)
      ScaleFloats(doc, DT_BLIP, 32, 8, f[s].x, f[s].y, kBlipKind, s, frame);
  }
  // p advances only when the preset is kept, so after a Delete the same index is read again.
  for (int32_t p = 0; p < RowCount(doc, PREPSET);) {
    const int32_t s = SafeStoreInt(doc, -1, PREPSET, p, 0);
    if (s < 0 || s >= shots) {
      doc.Delete(1, PREPSET, p);
      continue;
    }
    if (!f[s].Passed()) {
      const double xs = f[s].x;
      ScaleGenKeyList(doc, PREPSET, p, SHOT_PREDISTORT, 1 / (xs * xs), 1);
      ScaleGenKeyList(doc, PREPSET, p, SHOT_PRECUBIC, 1 / (xs * xs * xs), 1);
      ScaleGenKeyList(doc, PREPSET, p, kShotQuarticAttr, 1 / (xs * xs * xs * xs), 1);
    }
    ++p;
  }
}

}  // namespace

// Needs a list whose element 0 is a GenKey; every key has v[0] multiplied by a and v[1] by b.
void ScaleGenKeyList(SceneDocument& doc, int kind, int row, int attr, double a, double b) {
  if (doc.GetSafeType(kind, row, attr) != DT_LIS || doc.GetType(kind, row, attr, 0) != DT_GENKEY)
    return;
  for (int32_t i = 0; i < doc.GetCount(kind, row, attr); ++i) {
    GenKey key;
    doc.Get(DT_GENKEY, &key, sizeof(key), kind, row, attr, i);
    key.v[0] *= a;
    key.v[1] *= b;
    doc.Set(DT_GENKEY, &key, sizeof(key), kind, row, attr, i);
  }
}

int UpgradeUvCoordinates(SceneDocument& doc) {
  // The shot runtimes are rebuilt before any frame file name or frame size is asked for.
  doc.shot_runtimes().Clear();
  doc.shot_runtimes().Rebuild(doc);
  int32_t undetermined = 0;
  const std::vector<Factors> factors = ShotFactors(doc, &undetermined);
  const int32_t n = static_cast<int32_t>(factors.size());
  StringBuf text;
  // This also holds when there are no shots (0 of 0), so nothing is updated and 0 is returned.
  if (undetermined == n) {
    text.Format(
        "There are %d of %d shots where the shot's prior resolution cannot be determined, "
        "so the UV values cannot be updated. Non-updated shots will have tiny subpixel "
        "shifts versus how they were originally written.",
        undetermined, n);
    Ui().ShowMessage(text.Text(), "Moltrave", kMbOk | kMbIconWarning);
    return 0;
  }
  if (undetermined > 0) {
    text.Format(
        "There are %d of %d shots where the shot's prior resolution cannot be determined, "
        "so the UV values cannot be updated. Update the shots that can be determined, or "
        "skip them all? (Non-updated shots will have tiny subpixel shifts versus how they "
        "were originally written.)",
        undetermined, n);
    // Answering No leaves every shot unchanged; only a completed update returns 1.
    if (Ui().ShowMessage(text.Text(), "Moltrave", kMbYesNo | kMbIconWarning) == kIdNo) return 0;
  }
  ShowStatus("Updating UV coordinates, may take a little.");
  Stopwatch watch;
  // The start count is set by hand just before the updates, so Elapsed times only the three update
  // passes.
  watch.start_count = ReadPerformanceCounter();
  UpdateShots(doc, factors);
  UpdateTrackersAndObjects(doc, factors);
  UpdateBlipsAndPresets(doc, factors);
  text.Format("Upgrade complete, %.3f sec", watch.Elapsed());
  ShowStatus(text.Text());
  return 1;
}

}  // namespace molt
