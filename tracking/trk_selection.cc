// The tracker selection: the per-tracker flag TRACKER_ISSEL in the scene (saved and undone
// with it), the cached list of the active object's selected trackers that commands and views
// read many times per redraw, and the objects' tracker lists.
//
// Every selection change writes the flags through the store and records a
// ReloadSelectionUndo in the same unit, so undo and redo leave the cached list stale and the
// next reader rebuilds it.
#include "foundation/listener_hooks.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// The main selection (a camera, object, mesh or other handle) gives way to trackers.
void ClearMainSelection(SceneStore& s) {
  if (SafeStoreInt(s, -1, SCENE, SCENE_SELECTEDKIND) < 0) return;
  SetStoreInt(s, -1, SCENE, SCENE_SELECTEDKIND);
  SetStoreInt(s, -1, SCENE, SCENE_SELECTEDTHING);
  RaiseSelectionChangeCount();
}

}  // namespace

int32_t TrkAxs::IsSelected(int32_t tracker) const {
  return SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSEL);
}

void TrkAxs::SetSelected(int32_t tracker, int32_t flag) {
  SetStoreInt(*scene_, flag, TRACKER, tracker, TRACKER_ISSEL);
  ClearMainSelection(*scene_);
  RaiseSelectionChangeCount();
  MarkSelectionStale();
}

void TrkAxs::ClearSelection() {
  if (stale_) RefreshSelected();
  for (int32_t t : selected_) SetStoreInt(*scene_, 0, TRACKER, t, TRACKER_ISSEL);
  const int32_t meshes = scene_->GetSafeType(SCENE, SCENE_SELMESH) == DT_LIS
                             ? scene_->GetCount(SCENE, SCENE_SELMESH)
                             : 0;
  if (meshes > 0) {
    scene_->Delete(meshes, SCENE, SCENE_SELMESH, 0);
    RaiseSelectionChangeCount();
  }
  ClearMainSelection(*scene_);
  RaiseSelectionChangeCount();
  MarkSelectionStale();
}

void TrkAxs::InvertSelection() {
  const int32_t object = *active_object_;
  const int32_t n = ObjectTrackerCount(object);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = ObjectTrackerAt(object, i);
    if (t >= 0 && t < TrackerCount())
      SetStoreInt(*scene_, IsSelected(t) ? 0 : 1, TRACKER, t, TRACKER_ISSEL);
  }
  ClearMainSelection(*scene_);
  RaiseSelectionChangeCount();
  MarkSelectionStale();
}

void TrkAxs::ReloadSelection() {
  RaiseSelectionChangeCount();
  MarkSelectionStale();
}

void TrkAxs::MarkSelectionStale() {
  stale_ = true;
  scene_->UndoPut(new ReloadSelectionUndo(this));
}

void TrkAxs::RefreshSelected() {
  selected_.Clear();
  stale_ = false;
  const int32_t object = *active_object_;
  const int32_t trackers = TrackerCount();
  const int32_t n = ObjectTrackerCount(object);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = ObjectTrackerAt(object, i);
    if (t >= 0 && t < trackers && IsSelected(t)) selected_.Append(t);
  }
}

int32_t TrkAxs::SelectedCount() {
  if (stale_) RefreshSelected();
  return selected_.Count();
}

int32_t TrkAxs::SelectedAt(int32_t i) {
  if (stale_) RefreshSelected();
  return selected_[i];
}

int32_t TrkAxs::ObjectTrackerCount(int32_t object) const {
  if (object < 0 || object >= RowCount(*scene_, OBJECT)) return 0;
  if (scene_->GetSafeType(OBJECT, object, OBJ_TRACKERS) != DT_LIS) return 0;
  return scene_->GetCount(OBJECT, object, OBJ_TRACKERS);
}

int32_t TrkAxs::ObjectTrackerAt(int32_t object, int32_t i) const {
  return SafeStoreInt(*scene_, -1, OBJECT, object, OBJ_TRACKERS, i);
}

int32_t TrkAxs::RebuildObjectLists() {
  const int32_t objects = RowCount(*scene_, OBJECT);
  for (int32_t o = 0; o < objects; ++o) {
    const int32_t n = scene_->GetSafeCount(OBJECT, o, OBJ_TRACKERS);
    if (n > 0) scene_->Delete(n, OBJECT, o, OBJ_TRACKERS, 0);
  }
  const int32_t trackers = TrackerCount();
  for (int32_t t = 0; t < trackers; ++t) {
    const int32_t o = ObjectOf(t);
    if (o < 0 || o >= objects || scene_->GetSafeType(OBJECT, o, OBJ_TRACKERS) != DT_LIS)
      continue;
    SetStoreInt(*scene_, t, OBJECT, o, OBJ_TRACKERS, scene_->GetCount(OBJECT, o, OBJ_TRACKERS));
  }
  return trackers;
}

void ReloadSelectionUndo::Undo() { trackers_->InvalidateSelection(); }
void ReloadSelectionUndo::Redo() { trackers_->InvalidateSelection(); }

}  // namespace molt
