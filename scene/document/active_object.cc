// The document's navigation state: the active camera or object, its shot, the current frame
// and the play range, and the operations that move it and bring it in line with the scene.
// SCENE_ACTOBJ is the stored truth (undo, redo and the file carry it); the members are a cache
// of it, rebuilt by SyncActiveObject after loads, undo and structural edits.
#include <cstdio>

#include "foundation/listener_hooks.h"
#include "imaging/shot_runtime.h"
#include "scene/document/reload_shots_undo.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "views/cam_view.h"

namespace molt {

void SetActiveUndo::Undo() {
  doc_->SyncActiveObject();
  if (doc_->shell()) doc_->shell()->UpdateMainTitle();
}

void SceneDocument::SetCurrentFrame(int frame) {
  UseFrameNumberBase(*this, shot_runtimes_, active_shot_);
  const int32_t start = SafeStoreInt(*this, 0, SHOT, active_shot_, SHOT_START);
  const int32_t end = SafeStoreInt(*this, 0, SHOT, active_shot_, SHOT_END);
  int32_t f = frame < start ? start : frame;
  if (f > end) f = end;  // the end wins when the range is empty
  current_frame_ = f;
  if (shell_) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", current_frame_ + FrameNumberBase(*this, shot_runtimes_, active_shot_));
    shell_->ShowPlayBarFrame(text);
  }
}

void SceneDocument::SyncActiveObject() {
  shot_runtimes_.Rebuild(*this);
  const int32_t objects = RowCount(*this, OBJECT);
  int32_t active = SafeStoreInt(*this, 0, SCENE, SCENE_ACTOBJ);
  // A stored index beyond the objects (a damaged file) is taken as the first object.
  if (active < 0 || active >= objects) active = 0;
  active_object_ = active;
  active_shot_ = objects > 0 ? SafeStoreInt(*this, 0, OBJECT, active, OBJ_SHOT) : 0;
  if (active_shot_ < 0 || active_shot_ >= RowCount(*this, SHOT)) active_shot_ = 0;
  UseFrameNumberBase(*this, shot_runtimes_, active_shot_);
  const int32_t start = SafeStoreInt(*this, 0, SHOT, active_shot_, SHOT_START);
  const int32_t end = SafeStoreInt(*this, 0, SHOT, active_shot_, SHOT_END);
  if (current_frame_ < start) SetCurrentFrame(start);
  if (current_frame_ > end) SetCurrentFrame(end);
  if (play_start_ < start || play_start_ > end || play_end_ < start || play_end_ > end) {
    play_start_ = start;
    play_end_ = end;
  }
  for (CamView* view : cam_views_) view->ResyncViewedObject();
  trk_axs_.SyncCache();
  if (shell_) {
    shell_->UpdatePlayControls(0);
    shell_->RebuildRoomBar();
    shell_->InvalidateAllViews();
  }
}

void SceneDocument::SetActiveObject(int32_t object) {
  // Refused before anything changes: a row that does not exist cannot become active.
  if (!MOLT_CHECK(object >= 0 && object < RowCount(*this, OBJECT))) return;
  UndoPut(new SetActiveUndo(this));
  active_object_ = object;
  SetStoreInt(*this, object, SCENE, SCENE_ACTOBJ);
  active_shot_ = GetStoreInt(*this, OBJECT, object, OBJ_SHOT);
  play_start_ = SafeStoreInt(*this, 0, SHOT, active_shot_, SHOT_START);
  play_end_ = SafeStoreInt(*this, 0, SHOT, active_shot_, SHOT_END);
  UseFrameNumberBase(*this, shot_runtimes_, active_shot_);

  const int32_t trackers = RowCount(*this, TRACKER);
  for (int32_t t = 0; t < trackers; ++t)
    if (SafeStoreInt(*this, 0, TRACKER, t, TRACKER_ISSEL)) SetStoreInt(*this, 0, TRACKER, t, TRACKER_ISSEL);
  RaiseSelectionChangeCount();
  trk_axs_.MarkSelectionStale();

  // A camera view goes to the new object unless one already shows it: preferably the focused
  // view of the active shot, else the first view of that shot, else the first view that does
  // not float.
  bool shown = false;
  for (CamView* view : cam_views_) shown = shown || view->object == object;
  if (!shown && cam_views_.Count() > 0) {
    CamView* chosen = nullptr;
    for (CamView* view : cam_views_) {
      if (view->shot != active_shot_) continue;
      if (!chosen || (view->has_focus && !chosen->has_focus)) chosen = view;
    }
    if (chosen) {
      const int32_t old_object = chosen->object;
      const int32_t old_partner = objects().StereoPartner(old_object);
      chosen->SetViewedObject(object);
      const int32_t new_partner = objects().StereoPartner(object);
      if (old_partner >= 0 && new_partner >= 0)
        for (CamView* view : cam_views_)
          if (view->object == old_partner) view->SetViewedObject(new_partner);
    } else {
      chosen = cam_views_[0];
      for (CamView* view : cam_views_) {
        if (!view->IsFloating()) {
          chosen = view;
          break;
        }
      }
      chosen->SetViewedObject(object);
    }
  }
  SyncActiveObject();
  if (shell_) shell_->UpdateMainTitle();
}

}  // namespace molt
