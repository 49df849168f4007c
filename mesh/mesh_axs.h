// MeshAxs: the mesh-access facet of the scene document, as far as the scene's handles,
// selection and object duplication use it: the mesh selection, moving, scaling and re-parenting
// a mesh (refused while it is locked), duplicating and deleting meshes, and a mesh's world
// transform. Every change goes through the store's undoable operations.
#pragma once

#include <cstdint>

#include "foundation/transform.h"
#include "scene/scene_store.h"
#include "scene/unique_id.h"

namespace molt {

class MeshAxs {
 public:
  explicit MeshAxs(SceneStore* scene) : scene_(scene) {}

  int32_t Count() const;
  // Mesh attribute 61: changes of a locked mesh are refused with the locked-item warning.
  bool IsLocked(int32_t mesh) const;

  // Adds the mesh to the sorted SCENE_SELMESH list (flag non-zero) or removes it, and raises
  // the selection change counter.
  void SetSelected(int32_t mesh, int32_t flag);
  // Empties SCENE_SELMESH and raises the selection change counter.
  void ClearSelection();
  bool IsSelected(int32_t mesh) const;

  // MESH_TRANSFORM, MESH_SCALE and MESH_PARENT; false (and the warning) for a locked mesh.
  bool SetXform(int32_t mesh, const Transform& xform);
  bool SetScale(int32_t mesh, const Vector& scale);
  // Moves the mesh's id from its old parent's mesh-id list (object attribute 105) to the new
  // parent's (object -1: none) and writes MESH_PARENT.
  bool SetParent(int32_t mesh, int32_t object);

  // A copy of the mesh with a fresh id, attached to the same parent, named "%s_%d" after a
  // trailing "_digits" is stripped; returns its row.
  int32_t Duplicate(int32_t mesh);
  // Unlocks the mesh, detaches it from its parent, removes its row, and renumbers the edited
  // mesh (SCENE_MEDIT) and the selected meshes.
  void DeleteMesh(int32_t mesh);

  // The mesh's world transform given its parent object's transform at the frame (the identity
  // when it has no parent): MESH_TRANSFORM followed by the parent's, except that a far mesh
  // (MESH_ISFAR) takes only the parent's translation.
  Transform WorldXform(int32_t mesh, const Transform& parent) const;

  UniqueId Uid(int32_t mesh) const;

  // The distance along the ray (origin, unit direction; world coordinates) to the nearest face
  // of the mesh it hits, given the mesh's world transform at the frame; negative when it hits
  // none. Both sides of a face count.
  double IntersectRay(int32_t mesh, const Transform& world, const Vector& origin,
                      const Vector& direction) const;

 private:
  bool Refuse(int32_t mesh) const;

  SceneStore* scene_;
};

// Inserts an id into a sorted id list (a DT_LONGID list at the path), without duplicates, and
// removes one from it.
void InsertSortedId(SceneStore& scene, UniqueId id, int a0, int a1, int a2);
void RemoveSortedId(SceneStore& scene, UniqueId id, int a0, int a1, int a2);

}  // namespace molt
