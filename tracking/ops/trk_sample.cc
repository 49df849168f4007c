// Tracker questions of the time bar, the camera view and scripts: how well each frame is
// covered by trackers, linking the selected tracker, and the average image colour under a
// tracker.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/shot_runtime.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/projection/map3d.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "solver/min_tracker_counts.h"
#include "tracking/ops/tracker_lists.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_frames.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// This preference number gives the tracker count at which a frame gets the safest colour; the
// default is 12.
constexpr int32_t kPrefSafeCount = 46;
constexpr double kPi = 3.14159265358979323846;

// The number n of a name that reads as "Tracker<n>", or -1.
int64_t TrackerNumber(const StringBuf& name) {
  static const char kPrefix[] = "Tracker";
  if (std::strncmp(name.Text(), kPrefix, sizeof(kPrefix) - 1) != 0) return -1;
  const char* digits = name.Text() + sizeof(kPrefix) - 1;
  // A digit must follow "Tracker" directly. strtoll then reads only the leading digits, so
  // "Tracker12L" gives 12 and "TrackerX" gives -1. Values above INT32_MAX are clamped.
  if (*digits < '0' || *digits > '9') return -1;
  char* stop = nullptr;
  const long long n = std::strtoll(digits, &stop, 10);
  return n > INT32_MAX ? INT32_MAX : n;
}

// This matches any name that starts with "Tracker", numbered or not.
bool BeginsTracker(const StringBuf& name) { return std::strncmp(name.Text(), "Tracker", 7) == 0; }

Vector TrackerPoint(const SceneStore& s, int32_t t) {
  // The solved position is used when the tracker is solved, otherwise its seed.
  const int32_t attr = SafeStoreInt(s, 0, TRACKER, t, TRACKER_ISSOLVED) ? TRACKER_SOLVE : TRACKER_SEED;
  return SafeStoreValue<Vector>(s, DT_VECTOR, Vector{}, TRACKER, t, attr);
}

}  // namespace

// The output is indexed by absolute frame number from 0 to g. Frames before f keep colors[0], and
// the rest are coloured by how many valid segments cover them.
void TrkAxs::TrackerCountColors(int first, int last, const int32_t colors[5], Tab<int32_t>* out) {
  out->Clear();
  if (!doc_) return;
  SceneDocument& doc = *doc_;
  const int32_t active = *active_object_;
  const int32_t shot = SafeStoreInt(doc, -1, OBJECT, active, OBJ_SHOT);
  const int32_t S = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
  const int32_t E = SafeStoreInt(doc, 0, SHOT, shot, SHOT_END);
  const int32_t f = std::clamp(first, S, std::max(S, E));
  // One frame past last is included when the shot allows it. If E < S, both limits clamp to S.
  const int32_t g = std::clamp(last + 1, S, std::max(S, E));
  // Returning here leaves the output empty.
  if (g < 0) return;
  out->SetCount(g + 1);
  for (int32_t& c : *out) c = colors[0];
  if (g < f) return;

  Tab<int32_t> runs, hold;
  doc.objects().HoldRanges(active, S, E, &runs, &hold);
  // Valid segments (a frame and the next both tracked) per frame, far and near apart.
  std::vector<int32_t> far(static_cast<size_t>(g) + 2, 0), near(static_cast<size_t>(g) + 2, 0);
  Tab<int32_t> spans;
  const int32_t n = ObjectTrackerCount(active);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = ObjectTrackerAt(active, i);
    if (t < 0 || t >= TrackerCount() || IsZWT(t)) continue;
    const TrackerFrames frames(*this, t);
    const int32_t u = frames.count();
    if (u <= 0) continue;
    std::vector<int32_t>& count = IsFar(t) ? far : near;
    // The spans come in start/stop pairs. Capping stop at E keeps j + 1 within the shot, so the
    // two frames of each counted segment are both inside it.
    EnableSpans(t, f, std::min(u - 1, g), &spans);
    for (int32_t k = 0; k + 1 < spans.Count(); k += 2) {
      const int32_t stop = std::min(spans[k + 1], E);
      for (int32_t j = spans[k]; j < stop; ++j)
        if ((frames.Stored(j).flags & kHistValid) && (frames.Stored(j + 1).flags & kHistValid))
          ++count[j];
    }
  }
  const MinTrackerCounts need = SolveMinTrackerCounts(doc, active);
  const int32_t safe = PrefIntOr(kPrefSafeCount, 12);
  const int32_t mode = SafeStoreInt(doc, 0, OBJECT, active, OBJ_SOLVEMD);
  for (int32_t i = f; i <= g; ++i) {
    // Frames inside a hold range, and objects in solve mode 2 or 3, are judged by far trackers
    // against the far minimums.
    const bool by_far = (i < hold.Count() && hold[i]) || mode == 2 || mode == 3;
    const int32_t c = by_far ? far[i] : near[i];
    const int32_t m = by_far ? need.far_min : need.normal_min;
    const int32_t l = by_far ? need.far_lower : need.normal_lower;
    (*out)[i] = c >= m ? (c >= safe ? colors[4] : colors[3]) : (c >= l ? colors[2] : colors[1]);
  }
  // No segment starts at the shot's last frame: it shows its neighbour's colour.
  if (g == E && g > f) (*out)[g] = (*out)[g - 1];
}

// Links the single selected tracker to *target. On the same object, or for a negative target, only
// the link is written. On an unrelated object it becomes a full XYZ lock. For the stereo partner,
// the eyes' trackers are also paired by name and settings.
void LinkSelectedTracker(SceneDocument& doc, int32_t* target, int key_flags) {
  TrkAxs& trk = doc.trackers();
  if (trk.SelectedCount() != 1) return;
  const int32_t h = trk.SelectedAt(0);
  const int32_t t = *target;
  // A negative target passes this test and is stored as the link as it is.
  if (t == h || t >= trk.TrackerCount()) return;
  const int32_t h_object = trk.ObjectOf(h);
  if (t < 0 || trk.ObjectOf(t) == h_object) {
    SetStoreInt(doc, t, TRACKER, h, TRACKER_LINK);
    // Bit 4 of key_flags sets the link distance to the current 3-D distance between the two
    // trackers. Each tracker's point is its solved position when solved, otherwise its seed.
    if ((key_flags & 4) && t >= 0)
      SetStoreDouble(doc, Length(TrackerPoint(doc, h) - TrackerPoint(doc, t)), TRACKER, h,
                     TRACKER_DIST);
    return;
  }
  if (doc.objects().StereoPartner(h_object) != trk.ObjectOf(t)) {
    SetStoreInt(doc, t, TRACKER, h, TRACKER_LINK);
    SetStoreDouble(doc, 0.0, TRACKER, h, TRACKER_DIST);
    trk.SetAxisLocks(h, kAxisLockXYZ);
    return;
  }
  // A stereo pair: the dominance setting decides which eye's tracker holds the link.
  const int32_t shot = SafeStoreInt(doc, -1, OBJECT, h_object, OBJ_SHOT);
  const int32_t dominance = SafeStoreInt(doc, 0, SHOT, shot, SHOT_STDOMIN);
  const bool h_is_left = doc.objects().StereoLeft(h_object) == h_object;
  const int32_t left = h_is_left ? h : t, right = h_is_left ? t : h;
  // With dominance 0 or 2 the right eye's tracker holds the link to the left one; with any other
  // value the left one holds it.
  const int32_t holder = (dominance == 0 || dominance == 2) ? right : left;
  const int32_t other = holder == left ? right : left;
  SetStoreInt(doc, other, TRACKER, holder, TRACKER_LINK);

  StringBuf left_name, right_name, name;
  trk.GetName(left, &left_name);
  trk.GetName(right, &right_name);
  const bool left_default = BeginsTracker(left_name), right_default = BeginsTracker(right_name);
  // When both names are default, both take one new name numbered above every "Tracker<n>" in the
  // scene. For example, with a highest of Tracker41 they become "Tracker42L" and "Tracker42R".
  if (left_default && right_default) {
    int64_t highest = 0;
    for (int32_t k = 0; k < trk.TrackerCount(); ++k) {
      trk.GetName(k, &name);
      highest = std::max(highest, TrackerNumber(name));
    }
    left_name.AssignText("Tracker");
    left_name.AppendInt(static_cast<int>(std::min<int64_t>(highest + 1, INT32_MAX)));
    right_name.Assign(left_name);
  } else if (right_default) {
    right_name.Assign(left_name);
  } else if (left_default) {
    left_name.Assign(right_name);
  }
  left_name.AppendChar('L');
  right_name.AppendChar('R');
  trk.SetName(left, left_name.Text());
  trk.SetName(right, right_name.Text());

  // If either tracker is ZWT, both become ZWT.
  if (trk.IsZWT(left) || trk.IsZWT(right)) {
    SetStoreInt(doc, 1, TRACKER, left, TRACKER_ISZWT);
    SetStoreInt(doc, 1, TRACKER, right, TRACKER_ISZWT);
  }
  const int32_t far_left = SafeStoreInt(doc, 0, TRACKER, left, TRACKER_WANTFAR);
  const int32_t far_right = SafeStoreInt(doc, 0, TRACKER, right, TRACKER_WANTFAR);
  // When only one tracker wants far, that one is cleared, so neither wants far afterwards.
  if ((far_left != 0) != (far_right != 0))
    SetStoreInt(doc, 0, TRACKER, far_left ? left : right, TRACKER_WANTFAR);
  SetStoreDouble(doc, 0.0, TRACKER, holder, TRACKER_DIST);
  trk.SetAxisLocks(holder, kAxisLockXYZ);
}

// Returns 1 and sets rgb to the window-weighted mean colour in the tracker's box. Returns 0 on
// every failure, with rgb left at zero. Planar trackers are handed to PlanarAvgColor.
int TrkAxs::AvgImageColor(int32_t tracker, int frame, int is3d, Vector* rgb) {
  *rgb = Vector{};
  if (!doc_) return 0;
  SceneDocument& doc = *doc_;
  if (Type(tracker) == TRK_TYPE_PLANAR) return PlanarAvgColor(tracker, frame, rgb);
  Point pos;
  Vector point;
  const bool solved = SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_ISSOLVED) != 0;
  const bool seeded = SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_ISSEED) != 0;
  if (is3d && (solved || seeded)) {
    if (solved ? !SolvedPosAt(tracker, frame, &point) : !SeedPosAt(tracker, frame, &point))
      return 0;
    Map3DUV map(&doc);
    int32_t object = ObjectOf(tracker);
    map.SetupFrame(Transform::Identity(), frame, &object);
    if (!map.ProjectUnit(point, &pos.x, &pos.y)) return 0;
  } else if (!(HistAt(tracker, frame, &pos, nullptr, 0) & kHistValid)) {
    return 0;
  }
  const Point wh = SizeRawAt(tracker, frame);
  const int32_t active_shot = SafeStoreInt(doc, -1, OBJECT, *active_object_, OBJ_SHOT);
  const bool has_shot = active_shot >= 0 && active_shot < doc.shot_runtimes().Count();
  const int32_t W = has_shot ? doc.shot_runtimes().Width(active_shot) : ShotRuntime::kDefaultWidth;
  const int32_t H = has_shot ? doc.shot_runtimes().Height(active_shot) : ShotRuntime::kDefaultHeight;
  auto edge = [](double v) { return std::lround(v); };
  // The box is pos plus or minus the size, converted to pixel centres by (v + 1) * W / 2 - 0.5.
  // For example, pos.x = 0, size 0.0105 and W = 1000 give x0 = lround(494.25) = 494 and x1 =
  // lround(504.75) = 505.
  const long x0 = std::max(0L, edge((pos.x - wh.x + 1) * W / 2 - 0.5));
  const long x1 = std::min<long>(W - 1, edge((pos.x + wh.x + 1) * W / 2 - 0.5));
  const long y0 = std::max(0L, edge((pos.y - wh.y + 1) * H / 2 - 0.5));
  const long y1 = std::min<long>(H - 1, edge((pos.y + wh.y + 1) * H / 2 - 0.5));
  // A box lying wholly outside the frame is empty after clipping and gives 0.
  if (x1 < x0 || y1 < y0) return 0;
  const int32_t shot = ShotOf(tracker);
  if (!doc.shot_runtimes().Find(shot)) return 0;
  ImgBuffer* image = doc.shot_runtimes().FetchFrame(shot, frame, 0);
  if (!image) return 0;
  // The fetched frame may be smaller than the size the box was clipped to.
  if (x1 >= image->Wid() || y1 >= image->Hei() || !image->HasPixels()) {
    image->Release();
    return 0;
  }
  const int32_t cols = static_cast<int32_t>(x1 - x0 + 1), rows = static_cast<int32_t>(y1 - y0 + 1);
  // Each row is read as three floats per pixel, in red, green, blue order.
  std::vector<float> row(static_cast<size_t>(cols) * 3);
  // A cosine window over the box, 1 at its centre and 0 at its rim.
  const double cx = (cols - 1) / 2.0, cy = (rows - 1) / 2.0;
  double sum_w = 0;
  Vector sum;
  for (int32_t i = 0; i < rows; ++i) {
    image->GetRowFloat(static_cast<int32_t>(x0), static_cast<int32_t>(y0) + i, cols, row.data());
    for (int32_t j = 0; j < cols; ++j) {
      // Dividing by cx + 1 keeps the rim pixels just inside the unit radius. For example, with 11
      // columns an edge pixel gets dx = -5/6 and a weight of cos(75°), about 0.26. The corners
      // fall beyond radius 1 and are clamped to 0.
      const double dx = (j - cx) / (cx + 1), dy = (i - cy) / (cy + 1);
      const double w = std::max(0.0, std::cos(std::sqrt(dx * dx + dy * dy) * kPi / 2));
      sum += Vector{row[3 * j], row[3 * j + 1], row[3 * j + 2]} * w;
      sum_w += w;
    }
  }
  // The fetched frame is released on this path and on the size-check path above.
  image->Release();
  if (!(sum_w > 0)) return 0;
  *rgb = sum * (1.0 / sum_w);
  return 1;
}

}  // namespace molt
