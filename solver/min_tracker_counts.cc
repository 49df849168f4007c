#include "solver/min_tracker_counts.h"

#include "scene/object_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// The camera at the root of the object's parent chain (a camera is its own parent); a chain
// that loops or leaves the table ends where it went wrong.
int32_t RootCamera(const SceneStore& s, int32_t object) {
  const int32_t objects = RowCount(s, OBJECT);
  for (int32_t steps = 0; steps < objects; ++steps) {
    const int32_t parent = SafeStoreInt(s, object, OBJECT, object, OBJ_PARENT);
    if (parent == object || parent < 0 || parent >= objects) return object;
    object = parent;
  }
  return object;
}

}  // namespace

MinTrackerCounts SolveMinTrackerCounts(const SceneStore& scene, int32_t object) {
  const int32_t mode = SafeStoreInt(scene, 0, OBJECT, object, OBJ_SOLVEMD);
  switch (mode) {
    case 2:
    case 3:
      return {3, 2, 3, 2};
    case 9:
      return {1, 0, 1, 0};
    case 10:
      return {0, 0, 0, 0};
    default:
      break;
  }
  if (mode > 10) return {6, 4, 6, 4};
  const int32_t lens_mode = SafeStoreInt(scene, 0, OBJECT, RootCamera(scene, object), OBJ_LENSMODE);
  return {lens_mode == 2 ? 7 : 6, 4, 3, 2};
}

}  // namespace molt
