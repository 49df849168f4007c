/*
 * Deletes trackers by building an index map over the tracker table: each row starts mapped to
 * itself, a deleted row becomes -1 and every later surviving row moves down by one. Rows are
 * removed from the highest index down. RenumberTrackerRefs then applies the map to the selection,
 * tracker links, light ray lists and mesh tracker links before the tracker caches are rebuilt. The
 * hook installed at start-up adapts a plain array to this same path.
 */
#include <cstring>

#include "mesh/mesh_links.h"
#include "scene/document/scene_document.h"
#include "scene/files/delete_items.h"
#include "scene/item_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_values.h"
#include "scene/things/item_things.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

constexpr int32_t kLiteRaySrc = 3, kLiteRayDst = 4;

// Out-of-range indices count as deleted.
int32_t Mapped(const Tab<int32_t>& map, int32_t index) {
  return index >= 0 && index < map.Count() ? map[index] : -1;
}

// Every later entry that is still a tracker moves down by one.
void Shift(Tab<int32_t>& map, int32_t from) {
  for (int32_t i = from + 1; i < map.Count(); ++i)
    if (map[i] != -1) --map[i];
}

void RenumberRayList(SceneDocument& doc, const Tab<int32_t>& map, int32_t light, int32_t attr) {
  // Only lists of integers are touched; negative entries stay as they are.
  if (doc.GetSafeType(LITE, light, attr) != DT_LIS || doc.GetType(LITE, light, attr, 0) != DT_INT)
    return;
  for (int32_t e = 0; e < doc.GetCount(LITE, light, attr); ++e) {
    const int32_t v = GetStoreInt(doc, LITE, light, attr, e);
    if (v >= 0) SetStoreInt(doc, Mapped(map, v), LITE, light, attr, e);
  }
}

void DeleteTrackersHook(SceneDocument& doc, const int32_t* trackers, int32_t count) {
  Tab<int32_t> list;
  for (int32_t i = 0; i < count; ++i) list.Append(trackers[i]);
  DeleteTrackers(doc, &list);
}

}  // namespace

void RenumberTrackerRefs(SceneDocument& doc, const Tab<int32_t>& map) {
  const int32_t kind = SafeStoreInt(doc, -1, SCENE, SCENE_SELECTEDKIND);
  // For selected kinds 1 and 2 the selected thing is a tracker index; when it maps to -1 the
  // selection kind is cleared as well.
  if (kind == 1 || kind == 2) {
    const int32_t thing = Mapped(map, SafeStoreInt(doc, -1, SCENE, SCENE_SELECTEDTHING));
    SetStoreInt(doc, thing, SCENE, SCENE_SELECTEDTHING);
    if (thing == -1) SetStoreInt(doc, -1, SCENE, SCENE_SELECTEDKIND);
  }
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t) {
    const int32_t link = SafeStoreInt(doc, -1, TRACKER, t, TRACKER_LINK);
    if (link < 0) continue;
    const int32_t now = Mapped(map, link);
    if (now != link) SetStoreInt(doc, now, TRACKER, t, TRACKER_LINK);
    // A link to a deleted tracker also loses its axis lock.
    if (now < 0) SetStoreInt(doc, 0, TRACKER, t, TRACKER_AXLOCK);
  }
  for (int32_t l = 0; l < RowCount(doc, LITE); ++l) {
    RenumberRayList(doc, map, l, kLiteRaySrc);
    RenumberRayList(doc, map, l, kLiteRayDst);
  }
  RenumberMeshTrackerLinks(doc, map);
}

void DeleteTrackers(SceneDocument& doc, const Tab<int32_t>* list) {
  const int32_t n = RowCount(doc, TRACKER);
  Tab<int32_t> map;
  for (int32_t i = 0; i < n; ++i) map.Append(i);
  if (list) {
    // List entries are original row numbers; out-of-range entries and repeats are skipped by the
    // -1 check.
    for (int32_t k : *list) {
      if (k < 0 || k >= n || map[k] == -1) continue;
      map[k] = -1;
      Shift(map, k);
    }
    // Works from the end, so each original index still names its row when that row is deleted.
    for (int32_t t = n - 1; t >= 0; --t)
      if (map[t] == -1) doc.Delete(1, TRACKER, t);
  } else {
    for (int32_t t = n - 1; t >= 0; --t) {
      // Only selected trackers are deleted; going downwards keeps the lower indices valid.
      if (SafeStoreInt(doc, 0, TRACKER, t, TRACKER_ISSEL) == 0) continue;
      doc.Delete(1, TRACKER, t);
      map[t] = -1;
      Shift(map, t);
    }
  }
  RenumberTrackerRefs(doc, map);
  doc.trackers().RebuildObjectLists();
  doc.shots().ClearKeySelection();
  doc.trackers().SyncCache();
}

void DeleteAutoTrackersOfShot(SceneDocument& doc, int32_t shot) {
  Tab<int32_t> list;
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t) {
    // Trackers with a blip number are the automatic ones.
    if (SafeStoreInt(doc, -1, TRACKER, t, TRACKER_BLIP) < 0) continue;
    if (doc.trackers().ShotOf(t) == shot) list.Append(t);
  }
  // Collected first and deleted in one call, so the map is built once from the original indices.
  if (list.Count() > 0) DeleteTrackers(doc, &list);
}

void InstallDeletionHooks() { SetDeleteTrackersHook(DeleteTrackersHook); }

}  // namespace molt
