// Deleting trackers, cameras and moving objects together with everything that depends on them,
// renumbering every stored reference to a later row and clearing references to the deleted
// ones. None of these opens an undo unit: callers bracket them, and every change goes through
// the store and so is undoable.
#pragma once

#include <cstdint>

#include "foundation/tab.h"

namespace molt {

class SceneDocument;

// Deletes the listed trackers (each index at most once), or the selected ones when `list` is
// null.
void DeleteTrackers(SceneDocument& doc, const Tab<int32_t>* list);
// Deletes the automatic trackers (made from blips) whose object is on the shot.
void DeleteAutoTrackersOfShot(SceneDocument& doc, int32_t shot);
// Applies a tracker index map (old index -> new index, -1 deleted) to every stored tracker
// reference outside the tracker table's own rows.
void RenumberTrackerRefs(SceneDocument& doc, const Tab<int32_t>& map);

// Deletes a camera or moving object with its hierarchy children, its moving objects (for a
// camera), its meshes, its trackers and, for a camera, its shot. The last camera is kept (after
// a warning). On return *object is the object's index as last found by its id, or -1 when it
// is gone. Returns 1.
int DeleteCameraOrObject(SceneDocument& doc, int32_t* object);

// Installs DeleteTrackers as the handles' tracker deletion (start-up).
void InstallDeletionHooks();

}  // namespace molt
