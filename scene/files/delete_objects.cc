// Deleting a camera or moving object with what depends on it, and its shot with a camera.
#include "foundation/ui_services.h"
#include "hierarchy/geoh_attrs.h"
#include "mesh/mesh_links.h"
#include "scene/document/reload_shots_undo.h"
#include "scene/document/scene_document.h"
#include "scene/files/delete_items.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "views/cam_view.h"

namespace molt {
namespace {

// Store kind and attribute numbers used below: kObjUidAttr holds an object's unique id and
// kGeoHChildIds the ids of its hierarchy children; the mesh texture object and frame are cleared
// together, and kMeshTxtrCreate with kMeshTxtrShot tie a mesh texture to a shot.
constexpr int32_t kObjUidAttr = 58;
constexpr int32_t kGeoHChildIds = 106;
constexpr int32_t kFlexKind = 11, kFlexObject = 2;
constexpr int32_t kCurveKind = 12, kCurveKeyKind = 13, kCurveObject = 1;
constexpr int32_t kBlipKind = 7;
constexpr int32_t kMeshTxObj = 21, kMeshTxFrm = 22, kMeshTxtrCreate = 29, kMeshTxtrShot = 40;
constexpr int32_t kPrepsetShot = 0;

int32_t ReadInt(const SceneStore& s, int kind, int row, int attr) {
  return SafeStoreInt(s, -1, kind, row, attr);
}

// v >= d moves down; with `clear_equal` v == d becomes -1 first.
void Renumber(SceneStore& s, int kind, int row, int attr, int32_t d, bool clear_equal) {
  // Only integer cells change; an absent cell or a cell of any other type is left as it is.
  if (s.GetSafeType(kind, row, attr) != DT_INT) return;
  const int32_t v = GetStoreInt(s, kind, row, attr);
  // Example with d = 3: 5 becomes 4; 3 becomes -1 with clear_equal and 2 without it; values below
  // 3, negatives included, stay.
  if (clear_equal && v == d)
    SetStoreInt(s, -1, kind, row, attr);
  else if (v >= d && (v > d || !clear_equal))
    SetStoreInt(s, v - 1, kind, row, attr);
}

// Objects are tracked by this id rather than by row because every nested deletion removes rows and
// shifts the indices; 0 is the fallback when the cell can't be read.
UniqueId ObjectId(const SceneDocument& doc, int32_t object) {
  return SafeStoreId(doc, 0, OBJECT, object, kObjUidAttr);
}

int32_t Find(const SceneDocument& doc, UniqueId id) {
  return RowCount(doc, OBJECT) > 0 ? FindIndexByUid(doc, id, OBJECT, kObjUidAttr) : -1;
}

// Looks the row up afresh, since earlier deletions may have moved or removed it, then recurses
// into DeleteCameraOrObject.
void DeleteById(SceneDocument& doc, UniqueId id) {
  int32_t row = Find(doc, id);
  if (row >= 0) DeleteCameraOrObject(doc, &row);
}

// Runs after OBJECT row d is gone, and every stored object index above d moves down by one.
// Parent, tracker and mesh-parent references equal to d also move down, because
// DeleteCameraOrObject has already deleted those rows; other-object, spline and flex references to
// d become -1.
void RenumberObjectRefs(SceneDocument& doc, int32_t d) {
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o) {
    Renumber(doc, OBJECT, o, OBJ_PARENT, d, false);
    Renumber(doc, OBJECT, o, OBJ_OTHER, d, true);
  }
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t)
    Renumber(doc, TRACKER, t, TRACKER_OBJ, d, false);
  bool splines = false;
  for (int32_t s = 0; s < RowCount(doc, SPLINE); ++s) {
    const int32_t v = ReadInt(doc, SPLINE, s, SPLINE_OBJ);
    Renumber(doc, SPLINE, s, SPLINE_OBJ, d, true);
    // v is read before Renumber, so the roto is told only when some spline referred to d or to a
    // later object.
    splines = splines || v >= d;
  }
  if (splines) doc.roto().SetSplinesChanged(1);
  for (int32_t f = 0; f < RowCount(doc, kFlexKind); ++f)
    Renumber(doc, kFlexKind, f, kFlexObject, d, true);
  for (int32_t m = 0; m < RowCount(doc, MESH); ++m) {
    Renumber(doc, MESH, m, MESH_PARENT, d, false);
    // A mesh textured from the deleted object loses both its texture object and its texture frame.
    if (ReadInt(doc, MESH, m, kMeshTxObj) == d) {
      SetStoreInt(doc, -1, MESH, m, kMeshTxObj);
      SetStoreInt(doc, -1, MESH, m, kMeshTxFrm);
    } else {
      Renumber(doc, MESH, m, kMeshTxObj, d, false);
    }
  }
  // No increment after a delete, because the next row has moved into c.
  for (int32_t c = 0; c < RowCount(doc, kCurveKind);) {
    if (ReadInt(doc, kCurveKind, c, kCurveObject) == d) {
      doc.Delete(1, kCurveKind, c);
      // The key row at the same index goes too, when the key table has that row.
      if (c < RowCount(doc, kCurveKeyKind)) doc.Delete(1, kCurveKeyKind, c);
      continue;
    }
    Renumber(doc, kCurveKind, c, kCurveObject, d, false);
    ++c;
  }
  Tab<CamView*> views;
  doc.CollectCamViews(&views);
  // Views on the deleted object switch to object 0; views on later objects follow the shift.
  for (CamView* view : views) {
    if (view->object == d)
      view->SetViewedObject(0);
    else if (view->object > d)
      --view->object;
  }
}

// Deletes SHOT row s and moves every stored shot index above s down by one, with reload-shots undo
// records put before (0) and after (1) the changes.
void DeleteShot(SceneDocument& doc, int32_t s) {
  doc.UndoPut(new UndoReloadShots(&doc, 0));
  while (doc.GetSafeType(SHOT, s, SHOT_SPLINES) == DT_LIS &&
         doc.GetCount(SHOT, s, SHOT_SPLINES) > 0) {
    // The first entry is taken each time, since each deletion shortens the list.
    const int32_t spline = GetStoreInt(doc, SHOT, s, SHOT_SPLINES, 0);
    const int32_t before = doc.GetCount(SHOT, s, SHOT_SPLINES);
    if (spline >= 0 && spline < RowCount(doc, SPLINE)) doc.roto().DeleteSpline(spline);
    // A damaged list entry that names no spline is dropped so that the loop ends.
    if (doc.GetCount(SHOT, s, SHOT_SPLINES) == before) doc.Delete(1, SHOT, s, SHOT_SPLINES, 0);
  }
  if (s < RowCount(doc, kBlipKind)) doc.Delete(1, kBlipKind, s);
  doc.Delete(1, SHOT, s);
  // Counted after the delete, so this is the new number of shots.
  const int32_t shots = RowCount(doc, SHOT);
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o) Renumber(doc, OBJECT, o, OBJ_SHOT, s, false);
  for (int32_t p = 0; p < RowCount(doc, SPLINE); ++p) {
    const int32_t v = ReadInt(doc, SPLINE, p, SPLINE_SHOT);
    if (v > s) SetStoreInt(doc, v - 1, SPLINE, p, SPLINE_SHOT);
  }
  for (int32_t p = 0; p < RowCount(doc, PREPSET);) {
    const int32_t v = ReadInt(doc, PREPSET, p, kPrepsetShot);
    // v is still an old index here. Example: 4 shots and s = 1 leave shots = 3; v = 3 is valid and
    // becomes 2, while v = 4, a negative v and v = 1 are deleted.
    if (v == s || v < 0 || v > shots) {
      doc.Delete(1, PREPSET, p);
      continue;
    }
    if (v > s) SetStoreInt(doc, v - 1, PREPSET, p, kPrepsetShot);
    ++p;
  }
  for (int32_t m = 0; m < RowCount(doc, MESH); ++m) {
    const int32_t v = ReadInt(doc, MESH, m, kMeshTxtrShot);
    // A mesh whose texture came from the deleted shot stops creating it and names no shot.
    if (v == s) {
      SetStoreInt(doc, 0, MESH, m, kMeshTxtrCreate);
      SetStoreInt(doc, -1, MESH, m, kMeshTxtrShot);
    } else if (v > s) {
      SetStoreInt(doc, v - 1, MESH, m, kMeshTxtrShot);
    }
  }
  ForgetMeshShotLinks(doc, s);
  Tab<CamView*> views;
  doc.CollectCamViews(&views);
  for (CamView* view : views) {
    if (view->shot == s)
      view->SetViewedObject(0);
    else if (view->shot > s)
      --view->shot;
  }
  doc.UndoPut(new UndoReloadShots(&doc, 1));
}

}  // namespace

// Deletion cascades in this order: hierarchy children, objects whose parent is o, meshes,
// trackers, then the row itself and, for an object that is its own parent, its shot. After each
// nested deletion the row is found again by id, because those deletions shift rows and may already
// have removed it.
int DeleteCameraOrObject(SceneDocument& doc, int32_t* object) {
  int32_t o = *object;
  if (o < 0 || o >= RowCount(doc, OBJECT)) {
    *object = -1;
    return 1;
  }
  SetGeoHParent(doc, o, -1);
  const UniqueId id = ObjectId(doc, o);
  Tab<UniqueId> children;
  // The child ids are copied out first because each DeleteById changes the list being read; the
  // list is used only when its first entry is an id.
  if (doc.GetSafeType(OBJECT, o, kGeoHChildIds) == DT_LIS &&
      doc.GetType(OBJECT, o, kGeoHChildIds, 0) == DT_LONGID)
    for (int32_t i = 0; i < doc.GetCount(OBJECT, o, kGeoHChildIds); ++i)
      children.Append(GetStoreId(doc, OBJECT, o, kGeoHChildIds, i));
  for (UniqueId child : children)
    if (child != id) DeleteById(doc, child);
  if ((o = Find(doc, id)) < 0) return *object = -1, 1;
  Tab<UniqueId> moving;
  for (int32_t i = 0; i < RowCount(doc, OBJECT); ++i)
    if (i != o && ReadInt(doc, OBJECT, i, OBJ_PARENT) == o) moving.Append(ObjectId(doc, i));
  for (UniqueId m : moving) DeleteById(doc, m);
  if ((o = Find(doc, id)) < 0) return *object = -1, 1;
  // Walks backwards so that deleting a mesh doesn't shift the rows still to be visited.
  for (int32_t m = RowCount(doc, MESH) - 1; m >= 0; --m)
    if (ReadInt(doc, MESH, m, MESH_PARENT) == o) doc.meshes().DeleteMesh(m);
  if (doc.GetSafeCount(OBJECT, o, OBJ_TRACKERS) > 0 &&
      doc.GetType(OBJECT, o, OBJ_TRACKERS, 0) == DT_INT) {
    Tab<int32_t> trackers;
    for (int32_t i = 0; i < doc.GetCount(OBJECT, o, OBJ_TRACKERS); ++i)
      trackers.Append(GetStoreInt(doc, OBJECT, o, OBJ_TRACKERS, i));
    DeleteTrackers(doc, &trackers);
  }
  *object = o;
  // With fewer than two object rows this object stays, and only the warning is shown.
  if (RowCount(doc, OBJECT) < 2) {
    Ui().ShowMessage("The last camera can not be deleted", "Moltrave", kMbOk | kMbIconWarning);
    return 1;
  }
  // Read before the row is deleted; only an object that is its own parent takes its shot with it.
  const int32_t shot =
      ReadInt(doc, OBJECT, o, OBJ_PARENT) == o ? ReadInt(doc, OBJECT, o, OBJ_SHOT) : -1;
  doc.Delete(1, OBJECT, o);
  RenumberObjectRefs(doc, o);
  if (shot >= 0 && shot < RowCount(doc, SHOT)) DeleteShot(doc, shot);
  doc.shots().ClearKeySelection();
  return 1;
}

}  // namespace molt
