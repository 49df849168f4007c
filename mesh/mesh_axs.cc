/*
 * Reads and edits the mesh rows of the scene store through MeshAxs: lock state, the sorted list of
 * selected meshes under SCENE, transform and scale, parenting, duplication and deletion. Parenting
 * is kept in two places, the mesh's MESH_PARENT index and a sorted list of mesh ids on the parent
 * object. SetParent, Duplicate and DeleteMesh keep both in step through InsertSortedId and
 * RemoveSortedId. The setters refuse a locked mesh through Refuse. Deleting a row shifts later
 * mesh indices down, so the edited-mesh index and the selection are renumbered afterwards.
 */
#include "mesh/mesh_axs.h"

#include "foundation/listener_hooks.h"
#include "panels/warn_locked.h"
#include "scene/item_attr_numbers.h"
#include "scene/item_names.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Returns 0 when the path holds no list, so callers can loop without creating the list.
int32_t ListCount(const SceneStore& s, int a0, int a1, int a2 = -1) {
  return s.GetSafeType(a0, a1, a2) == DT_LIS ? s.GetCount(a0, a1, a2) : 0;
}

}  // namespace

// Creates the list if it is absent, then scans for the first id greater than id; an equal id
// returns with no change. With the list {10, 30} and id 20, at stops at 1, giving {10, 20, 30}.
void InsertSortedId(SceneStore& scene, UniqueId id, int a0, int a1, int a2) {
  if (scene.GetSafeType(a0, a1, a2) != DT_LIS) NewStoreList(scene, DT_LONGID, UniqueId{0}, a0, a1, a2);
  const int32_t n = scene.GetCount(a0, a1, a2);
  int32_t at = 0;
  while (at < n) {
    const UniqueId here = GetStoreId(scene, a0, a1, a2, at);
    if (here == id) return;
    if (here > id) break;
    ++at;
  }
  // Insert opens one slot at at, which SetStoreId then fills.
  scene.Insert(1, a0, a1, a2, at);
  SetStoreId(scene, id, a0, a1, a2, at);
}

// Removes only the first match, which is enough because InsertSortedId never adds duplicates. A
// missing list or id changes nothing.
void RemoveSortedId(SceneStore& scene, UniqueId id, int a0, int a1, int a2) {
  const int32_t n = ListCount(scene, a0, a1, a2);
  for (int32_t i = 0; i < n; ++i) {
    if (GetStoreId(scene, a0, a1, a2, i) == id) {
      scene.Delete(1, a0, a1, a2, i);
      return;
    }
  }
}

int32_t MeshAxs::Count() const { return RowCount(*scene_, MESH); }

// A missing lock attribute reads as 0, that is, unlocked.
bool MeshAxs::IsLocked(int32_t mesh) const {
  return SafeStoreInt(*scene_, 0, MESH, mesh, kMeshLockedAttr) != 0;
}

UniqueId MeshAxs::Uid(int32_t mesh) const { return SafeStoreId(*scene_, 0, MESH, mesh, kMeshUidAttr); }

// Returns true when the change must not happen, and shows the locked warning once for each refused
// call.
bool MeshAxs::Refuse(int32_t mesh) const {
  if (!IsLocked(mesh)) return false;
  WarnLocked();
  return true;
}

bool MeshAxs::IsSelected(int32_t mesh) const {
  const int32_t n = ListCount(*scene_, SCENE, SCENE_SELMESH);
  for (int32_t i = 0; i < n; ++i)
    if (GetStoreInt(*scene_, SCENE, SCENE_SELMESH, i) == mesh) return true;
  return false;
}

// Finds the sorted position by a linear scan. Adding a mesh already present, or removing one that
// is absent, leaves the list as it is, but the change counter is raised on every call. With {1, 3}
// and mesh 2 with flag 1, at is 1, giving {1, 2, 3}.
void MeshAxs::SetSelected(int32_t mesh, int32_t flag) {
  if (scene_->GetSafeType(SCENE, SCENE_SELMESH) != DT_LIS)
    NewStoreList(*scene_, DT_INT, int32_t{-1}, SCENE, SCENE_SELMESH);
  const int32_t n = scene_->GetCount(SCENE, SCENE_SELMESH);
  int32_t at = 0;
  while (at < n && GetStoreInt(*scene_, SCENE, SCENE_SELMESH, at) < mesh) ++at;
  const bool present = at < n && GetStoreInt(*scene_, SCENE, SCENE_SELMESH, at) == mesh;
  if (flag && !present) {
    scene_->Insert(1, SCENE, SCENE_SELMESH, at);
    SetStoreInt(*scene_, mesh, SCENE, SCENE_SELMESH, at);
  } else if (!flag && present) {
    scene_->Delete(1, SCENE, SCENE_SELMESH, at);
  }
  RaiseSelectionChangeCount();
}

// Deletes all n entries from index 0 in one call. The counter is raised even when the list was
// already empty.
void MeshAxs::ClearSelection() {
  const int32_t n = ListCount(*scene_, SCENE, SCENE_SELMESH);
  if (n > 0) scene_->Delete(n, SCENE, SCENE_SELMESH, 0);
  RaiseSelectionChangeCount();
}

bool MeshAxs::SetXform(int32_t mesh, const Transform& xform) {
  if (Refuse(mesh)) return false;
  SetStoreTransform(*scene_, xform, MESH, mesh, MESH_TRANSFORM);
  return true;
}

bool MeshAxs::SetScale(int32_t mesh, const Vector& scale) {
  if (Refuse(mesh)) return false;
  SetStoreVector(*scene_, scale, MESH, mesh, MESH_SCALE);
  return true;
}

// A parent index outside the object rows is skipped in the id lists, but MESH_PARENT still takes
// the new value; -1 detaches. The id leaves the old list before joining the new one, so
// re-parenting to the same object keeps one entry.
bool MeshAxs::SetParent(int32_t mesh, int32_t object) {
  if (Refuse(mesh)) return false;
  const UniqueId id = Uid(mesh);
  const int32_t old = SafeStoreInt(*scene_, -1, MESH, mesh, MESH_PARENT);
  const int32_t objects = RowCount(*scene_, OBJECT);
  if (old >= 0 && old < objects) RemoveSortedId(*scene_, id, OBJECT, old, kObjMeshIdsAttr);
  if (object >= 0 && object < objects) InsertSortedId(*scene_, id, OBJECT, object, kObjMeshIdsAttr);
  SetStoreInt(*scene_, object, MESH, mesh, MESH_PARENT);
  return true;
}

// The copy goes at the end, at index Count(), so existing indices stay valid; a row without a node
// gives -1. The clone carries the original's uid and parent, so the uid is replaced before the
// copy's id is added to the parent's list.
int32_t MeshAxs::Duplicate(int32_t mesh) {
  const int32_t copy = Count();
  NodeHdr* node = scene_->NodeAt(MESH, mesh);
  if (!node) return -1;
  scene_->PutNode(node->Clone(), MESH, copy);
  SetStoreId(*scene_, NewUniqueId(), MESH, copy, kMeshUidAttr);
  StringBuf name, base, fresh;
  GetStoreText(*scene_, &name, MESH, mesh, MESH_NAME);
  // A trailing number is dropped and the first free suffix is taken: as the test shows, "Box_7"
  // gives "Box_1" when that name is free.
  DuplicateBaseName(name.Text(), &base);
  FirstFreeSuffixedName(
      base.Text(), [this](const char* n) { return RowNameExists(*scene_, MESH, MESH_NAME, n); },
      &fresh);
  SetStoreText(*scene_, fresh.Text(), MESH, copy, MESH_NAME);
  const int32_t parent = SafeStoreInt(*scene_, -1, MESH, copy, MESH_PARENT);
  if (parent >= 0 && parent < RowCount(*scene_, OBJECT))
    InsertSortedId(*scene_, Uid(copy), OBJECT, parent, kObjMeshIdsAttr);
  return copy;
}

// Indices out of range are ignored. The lock is cleared first because SetParent refuses locked
// meshes, and the id must leave its parent's list before the row goes.
void MeshAxs::DeleteMesh(int32_t mesh) {
  if (mesh < 0 || mesh >= Count()) return;
  SetStoreInt(*scene_, 0, MESH, mesh, kMeshLockedAttr);
  SetParent(mesh, -1);
  scene_->Delete(1, MESH, mesh);
  // If the edited mesh is deleted, the edited index becomes -1; a later one moves down, so editing
  // 5 while 2 is deleted gives 4.
  const int32_t edit = SafeStoreInt(*scene_, -1, SCENE, SCENE_MEDIT);
  if (edit == mesh)
    SetStoreInt(*scene_, -1, SCENE, SCENE_MEDIT);
  else if (edit > mesh)
    SetStoreInt(*scene_, edit - 1, SCENE, SCENE_MEDIT);
  const int32_t n = ListCount(*scene_, SCENE, SCENE_SELMESH);
  bool changed = false;
  // Walks backwards so a deletion does not shift entries not yet visited. Lowering every later
  // value by one keeps the list sorted.
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t m = GetStoreInt(*scene_, SCENE, SCENE_SELMESH, i);
    if (m == mesh) {
      scene_->Delete(1, SCENE, SCENE_SELMESH, i);
      changed = true;
    } else if (m > mesh) {
      SetStoreInt(*scene_, m - 1, SCENE, SCENE_SELMESH, i);
    }
  }
  // Renumbering alone does not raise the counter; only removing the deleted mesh from the
  // selection does.
  if (changed) RaiseSelectionChangeCount();
}

// A far mesh ignores the parent's rotation and scale and takes only its translation. Any other
// mesh combines its local transform with the parent's through Multiply.
Transform MeshAxs::WorldXform(int32_t mesh, const Transform& parent) const {
  const Transform local = GetStoreTransform(*scene_, MESH, mesh, MESH_TRANSFORM);
  if (SafeStoreInt(*scene_, 0, MESH, mesh, MESH_ISFAR)) {
    Transform far = local;
    for (int i = 0; i < 3; ++i) far.t[i] += parent.t[i];
    return far;
  }
  return Transform::Multiply(local, parent);
}

}  // namespace molt
