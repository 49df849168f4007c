// The main selection as handles. The selection is scene data (SCENE_SELECTEDKIND and
// SCENE_SELECTEDTHING, the sorted SCENE_SELMESH list, each tracker's TRACKER_ISSEL), so it is
// saved, loaded and undone with the scene; these operations turn it into handles and back.
// Every change raises the program-wide selection change counter, by which views and the
// remote-control listener tell when to refresh.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "scene/things/thing.h"

namespace molt {

// A new handle for the main selection, or null: the one selected tracker of the active object,
// else the one selected mesh, else the stored kind and code when they still name an item. The
// caller deletes it.
Thing* SelectionAsThing(SceneDocument& doc);
// Makes the handle the main selection (null clears it); trackers of the active object and
// meshes go into their own selections, everything else into SCENE_SELECTEDKIND/THING.
void SelectThing(SceneDocument& doc, const Thing* thing);
// Clears SCENE_SELECTEDKIND and SCENE_SELECTEDTHING when something is stored there.
void ClearSelection(SceneDocument& doc);
// Selected meshes plus selected trackers of the active object; when that is 0, 1 when there is
// a main selection.
int32_t SelectionItemCount(SceneDocument& doc);
// Fills the table (whose handles it owns: those already in it are deleted first) with a
// MeshThing per selected mesh and a TrackerThing per selected tracker of the active object, or
// the main selection's handle when no tracker is selected and it is not listed already.
// Returns the count.
int32_t SelectionAsThings(SceneDocument& doc, Tab<Thing*>* things);

// The object the solver, lens, filter and soft-lock panels and the time bar show: the active
// object, or the selected camera or object when preference 364 ("Examine selected camera")
// is set.
int32_t ExaminedObject(SceneDocument& doc);

}  // namespace molt
