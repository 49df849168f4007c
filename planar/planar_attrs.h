// The planar attributes of a tracker (41 to 72): every tracker carries them, so that a tracker
// can become planar at any time; only planar tracking gives them meaning. New trackers get
// them at creation, trackers of older scenes when the scene is loaded.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// Writes attributes 41 to 72 of the tracker with their initial values; 58 becomes a copy of
// the tracker's unique id (TRACKER_RUID, which must be written first).
void InitPlanarTrackerAttrs(SceneStore& scene, int32_t tracker);

// Whether any of the four corner key channels (44 to 47) has a key at the frame.
bool PlanarCornerKeyAt(const SceneStore& scene, int32_t tracker, int frame);

}  // namespace molt
