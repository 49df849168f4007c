/*
 * Edits roto splines in the scene store. Each spline has a SPLINE row with its flags, name, enable
 * list and per-vertex corner and selection lists, and a SPLINK row of the same index whose list
 * per vertex holds one RotoKey per frame. NewSpline builds both rows from a shape, then sets
 * corners and fills non-key frames through InterpolateVertex. DeleteSpline removes both rows and
 * renumbers the shots' spline lists. Edits raise the scene's spline-changed flag first.
 */
#include "curves/roto_axs.h"

#include <vector>

#include "panels/warn_locked.h"
#include "scene/item_attr_numbers.h"
#include "scene/item_names.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/unique_id.h"

namespace molt {
namespace {

// Written as entry 0 of a new spline's enable list.
constexpr uint32_t kEnableOnFromZero = 0x80000000u;

struct Vertex {
  float x, y;
};

}  // namespace

int32_t RotoAxs::SplineCount() const { return RowCount(*scene_, SPLINE); }

// A spline without a lock field counts as unlocked.
bool RotoAxs::Locked(int32_t s) const { return SafeStoreInt(*scene_, 0, SPLINE, s, SPLINE_LOCK) != 0; }

int32_t RotoAxs::NewSpline(int shot, int kind, const Point* a, const Point* b) {
  // The shot's aspect, or 1 without a shot; it scales the full-frame and default shapes.
  const double h = shot >= 0 ? GetStoreDouble(*scene_, SHOT, shot, SHOT_ASPECT) : 1.0;
  // The new spline goes at the end, so its index is the current count.
  const int32_t s = SplineCount();
  scene_->NewNodeTab(SPLINE, s);
  SetStoreId(*scene_, NewUniqueId(), SPLINE, s, SPLINE_UID);
  NewStoreList(*scene_, DT_INT, int32_t{-1}, SPLINE, s, SPLINE_CORNER);
  NewStoreList(*scene_, DT_INT, int32_t{0}, SPLINE, s, SPLINE_VTXSEL);
  scene_->NewNodeTab(SPLINK, s);
  SetStoreInt(*scene_, -1, SPLINE, s, SPLINE_OBJ);
  SetStoreInt(*scene_, shot, SPLINE, s, SPLINE_SHOT);
  SetStoreInt(*scene_, 1, SPLINE, s, SPLINE_SHOW);
  SetStoreInt(*scene_, 0, SPLINE, s, SPLINE_INVERT);
  SetStoreInt(*scene_, 0, SPLINE, s, SPLINE_IGNORE);
  SetStoreInt(*scene_, 0, SPLINE, s, SPLINE_LOCK);
  SetStoreInt(*scene_, kNoChosenColor, SPLINE, s, SPLINE_COLOR);
  StringBuf name;
  FirstFreeName(
      "Spline%d", 1,
      [this](const char* n) { return RowNameExists(*scene_, SPLINE, SPLINE_NAME, n); }, &name);
  SetStoreText(*scene_, name.Text(), SPLINE, s, SPLINE_NAME);
  NewStoreList(*scene_, DT_ENABLEKEY, int32_t{-1}, SPLINE, s, SPLINE_ENA);
  const uint32_t on = kEnableOnFromZero;
  // Overwrites entry 0 of the list just made.
  scene_->Set(DT_ENABLEKEY, &on, 4, SPLINE, s, SPLINE_ENA, 0);
  scene_->NewNodeTab(SPLINE, s, SPLINE_UATTR);

  // Vertex values at frame 0, computed in single precision as they are stored.
  std::vector<Vertex> v;
  const float hf = static_cast<float>(h);
  switch (kind) {
    case kSplineFullFrame:
      v = {{0, 0}, {1, 0}, {hf, -1}, {hf, 1}, {-hf, 1}, {-hf, -1}};
      break;
    case kSplineBox: {
      const Point pa = a ? *a : Point{}, pb = b ? *b : Point{};
      const float mx = static_cast<float>((pa.x + pb.x) / 2), my = static_cast<float>((pa.y + pb.y) / 2);
      const float w = static_cast<float>(pa.x > pb.x ? pa.x : pb.x) - mx;
      const float top = static_cast<float>(pa.y > pb.y ? pa.y : pb.y) - my;
      // The half height over the half width, or the half height alone when the box has no width.
      // With a = (0,0) and b = (4,2): mx 2, my 1, w 2, top 1, c 0.5.
      const float c = w != 0 ? top / w : top;
      v = {{mx, my}, {w, 0}, {-1, -c}, {1, -c}, {1, c}, {-1, c}};
      break;
    }
    case kSplineCircle: {
      const Point pa = a ? *a : Point{}, pb = b ? *b : Point{};
      const float mx = static_cast<float>((pa.x + pb.x) / 2), my = static_cast<float>((pa.y + pb.y) / 2);
      // With a = (2,0) and b = (0,0): centre (1,0), second vertex (0.8,0).
      v = {{mx, my},
           {(static_cast<float>(pa.x) - mx) * 0.8f, (static_cast<float>(pa.y) - my) * 0.8f},
           {1.25f, 0},
           {0, 1.25f},
           {-1.25f, 0},
           {0, -1.25f}};
      break;
    }
    default:
      // Other kinds get two vertices.
      v = {{0, 0}, {hf * 0.5f, 0}};
      break;
  }
  // Each vertex list starts with one empty entry, which the key with flag 1 then overwrites at
  // frame 0.
  const RotoKey none{0, 0, 0};
  for (int32_t k = 0; k < static_cast<int32_t>(v.size()); ++k) {
    scene_->NewList(DT_ROTOKEY, &none, sizeof(none), SPLINK, s, k);
    SetStoreInt(*scene_, 0, SPLINE, s, SPLINE_CORNER, k);
    SetStoreInt(*scene_, 0, SPLINE, s, SPLINE_VTXSEL, k);
    const RotoKey key{1, v[k].x, v[k].y};
    scene_->Set(DT_ROTOKEY, &key, sizeof(key), SPLINK, s, k, 0);
  }
  // Only full-frame and box shapes get corners, and only from vertex 2 on. The lock was set to 0
  // above, so SetCorner does not refuse here.
  const int32_t corner = kind == kSplineFullFrame || kind == kSplineBox ? 1 : 0;
  for (int32_t k = 0; k < static_cast<int32_t>(v.size()); ++k)
    SetCorner(s, k, k >= 2 ? corner : 0);
  for (int32_t k = 0; k < static_cast<int32_t>(v.size()); ++k) InterpolateVertex(s, k);
  if (shot >= 0) {
    // Appends the spline's index at the end of the shot's spline list.
    const int32_t n = scene_->GetCount(SHOT, shot, SHOT_SPLINES);
    SetStoreInt(*scene_, s, SHOT, shot, SHOT_SPLINES, n);
  }
  return s;
}

void RotoAxs::DeleteSpline(int32_t s) {
  SetSplinesChanged(1);
  scene_->Delete(1, SPLINE, s);
  scene_->Delete(1, SPLINK, s);
  const int32_t shots = RowCount(*scene_, SHOT);
  for (int32_t shot = 0; shot < shots; ++shot) {
    // Shots without a spline list are skipped.
    if (scene_->GetSafeType(SHOT, shot, SHOT_SPLINES) != DT_LIS) continue;
    for (int32_t i = 0; i < scene_->GetCount(SHOT, shot, SHOT_SPLINES);) {
      const int32_t entry = GetStoreInt(*scene_, SHOT, shot, SHOT_SPLINES, i);
      if (entry == s) {
        scene_->Delete(1, SHOT, shot, SHOT_SPLINES, i);
        continue;  // the walk stays at the same position
      }
      // Rows after s moved down by one: with s = 2, entry 2 is removed and entry 3 becomes 2.
      if (entry > s) SetStoreInt(*scene_, entry - 1, SHOT, shot, SHOT_SPLINES, i);
      ++i;
    }
  }
  // Empties the scene's key selection, all n entries from index 0, when it is a node.
  if (scene_->GetSafeType(SCENE, SCENE_KEYSEL) == DT_NOD) {
    const int32_t n = scene_->GetCount(SCENE, SCENE_KEYSEL);
    if (n > 0) scene_->Delete(n, SCENE, SCENE_KEYSEL, 0);
  }
}

void RotoAxs::SetSplinesChanged(int32_t flag) {
  // The default is the opposite of flag, so a missing field is always written; an equal value is
  // left alone.
  if (SafeStoreInt(*scene_, flag ? 0 : 1, SCENE, SCENE_SPLCHG) != flag)
    SetStoreInt(*scene_, flag, SCENE, SCENE_SPLCHG);
}

int32_t RotoAxs::SelectedSpline() const {
  const int32_t s = SafeStoreInt(*scene_, -1, SCENE, SCENE_SELSPLINE);
  // An index out of range reads as no selection (-1).
  return s >= 0 && s < SplineCount() ? s : -1;
}

void RotoAxs::SelectSpline(int32_t s) {
  SetStoreInt(*scene_, s, SCENE, SCENE_SELSPLINE);
  // Choosing a spline clears the main selection through the callback, when one is set; a negative
  // index only clears the spline choice.
  if (s < 0) return;
  if (clear_main_selection_) clear_main_selection_();
}

void RotoAxs::SetCorner(int32_t s, int32_t vertex, int32_t flag) {
  if (Locked(s)) {
    WarnLocked();
    return;
  }
  SetSplinesChanged(1);
  SetStoreInt(*scene_, flag, SPLINE, s, SPLINE_CORNER, vertex);
}

// Frames with the key flag stay as they are. The others take the first key's value before it, the
// last key's after it, and a linear blend between two keys; with no keys every frame becomes
// (0,0).
void RotoAxs::InterpolateVertex(int32_t s, int32_t vertex) {
  SetSplinesChanged(1);
  const int32_t n = scene_->GetCount(SPLINK, s, vertex);
  std::vector<RotoKey> frames(n);
  for (int32_t f = 0; f < n; ++f)
    scene_->Get(DT_ROTOKEY, &frames[f], sizeof(RotoKey), SPLINK, s, vertex, f);
  std::vector<int32_t> keys;
  for (int32_t f = 0; f < n; ++f)
    if (frames[f].key) keys.push_back(f);
  size_t next = 0;  // the first key after the frame
  for (int32_t f = 0; f < n; ++f) {
    while (next < keys.size() && keys[next] <= f) ++next;
    if (frames[f].key) continue;
    double x = 0, y = 0;
    if (!keys.empty()) {
      if (next == 0) {
        x = frames[keys.front()].x;
        y = frames[keys.front()].y;
      } else if (next == keys.size()) {
        x = frames[keys.back()].x;
        y = frames[keys.back()].y;
      } else {
        const RotoKey& p = frames[keys[next - 1]];
        const RotoKey& q = frames[keys[next]];
        // Keys at frames 0 and 4 give t = 0.25 at frame 1.
        const double t = static_cast<double>(f - keys[next - 1]) / (keys[next] - keys[next - 1]);
        x = p.x + (static_cast<double>(q.x) - p.x) * t;
        y = p.y + (static_cast<double>(q.y) - p.y) * t;
      }
    }
    const RotoKey value{0, static_cast<float>(x), static_cast<float>(y)};
    // Unchanged frames are not written back.
    if (value.x != frames[f].x || value.y != frames[f].y)
      scene_->Set(DT_ROTOKEY, &value, sizeof(value), SPLINK, s, vertex, f);
  }
}

}  // namespace molt
