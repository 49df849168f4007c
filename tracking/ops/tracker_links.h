// Links between trackers as the selection operations count them: TRACKER_LINK names another
// tracker (the target), and the link counts only when the linking tracker locks at least one
// axis (the low four TRACKER_AXLOCK bits), as a link of a stereo pair or of an object's
// tracker to the camera's does.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// The target of the tracker's counting link, or -1.
int32_t CountingLinkTarget(const SceneStore& scene, int32_t tracker);

}  // namespace molt
