/*
 * Keeps the two per-mesh link lists valid when trackers are renumbered or a shot is deleted. Walk
 * reads each record into a fixed eight-int buffer and lets a callback adjust it; the record is
 * then deleted, written back if it changed, or left alone. Each public function runs Walk over
 * both lists of every mesh, on the field that holds the tracker or the shot in that list.
 */
#include "mesh/mesh_links.h"

#include <algorithm>

#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kTrackerLinks = 44;  // {shot, vertex, tracker}
constexpr int32_t kTripleLinks = 51;   // {tracker, shot, v0, v1, v2, w0, w1, w2}
// Byte lengths of one record, three ints and eight ints. Walk skips a list whose element type or
// length differs.
constexpr int32_t kLinkLen = 12, kTripleLen = 32;

// Rewrites or removes every record of one list; `fix` returns false to remove the record.
template <typename F>
void Walk(SceneStore& scene, int32_t mesh, int32_t attr, int32_t type, int32_t len, F fix) {
  if (scene.GetSafeType(MESH, mesh, attr) != DT_LIS || scene.GetType(MESH, mesh, attr, 0) != type ||
      scene.GetLen(MESH, mesh, attr) != len)
    return;
  // Backwards, so that deleting a record does not shift records not yet visited.
  for (int32_t e = scene.GetCount(MESH, mesh, attr) - 1; e >= 0; --e) {
    int32_t record[8] = {};
    scene.Get(type, record, len, MESH, mesh, attr, e);
    // The copy lets Walk write back only the records the callback changed.
    int32_t before[8];
    std::copy(record, record + 8, before);
    if (!fix(record)) {
      scene.Delete(1, MESH, mesh, attr, e);
    } else if (!std::equal(record, record + 8, before)) {
      scene.Set(type, record, len, MESH, mesh, attr, e);
    }
  }
}

}  // namespace

// A negative tracker is left as it is. A tracker past the map's end, or one mapped to -1, removes
// the record. With map {0, -1, 1}, tracker 2 becomes 1 and tracker 1 is removed.
void RenumberMeshTrackerLinks(SceneStore& scene, const Tab<int32_t>& map) {
  auto mapped = [&](int32_t* tracker) {
    if (*tracker < 0) return true;
    *tracker = *tracker < map.Count() ? map[*tracker] : -1;
    return *tracker >= 0;
  };
  for (int32_t m = 0; m < RowCount(scene, MESH); ++m) {
    Walk(scene, m, kTrackerLinks, DT_VTXTRKLINK, kLinkLen,
         [&](int32_t* r) { return mapped(&r[2]); });
    Walk(scene, m, kTripleLinks, DT_TRIPLELINK, kTripleLen,
         [&](int32_t* r) { return mapped(&r[0]); });
  }
}

// Deleting shot 2 removes the links to 2, turns 3 into 2, and leaves 0 and 1 alone.
void ForgetMeshShotLinks(SceneStore& scene, int32_t shot) {
  auto fix = [&](int32_t* s) {
    if (*s == shot) return false;
    if (*s > shot) --*s;
    return true;
  };
  for (int32_t m = 0; m < RowCount(scene, MESH); ++m) {
    Walk(scene, m, kTrackerLinks, DT_VTXTRKLINK, kLinkLen, [&](int32_t* r) { return fix(&r[0]); });
    Walk(scene, m, kTripleLinks, DT_TRIPLELINK, kTripleLen, [&](int32_t* r) { return fix(&r[1]); });
  }
}

}  // namespace molt
