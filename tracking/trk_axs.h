// TrkAxs: the tracker-access facet of the scene document, as far as the document, its
// selection handles and its paths use it: the per-tracker cache kept in step with the tracker
// table, the cached list of the active object's selected trackers, selection changes recorded
// for undo, and the trackers' display colour and 3-D positions.
//
// The cache is guarded by its own lock, because tracking workers look trackers up while the
// main thread may re-sync it. Everything else runs on the main thread (or a remote-control
// thread while the main thread is parked), like every change of the store.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/tab.h"
#include "foundation/undo.h"
#include "foundation/vector.h"
#include "scene/scene_store.h"
#include "scene/unique_id.h"

namespace molt {

// Bit of the document's taffy flags: trackers show and take their alternate colour.
inline constexpr int32_t kTaffyAltTrackerColor = 0x100;

class TrkAxs {
 public:
  // The document's store, its active object and its taffy flags (none owned).
  TrkAxs(SceneStore* scene, const int32_t* active_object, const int32_t* taffy_flags);
  TrkAxs(const TrkAxs&) = delete;
  TrkAxs& operator=(const TrkAxs&) = delete;

  SceneStore& scene() const { return *scene_; }
  int32_t TrackerCount() const;

  // ---- The per-tracker cache

  // Re-matches the cache entries to the tracker table by unique id (entries of trackers that
  // are gone are dropped, new trackers get entries), then refreshes the selection cache.
  void SyncCache();
  // Discards every entry and builds them again.
  void RebuildCache();
  int32_t CacheCount() const;
  // The id of the tracker an entry belongs to.
  UniqueId CacheUid(int32_t i) const;

  // ---- The selection of the active object's trackers

  // Marks the cached selection stale and records a ReloadSelectionUndo, so that undo and redo
  // of the change it goes with make the cache stale again.
  void MarkSelectionStale();
  bool SelectionStale() const { return stale_; }
  // Marks the cached selection stale without recording anything (undo and redo use it).
  void InvalidateSelection() { stale_ = true; }
  // Rebuilds the cached list from the active object's OBJ_TRACKERS and the trackers'
  // TRACKER_ISSEL.
  void RefreshSelected();
  // The cached list, refreshed first when stale.
  int32_t SelectedCount();
  int32_t Selected(int32_t i);
  // Deselects every tracker of the active object and empties the mesh selection, recording
  // the change for undo.
  void ClearSelection();
  // Sets one tracker's TRACKER_ISSEL and records the change for undo.
  void SetSelected(int32_t tracker, int32_t flag);

  // ---- Other tracker questions

  // TRACKER_ALTCOLOR while the alternate-colour flag is on, else TRACKER_COLOR; the unset
  // colour becomes the preference colour of the tracker's state (zero-weighted, supervised or
  // automatic).
  int32_t DisplayColor(int32_t tracker) const;
  // TRACKER_SEED, except for a solved tracker that is neither a seed tracker nor locked on all
  // axes: there each unlocked axis takes its solved value.
  Vector SeedPos(int32_t tracker) const;
  // The solved position at a frame: the individual path element for TRACKER_ISSOLVED 2, else
  // TRACKER_SOLVE, (0, 0, 0) when unsolved. A far tracker's position is relative to its
  // object's path, which the document supplies.
  Vector SolvedPosAt(int32_t tracker, int frame) const;
  using PathPositionFn = std::function<Vector(int32_t object, int frame)>;
  void SetPathPositionSource(PathPositionFn source) { path_position_ = std::move(source); }

  // Recomputes the zero-weighted trackers of an object after its path or field of view
  // changed: the tracking code installs the routine; without one nothing changes.
  void RecalcObjectZWTs(int32_t object);
  using ZwtRecalcFn = void (*)(SceneStore& scene, int32_t object);
  static void SetZwtRecalcHook(ZwtRecalcFn hook);

  // Empties every object's OBJ_TRACKERS and lists each tracker under its TRACKER_OBJ, in
  // tracker order; returns the tracker count.
  int32_t RebuildObjectLists();

 private:
  SceneStore* scene_;
  const int32_t* active_object_;
  const int32_t* taffy_flags_;
  mutable std::mutex cache_lock_;
  Tab<UniqueId> cache_;      // one entry per tracker, by id
  Tab<int32_t> selected_;    // selected trackers of the active object
  bool stale_ = true;
  PathPositionFn path_position_;
};

// Undo record that only marks the tracker selection cache stale, in both directions.
class ReloadSelectionUndo : public IUndo {
 public:
  explicit ReloadSelectionUndo(TrkAxs* trackers) : trackers_(trackers) {}
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("ReloadSelectionUndo"); }
  int64_t MemSize() const override { return 16; }

 private:
  TrkAxs* trackers_;
};

}  // namespace molt
