// The links of mesh vertices to trackers and shots (MESH_TRACKER_LINK, attribute 44, records
// {shot, vertex, tracker}; MESH_TRILINK, attribute 51, records {tracker, shot, three vertices,
// three weights}), kept valid when trackers or shots are deleted.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "scene/scene_store.h"

namespace molt {

// Maps every link's tracker through `map` (old index -> new index, -1 deleted); links to a
// deleted tracker are removed.
void RenumberMeshTrackerLinks(SceneStore& scene, const Tab<int32_t>& map);
// Removes the links to shot `shot` and moves links to later shots down by one.
void ForgetMeshShotLinks(SceneStore& scene, int32_t shot);

}  // namespace molt
