/*
 * Converts the scene's stored selection into newly made Thing handles, and a handle back into
 * stored selection. Reading checks three stores in a fixed order: the tracker selection, the
 * SCENE_SELMESH list, then the stored kind and code pair. The pair is range-checked against
 * current row counts, so a pair naming a deleted row gives null rather than a handle to a missing
 * row. SelectThing first empties the tracker and mesh selections, then writes a non-null handle
 * into one of the three stores. Callers own every handle these functions create.
 */
#include "scene/things/selection.h"

#include <memory>

#include "foundation/listener_hooks.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_values.h"
#include "scene/things/item_things.h"

namespace molt {
namespace {

// Node kinds passed to RowCount to bound the row part of flex and curve codes.
constexpr int32_t kFlexRows = 11;
constexpr int32_t kCurveRows = 12;
// Preference read by ExaminedObject; a missing entry counts as off.
constexpr int32_t kPrefExamineSelected = 364;

// Gives 0 when SCENE_SELMESH is missing or is not a list, so callers can index it without checking
// its type.
int32_t SelMeshCount(const SceneStore& s) {
  return s.GetSafeType(SCENE, SCENE_SELMESH) == DT_LIS ? s.GetCount(SCENE, SCENE_SELMESH) : 0;
}

// The stored main selection as a handle when it still names an item.
Thing* StoredSelection(SceneDocument& doc) {
  // Both default to -1 when absent, which reaches the default case and gives null.
  const int32_t kind = SafeStoreInt(doc, -1, SCENE, SCENE_SELECTEDKIND);
  const int32_t code = SafeStoreInt(doc, -1, SCENE, SCENE_SELECTEDTHING);
  auto rows = [&doc](int node_kind) { return RowCount(doc, node_kind); };
  switch (kind) {
    case kThingTracker:
    case kThingSeed:
      // Tracker and seed handles share the tracker rows; only the stored kind tells them apart.
      if (code < 0 || code >= rows(TRACKER)) return nullptr;
      return kind == kThingTracker ? new TrackerThing(&doc, code) : new SeedThing(&doc, code);
    case kThingExtra:
      return code >= 0 && code < rows(EXTRA) ? new ExtraThing(&doc, code) : nullptr;
    case kThingMesh:
      return code >= 0 && code < rows(MESH) ? new MeshThing(&doc, code) : nullptr;
    case kThingCamera:
    case kThingObject:
      return code >= 0 && code < rows(OBJECT) ? new ObjThing(&doc, code) : nullptr;
    case kThingLight:
      // The light row is in the high 16 bits and the ray is in the low 16 bits read as signed, so
      // low bits 0xFFFF give ray -1. Example: 0x00020001 is light 2, ray 1.
      if (code < 0 || (code >> 16) >= rows(LITE)) return nullptr;
      return new LightThing(&doc, code >> 16, static_cast<int16_t>(code & 0xFFFF));
    case kThingFlex:
      // Only the row part is bounded here; the whole code goes to MakeCurveThing.
      if (code < 0 || (code >> 16) >= rows(kFlexRows)) return nullptr;
      return MakeCurveThing(&doc, kind, code);
    case kThingCurve:
      if (code < 0 || (code >> 16) >= rows(kCurveRows)) return nullptr;
      return MakeCurveThing(&doc, kind, code);
    case kThingCheckline: {
      if (code < 0) return nullptr;
      // The object is bit 18 and up, the checkline is bits 2 to 17, and the low two bits minus 1
      // give the end. Example: (1 << 18) | (3 << 2) | 2 is object 1, checkline 3, end 1.
      const int32_t object = code >> 18, checkline = (code >> 2) & 0xFFFF;
      if (object >= rows(OBJECT) || checkline >= doc.objects().ChecklineCount(object)) return nullptr;
      return new ChecklineThing(&doc, object, checkline, (code & 3) - 1);
    }
    case kThingSpline:
      return code >= 0 && code < rows(SPLINE) ? new SplineThing(&doc, code) : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

Thing* SelectionAsThing(SceneDocument& doc) {
  TrkAxs& trackers = doc.trackers();
  // With exactly one selected tracker, that tracker wins over any stored pair. With two or more,
  // none of them is returned here.
  if (trackers.SelectedCount() == 1) return new TrackerThing(&doc, trackers.Selected(0));
  // Element 0 is the only entry when the count is 1.
  if (SelMeshCount(doc) == 1) return new MeshThing(&doc, GetStoreInt(doc, SCENE, SCENE_SELMESH, 0));
  return StoredSelection(doc);
}

void ClearSelection(SceneDocument& doc) {
  // Returns without raising the counter when nothing is stored, so repeated clears count once.
  if (SafeStoreInt(doc, -1, SCENE, SCENE_SELECTEDKIND) < 0) return;
  SetStoreInt(doc, -1, SCENE, SCENE_SELECTEDKIND);
  SetStoreInt(doc, -1, SCENE, SCENE_SELECTEDTHING);
  RaiseSelectionChangeCount();
}

void SelectThing(SceneDocument& doc, const Thing* thing) {
  TrkAxs& trackers = doc.trackers();
  // A stale tracker selection is refreshed before it is cleared.
  if (trackers.SelectionStale()) trackers.RefreshSelected();
  trackers.ClearSelection();
  if (SelMeshCount(doc) > 0) doc.meshes().ClearSelection();
  // A null handle leaves all three stores empty.
  if (!thing) {
    ClearSelection(doc);
    return;
  }
  // Any non-null handle deselects the roto spline. The counter is raised once here, whichever
  // store then takes the handle.
  if (doc.roto().SelectedSpline() >= 0) doc.roto().SelectSpline(-1);
  RaiseSelectionChangeCount();
  const int32_t tracker = thing->TrackerIndex();
  // Only a tracker handle, not a seed, of the active object goes into the flags. Trackers of other
  // objects fall through to the stored pair.
  if (tracker >= 0 && thing->Kind() == kThingTracker &&
      SafeStoreInt(doc, -1, TRACKER, tracker, TRACKER_OBJ) == doc.active_object()) {
    const int32_t rows = RowCount(doc, TRACKER);
    for (int32_t t = 0; t < rows; ++t) {
      const int32_t want = t == tracker ? 1 : 0;
      // Writes only the flags that differ, leaving this tracker as the single one selected.
      if (SafeStoreInt(doc, 0, TRACKER, t, TRACKER_ISSEL) != want) trackers.SetSelected(t, want);
    }
    return;
  }
  // A mesh handle without a valid index falls through to the stored pair.
  if (thing->Kind() == kThingMesh && thing->MeshIndex() >= 0) {
    doc.meshes().SetSelected(thing->MeshIndex(), 1);
    return;
  }
  SetStoreInt(doc, thing->Kind(), SCENE, SCENE_SELECTEDKIND);
  SetStoreInt(doc, thing->Code(), SCENE, SCENE_SELECTEDTHING);
}

// The temporary handle only tests that the main selection still names an item; unique_ptr deletes
// it.
int32_t SelectionItemCount(SceneDocument& doc) {
  const int32_t count = SelMeshCount(doc) + doc.trackers().SelectedCount();
  if (count > 0) return count;
  std::unique_ptr<Thing> main(SelectionAsThing(doc));
  return main ? 1 : 0;
}

int32_t SelectionAsThings(SceneDocument& doc, Tab<Thing*>* things) {
  // Handles from an earlier call are deleted here, so reusing the table does not leak them.
  for (Thing* t : *things) delete t;
  things->Clear();
  const int32_t meshes = SelMeshCount(doc);
  for (int32_t i = 0; i < meshes; ++i)
    things->Append(new MeshThing(&doc, GetStoreInt(doc, SCENE, SCENE_SELMESH, i)));
  TrkAxs& trackers = doc.trackers();
  const int32_t selected = trackers.SelectedCount();
  for (int32_t i = 0; i < selected; ++i) things->Append(new TrackerThing(&doc, trackers.Selected(i)));
  // With any tracker selected, the main handle is skipped. With exactly one, SelectionAsThing
  // would return that same tracker a second time.
  if (selected == 0) {
    // The main selection can be the one selected mesh, already in the table: a second handle
    // of it would have callers act on the mesh twice (a second delete removing another mesh).
    if (Thing* main = SelectionAsThing(doc)) {
      bool listed = false;
      for (const Thing* t : *things) listed = listed || t->IsSame(*main);
      if (listed)
        delete main;
      else
        things->Append(main);
    }
  }
  return things->Count();
}

int32_t ExaminedObject(SceneDocument& doc) {
  // A missing preference reads as 0, giving the active object.
  if (!SafeStoreInt(doc.prefs(), 0, kPrefExamineSelected)) return doc.active_object();
  std::unique_ptr<Thing> main(SelectionAsThing(doc));
  // A selection of any other kind, or none, leaves the active object.
  if (main && (main->Kind() == kThingCamera || main->Kind() == kThingObject)) return main->ObjIndex();
  return doc.active_object();
}

}  // namespace molt
