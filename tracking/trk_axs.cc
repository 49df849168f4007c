#include "tracking/trk_axs.h"

#include <atomic>

#include "foundation/listener_hooks.h"
#include "scene/color_table.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t TRACKER_BLIP = 26;
// Preference colours of trackers without a chosen colour.
constexpr int32_t kColorZwtTracker = 114;    // "CamVu ZWT Trackers"
constexpr int32_t kColorTracker = 10;        // "CamVu Trackers"
constexpr int32_t kColorAutoTracker = 115;   // "CamVu Auto Trackers"
constexpr int32_t kAxisLocksAll = 7;

std::atomic<TrkAxs::ZwtRecalcFn> zwt_hook{nullptr};

struct IndPathElem {
  int32_t flags;
  float x, y, z;
};
static_assert(sizeof(IndPathElem) == 16);

}  // namespace

TrkAxs::TrkAxs(SceneStore* scene, const int32_t* active_object, const int32_t* taffy_flags)
    : scene_(scene), active_object_(active_object), taffy_flags_(taffy_flags) {}

int32_t TrkAxs::TrackerCount() const { return RowCount(*scene_, TRACKER); }

void TrkAxs::SyncCache() {
  {
    std::lock_guard<std::mutex> lock(cache_lock_);
    const int32_t n = TrackerCount();
    Tab<UniqueId> next;
    next.Reserve(n);
    for (int32_t t = 0; t < n; ++t) next.Append(SafeStoreId(*scene_, 0, TRACKER, t, TRACKER_RUID));
    cache_ = std::move(next);
  }
  stale_ = true;
  RefreshSelected();
}

void TrkAxs::RebuildCache() {
  {
    std::lock_guard<std::mutex> lock(cache_lock_);
    cache_.Clear();
  }
  SyncCache();
}

int32_t TrkAxs::CacheCount() const {
  std::lock_guard<std::mutex> lock(cache_lock_);
  return cache_.Count();
}

UniqueId TrkAxs::CacheUid(int32_t i) const {
  std::lock_guard<std::mutex> lock(cache_lock_);
  return cache_[i];
}

void TrkAxs::MarkSelectionStale() {
  stale_ = true;
  scene_->UndoPut(new ReloadSelectionUndo(this));
}

void TrkAxs::RefreshSelected() {
  selected_.Clear();
  stale_ = false;
  const int32_t object = *active_object_;
  if (object < 0 || object >= RowCount(*scene_, OBJECT)) return;
  if (scene_->GetSafeType(OBJECT, object, OBJ_TRACKERS) != DT_LIS) return;
  const int32_t trackers = TrackerCount();
  const int32_t n = scene_->GetCount(OBJECT, object, OBJ_TRACKERS);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = GetStoreInt(*scene_, OBJECT, object, OBJ_TRACKERS, i);
    if (t >= 0 && t < trackers && SafeStoreInt(*scene_, 0, TRACKER, t, TRACKER_ISSEL))
      selected_.Append(t);
  }
}

int32_t TrkAxs::SelectedCount() {
  if (stale_) RefreshSelected();
  return selected_.Count();
}

int32_t TrkAxs::Selected(int32_t i) {
  if (stale_) RefreshSelected();
  return selected_[i];
}

void TrkAxs::ClearSelection() {
  if (stale_) RefreshSelected();
  for (int32_t t : selected_) SetStoreInt(*scene_, 0, TRACKER, t, TRACKER_ISSEL);
  const int32_t meshes = scene_->GetSafeType(SCENE, SCENE_SELMESH) == DT_LIS
                             ? scene_->GetCount(SCENE, SCENE_SELMESH)
                             : 0;
  if (meshes > 0) scene_->Delete(meshes, SCENE, SCENE_SELMESH, 0);
  RaiseSelectionChangeCount();
  MarkSelectionStale();
}

void TrkAxs::SetSelected(int32_t tracker, int32_t flag) {
  SetStoreInt(*scene_, flag, TRACKER, tracker, TRACKER_ISSEL);
  RaiseSelectionChangeCount();
  MarkSelectionStale();
}

int32_t TrkAxs::DisplayColor(int32_t tracker) const {
  const bool alternate = taffy_flags_ && (*taffy_flags_ & kTaffyAltTrackerColor);
  const int32_t color = SafeStoreInt(*scene_, kNoChosenColor, TRACKER, tracker,
                                     alternate ? TRACKER_ALTCOLOR : TRACKER_COLOR);
  if (color != kNoChosenColor) return color;
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISZWT)) return PrefColor(kColorZwtTracker);
  if (SafeStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_BLIP) < 0) return PrefColor(kColorTracker);
  return PrefColor(kColorAutoTracker);
}

Vector TrkAxs::SeedPos(int32_t tracker) const {
  Vector seed = GetStoreVector(*scene_, TRACKER, tracker, TRACKER_SEED);
  const int32_t locks = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_AXLOCK);
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED) != 1 ||
      SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSEED) || (locks & 15) == kAxisLocksAll)
    return seed;
  const Vector solved = GetStoreVector(*scene_, TRACKER, tracker, TRACKER_SOLVE);
  if (!(locks & 1)) seed.x = solved.x;
  if (!(locks & 2)) seed.y = solved.y;
  if (!(locks & 4)) seed.z = solved.z;
  return seed;
}

Vector TrkAxs::SolvedPosAt(int32_t tracker, int frame) const {
  const int32_t solved = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED);
  if (solved == 0) return {};
  Vector p;
  if (solved == 2 && scene_->GetSafeType(TRACKER, tracker, TRACKER_INDPATH) == DT_LIS &&
      scene_->GetCount(TRACKER, tracker, TRACKER_INDPATH) > 0) {
    const int32_t n = scene_->GetCount(TRACKER, tracker, TRACKER_INDPATH);
    const int32_t f = frame < 0 ? 0 : frame >= n ? n - 1 : frame;
    IndPathElem e{};
    scene_->Get(scene_->GetType(TRACKER, tracker, TRACKER_INDPATH, f), &e, sizeof(e), TRACKER,
                tracker, TRACKER_INDPATH, f);
    return {e.x, e.y, e.z};
  }
  p = GetStoreVector(*scene_, TRACKER, tracker, TRACKER_SOLVE);
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_GOTFAR) && path_position_) {
    const int32_t object = SafeStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_OBJ);
    if (object >= 0) p += path_position_(object, frame);
  }
  return p;
}

void TrkAxs::SetZwtRecalcHook(ZwtRecalcFn hook) { zwt_hook.store(hook); }

void TrkAxs::RecalcObjectZWTs(int32_t object) {
  if (ZwtRecalcFn hook = zwt_hook.load()) hook(*scene_, object);
}

int32_t TrkAxs::RebuildObjectLists() {
  const int32_t objects = RowCount(*scene_, OBJECT);
  for (int32_t o = 0; o < objects; ++o) {
    const int32_t n = scene_->GetSafeCount(OBJECT, o, OBJ_TRACKERS);
    if (n > 0) scene_->Delete(n, OBJECT, o, OBJ_TRACKERS, 0);
  }
  const int32_t trackers = TrackerCount();
  for (int32_t t = 0; t < trackers; ++t) {
    const int32_t o = SafeStoreInt(*scene_, -1, TRACKER, t, TRACKER_OBJ);
    if (o < 0 || o >= objects) continue;
    const int32_t n = scene_->GetCount(OBJECT, o, OBJ_TRACKERS);
    SetStoreInt(*scene_, t, OBJECT, o, OBJ_TRACKERS, n);
  }
  return trackers;
}

void ReloadSelectionUndo::Undo() { trackers_->InvalidateSelection(); }
void ReloadSelectionUndo::Redo() { trackers_->InvalidateSelection(); }

}  // namespace molt
