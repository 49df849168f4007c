// What the views show of a tracker in 3-D: its solved point projected into its camera's image,
// and the description text of the camera and perspective views' tooltips.
#include <cmath>

#include "foundation/error_log.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/projection/map3d.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// The decimals of 3-D values: about five significant digits at the scene's scale. A world
// size that is not positive (a damaged or unfinished scene) counts as 1.
int Decimals(double world_size) {
  // The test is written as !(world_size > 0) so that NaN also falls back to 1, along with zero,
  // negative and infinite sizes.
  if (!(world_size > 0) || !std::isfinite(world_size)) world_size = 1;
  // For example, a world size of 250 gives lround(5 - 2.398) = 3 decimals. A size of 1 gives 5,
  // and any size of 100000 or more gives 0 or less, which is clamped to 0.
  const long n = std::lround(5 - std::log10(world_size));
  return n > 0 ? static_cast<int>(n) : 0;
}

// A stored position in the axes the user sees: mode 0 as stored, 1 (x, z, -y), 2 (x, z, y).
Vector Shown(const Vector& p, int32_t axes) {
  if (axes == 1) return Vector{p.x, p.z, -p.y};
  if (axes == 2) return Vector{p.x, p.z, p.y};
  return p;
}

void AppendFixed(StringBuf* out, double v, int decimals) {
  StringBuf number;
  // The "*" takes the precision from the decimals argument, so every 3-D value of one tooltip uses
  // the same number of decimals.
  number.Format("%.*f", decimals, v);
  out->Append(number);
}

}  // namespace

// Returns false when there is no document, when the tracker has no object, or when it has no
// solved position at the frame. The map is set up for that frame and object before projecting.
bool TrkAxs::ProjectSolvedAt(int32_t tracker, int frame, Point* out) const {
  if (!doc_) return false;
  Map3DUV map(doc_);
  int32_t object = ObjectOf(tracker);
  if (object < 0) return false;
  map.SetupFrame(Transform::Identity(), frame, &object);
  Vector p;
  if (!SolvedPosAt(tracker, frame, &p)) return false;
  double u = 0, v = 0;
  const int ok = map.ProjectUnit(p, &u, &v);
  // The output is written even when ProjectUnit reports failure, so callers must check the return
  // value rather than the point.
  out->x = u;
  out->y = v;
  return ok != 0;
}

// Builds lines joined by "\r\n". They are the name with flag words, the object name, the 2-D pixel
// position, the locks, and the 3-D position with its error. Each of the later lines appears only
// when it applies.
void TrkAxs::InfoText(int32_t tracker, int frame, StringBuf* out) const {
  out->Clear();
  if (!doc_) return;
  SceneDocument& doc = *doc_;
  int32_t axes = SafeStoreInt(doc, 0, SCENE, SCENE_AXES);
  if (axes < 0 || axes > 2) {
    // A setting this program does not know: say so, and show the stored axes.
    StringBuf text;
    text.Format("The scene's axis setting %d is not known; tracker coordinates are shown as stored.",
                axes);
    PostError(text.Text());
    axes = 0;
  }
  const int32_t object = ObjectOf(tracker);
  const int32_t camera = object >= 0 ? doc.objects().CameraOf(object) : -1;
  // The decimals follow the world size of the tracker's camera.
  const int n = Decimals(SafeStoreDouble(doc, 1.0, OBJECT, camera, OBJ_WLDSZ));
  const int32_t shot = SafeStoreInt(doc, -1, OBJECT, camera, OBJ_SHOT);
  // The shot index is range-checked before the runtimes are asked, and the default frame size is
  // used otherwise.
  const bool has_shot = shot >= 0 && shot < doc.shot_runtimes().Count();
  const double W = has_shot ? doc.shot_runtimes().Width(shot) : ShotRuntime::kDefaultWidth;
  const double H = has_shot ? doc.shot_runtimes().Height(shot) : ShotRuntime::kDefaultHeight;
  auto get = [&](int32_t attr, int32_t fallback) {
    return SafeStoreInt(doc, fallback, TRACKER, tracker, attr);
  };

  GetName(tracker, out);
  StringBuf words;
  if (get(TRACKER_ISZWT, 0)) words.AppendText("ZWT, ");
  if (IsFar(tracker)) words.AppendText("far, ");
  if (get(TRACKER_CLIFF, 0)) words.AppendText("cliffhanger, ");
  if (get(TRACKER_ISSEED, 0)) words.AppendText("seed, ");
  if (get(TRACKER_AXLOCK, 0) & kAxisPegged) words.AppendText("pegged, ");
  if (get(TRACKER_ISSOLVED, 0) == kIndividSolved) words.AppendText("mocap, ");
  // The fallback of 1 makes a tracker without the attribute count as exportable.
  if (get(TRACKER_EXPORTABLE, 1) == 0) words.AppendText("no export, ");
  if (!words.Empty()) {
    out->AppendText(" (");
    // Every flag word ends in ", ", so dropping the last two bytes removes only the final
    // separator. For example, "far, seed, " becomes "far, seed".
    out->AppendBytes(words.Text(), words.Length() - 2);
    out->AppendText(")");
  }
  out->AppendText("\r\n");

  // The object's name is shown only when the scene has more than one object.
  if (RowCount(doc, OBJECT) > 1 && object >= 0) {
    StringBuf name;
    doc.objects().GetName(object, &name);
    out->Append(name);
    out->AppendText("\r\n");
  }
  Point p;
  if (HistAt(tracker, frame, &p, nullptr, 0) != 0) {
    StringBuf line;
    // Unit coordinates from -1 to 1 map to pixels as (1 + x) / 2 * W. For example, x = 0 with W =
    // 1920 gives 960.0.
    line.Format("2D: %.1f, %.1f\r\n", (1 + p.x) * 0.5 * W, (1 + p.y) * 0.5 * H);
    out->Append(line);
  }
  int32_t locks = get(TRACKER_AXLOCK, 0);
  if (locks & kAxisLockMask) {
    // In axis modes 1 and 2 the shown y and z are the stored z and y. The Y and Z lock bits are
    // therefore swapped so that the letters name the shown axes, while X is unchanged.
    if (axes == 1 || axes == 2)
      locks = (locks & ~(kAxisLockY | kAxisLockZ)) | ((locks & kAxisLockY) ? kAxisLockZ : 0) |
              ((locks & kAxisLockZ) ? kAxisLockY : 0);
    const int32_t link = get(TRACKER_LINK, -1);
    // Without a link, the locks hold the tracker to its seed coordinates, and each locked axis is
    // listed with its shown value.
    if (link < 0) {
      const Vector seed = Shown(
          SafeStoreValue<Vector>(doc, DT_VECTOR, Vector{}, TRACKER, tracker, TRACKER_SEED), axes);
      const double coord[3] = {seed.x, seed.y, seed.z};
      out->AppendText("Locks:");
      for (int i = 0; i < 3; ++i) {
        if (!(locks & (1 << i))) continue;
        out->AppendChar(' ');
        out->AppendChar("xyz"[i]);
        out->AppendChar('=');
        AppendFixed(out, coord[i], n);
      }
    } else {
      for (int i = 0; i < 3; ++i)
        if (locks & (1 << i)) out->AppendChar("XYZ"[i]);
      out->AppendText(" locked to: ");
      StringBuf name;
      // An out-of-range link index leaves the name empty.
      if (link < TrackerCount()) GetName(link, &name);
      out->Append(name);
      const double dist = SafeStoreDouble(doc, 0.0, TRACKER, tracker, TRACKER_DIST);
      if (dist != 0) {
        out->AppendText(" distance ");
        AppendFixed(out, dist, n);
      }
    }
    out->AppendText("\r\n");
  }
  if (get(TRACKER_ISSOLVED, 0) != 0) {
    const Vector s = Shown(
        SafeStoreValue<Vector>(doc, DT_VECTOR, Vector{}, TRACKER, tracker, TRACKER_SOLVE), axes);
    out->AppendText("3D: ");
    AppendFixed(out, s.x, n);
    out->AppendText(", ");
    AppendFixed(out, s.y, n);
    out->AppendText(", ");
    AppendFixed(out, s.z, n);
    StringBuf line;
    // The stored error is scaled by half the frame width. For example, 0.001 with W = 1920 shows
    // "0.96 hpix".
    line.Format("\r\nError: %.2f hpix\r\n",
                W * 0.5 * SafeStoreDouble(doc, 0.0, TRACKER, tracker, TRACKER_ERR));
    out->Append(line);
  }
  // The last line has no line break.
  if (out->Length() >= 2) {
    // The name line always ends in "\r\n", so whenever a document exists this trim runs and
    // removes the final line break.
    StringBuf trimmed;
    trimmed.AssignMid(*out, 0, out->Length() - 2);
    out->Assign(trimmed);
  }
}

}  // namespace molt
