// How many trackers a solve needs at a frame, by the object's solve mode: a minimum and a
// lower bound for frames solved normally, and for frames judged by their far trackers (tripod
// solves and held frames).
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

struct MinTrackerCounts {
  int32_t normal_min = 6;
  int32_t normal_lower = 4;
  int32_t far_min = 3;
  int32_t far_lower = 2;
};

// Solve modes 2 and 3 (tripod) need 3 and 2; 9 needs 1 and 0; 10 (hierarchy) none; any other
// mode 6 (7 when the root camera's lens mode is 2) and 4, far 3 and 2. A mode this program
// does not know (above 10, as a damaged scene may hold) asks 6 and 4 throughout.
MinTrackerCounts SolveMinTrackerCounts(const SceneStore& scene, int32_t object);

}  // namespace molt
