/*
 * Creates and maintains the hierarchy attributes on OBJECT rows of a SceneStore. InitGeoHAttrs
 * adds the attribute groups picked by a bitmask, with their defaults. Parent and child links are
 * stored as unique ids and resolved to rows through FindIndexByUid on each use. IsGeoHMeshCurrent
 * compares an object's recorded mesh id and counts with a mesh row. RebindGeoHMesh uses it to move
 * an object and its descendants from one mesh to another, recording the new mesh's id and counts
 * so a later check against the new mesh passes.
 */
#include "hierarchy/geoh_attrs.h"

#include <numbers>

#include "foundation/transform.h"
#include "graph/key_channels.h"
#include "mesh/mesh_axs.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_values.h"
#include "scene/unique_id.h"

namespace molt {
namespace {

// Multiplier from degrees to radians.
constexpr double kDeg = std::numbers::pi / 180;
// The bound mesh's vertex and face counts when the member lists (100 to 102) were built.
constexpr int32_t kGeoHVertexCountAttr = 98;
// The recorded counts are compared with the lengths of these two lists under a MESH row.
constexpr int32_t kGeoHFaceCountAttr = 99;
constexpr int32_t kMeshVertices = 8;  // MESH_VTX
constexpr int32_t kMeshFaces = 9;     // MESH_FACE

void NewEnableList(SceneStore& scene, int object, int attribute) {
  NewStoreList(scene, DT_ENABLEKEY, int32_t{-1}, OBJECT, object, attribute);
}

// The number of elements of a list at the path, 0 when there is none.
int32_t CountOf(const SceneStore& s, int a0, int a1, int a2) {
  // The type is checked first, so a missing or non-list attribute counts as 0.
  return s.GetSafeType(a0, a1, a2) == DT_LIS ? s.GetCount(a0, a1, a2) : 0;
}

}  // namespace

// Each set bit of groups creates its attributes; kGeoHAllGroups sets all ten bits.
void InitGeoHAttrs(SceneStore& scene, int object, int groups) {
  if (groups & kGeoHJoint) {
    SetStoreInt(scene, 0, OBJECT, object, 64);
    // Id 0 means no parent, as GeoHParentIndex reads it.
    SetStoreId(scene, 0, OBJECT, object, kObjGeoHParentAttr);
    NewEnableList(scene, object, 66);
    SetStoreTransform(scene, Transform::Identity(), OBJECT, object, 67);
    // The first three limits are plain numbers; the last three are written in degrees and stored
    // in radians, e.g. -500 * kDeg ≈ -8.727. Lower limits go to 68-73, upper to 74-79.
    const double lower[6] = {-100, -100, -100, -120 * kDeg, -500 * kDeg, -500 * kDeg};
    const double upper[6] = {100, 100, 100, 120 * kDeg, 500 * kDeg, 500 * kDeg};
    for (int i = 0; i < 6; ++i) SetStoreDouble(scene, lower[i], OBJECT, object, 68 + i);
    for (int i = 0; i < 6; ++i) SetStoreDouble(scene, upper[i], OBJECT, object, 74 + i);
    const GenKey zero = ChannelDefault(0);
    // Six channel lists default to ChannelDefault(0); the seventh, 86, defaults to
    // ChannelDefault(100).
    for (int a = 80; a <= 85; ++a) scene.NewList(DT_GENKEY, &zero, sizeof(zero), OBJECT, object, a);
    const GenKey hundred = ChannelDefault(100);
    scene.NewList(DT_GENKEY, &hundred, sizeof(hundred), OBJECT, object, 86);
    for (int a = 87; a <= 93; ++a) NewEnableList(scene, object, a);
  }
  if (groups & kGeoHMeshWeights) NewStoreList(scene, DT_FLOAT, -1.0f, OBJECT, object, 103);
  if (groups & kGeoHKeyFrames) NewStoreList(scene, DT_INT, int32_t{-1}, OBJECT, object, 104);
  if (groups & kGeoHIdLists) {
    NewStoreList(scene, DT_LONGID, UniqueId{0}, OBJECT, object, kObjMeshIdsAttr);
    NewStoreList(scene, DT_LONGID, UniqueId{0}, OBJECT, object, kObjChildIdsAttr);
  }
  if (groups & kGeoHFlag107) SetStoreInt(scene, 0, OBJECT, object, 107);
  if (groups & kGeoHFlag108) SetStoreInt(scene, 0, OBJECT, object, 108);
  if (groups & kGeoHTracking) {
    SetStoreInt(scene, 0, OBJECT, object, 109);
    SetStoreDouble(scene, 0.0, OBJECT, object, 110);
    SetStoreInt(scene, 0, OBJECT, object, 111);
    SetStoreDouble(scene, 0.0, OBJECT, object, 112);
  }
  if (groups & kGeoHFlag113) SetStoreInt(scene, 0, OBJECT, object, 113);
  // 114 starts at 2; every other single value in this function starts at 0.
  if (groups & kGeoHFlag114) SetStoreInt(scene, 2, OBJECT, object, 114);
  if (groups & kGeoHList137) NewStoreList(scene, DT_INT, int32_t{-1}, OBJECT, object, 137);
}

int32_t GeoHParentIndex(const SceneStore& scene, int object) {
  // A missing attribute also reads 0 and so also means no parent.
  const UniqueId parent = SafeStoreId(scene, 0, OBJECT, object, kObjGeoHParentAttr);
  if (parent == 0) return -1;
  return FindIndexByUid(scene, parent, OBJECT, kObjUidAttr);
}

void AddGeoHChildId(SceneStore& scene, int parent, int object) {
  InsertSortedId(scene, SafeStoreId(scene, 0, OBJECT, object, kObjUidAttr), OBJECT, parent,
                 kObjChildIdsAttr);
}

void SetGeoHParent(SceneStore& scene, int object, int parent) {
  const UniqueId id = SafeStoreId(scene, 0, OBJECT, object, kObjUidAttr);
  // The old parent must be read before the parent attribute is overwritten, or the id would stay
  // in the old parent's child list.
  const int32_t old = GeoHParentIndex(scene, object);
  if (old >= 0) RemoveSortedId(scene, id, OBJECT, old, kObjChildIdsAttr);
  UniqueId parent_id = 0;
  // For parent -1 the id is only removed, and 0 is stored as the parent.
  if (parent >= 0) {
    AddGeoHChildId(scene, parent, object);
    parent_id = SafeStoreId(scene, 0, OBJECT, parent, kObjUidAttr);
  }
  SetStoreId(scene, parent_id, OBJECT, object, kObjGeoHParentAttr);
}

bool IsGeoHMeshCurrent(const SceneStore& scene, int object, int mesh) {
  // Tested first, so a negative mesh is never current, even for an object without member lists.
  if (mesh < 0) return false;
  // Without member lists there is nothing that can be out of date.
  if (CountOf(scene, OBJECT, object, 100) == 0 && CountOf(scene, OBJECT, object, 101) == 0 &&
      CountOf(scene, OBJECT, object, 102) == 0)
    return true;
  // Bound id, vertex count and face count must all match. Missing counts read -1, which CountOf
  // never returns, so they never match.
  return SafeStoreId(scene, 0, OBJECT, object, kObjGeoHMeshAttr) ==
             SafeStoreId(scene, 0, MESH, mesh, kMeshUidAttr) &&
         SafeStoreInt(scene, -1, OBJECT, object, kGeoHVertexCountAttr) ==
             CountOf(scene, MESH, mesh, kMeshVertices) &&
         SafeStoreInt(scene, -1, OBJECT, object, kGeoHFaceCountAttr) ==
             CountOf(scene, MESH, mesh, kMeshFaces);
}

int32_t RebindGeoHMesh(SceneStore& scene, int object, int old_mesh, int new_mesh,
                       int32_t depth) {
  // -1 becomes the number of OBJECT rows, which bounds the recursion so a loop of child ids still
  // ends.
  if (depth < 0) depth = RowCount(scene, OBJECT);
  int32_t rebound = 0;
  // An object without member lists is current, but with bound id 0 it is skipped: only objects
  // bound to a mesh are rebound.
  if (IsGeoHMeshCurrent(scene, object, old_mesh) &&
      SafeStoreId(scene, 0, OBJECT, object, kObjGeoHMeshAttr) != 0) {
    SetStoreId(scene, SafeStoreId(scene, 0, MESH, new_mesh, kMeshUidAttr), OBJECT, object,
               kObjGeoHMeshAttr);
    SetStoreInt(scene, CountOf(scene, MESH, new_mesh, kMeshVertices), OBJECT, object,
                kGeoHVertexCountAttr);
    SetStoreInt(scene, CountOf(scene, MESH, new_mesh, kMeshFaces), OBJECT, object,
                kGeoHFaceCountAttr);
    ++rebound;
  }
  const int32_t children = CountOf(scene, OBJECT, object, kObjChildIdsAttr);
  // Children are visited even when the object itself was not rebound.
  for (int32_t i = 0; i < children; ++i) {
    const int32_t child = FindIndexByUid(scene, GetStoreId(scene, OBJECT, object, kObjChildIdsAttr, i),
                                         OBJECT, kObjUidAttr);
    // Ids not found, an object listing itself, and exhausted depth are skipped; depth 0 rebinds
    // the object but no children.
    if (child >= 0 && child != object && depth > 0)
      rebound += RebindGeoHMesh(scene, child, old_mesh, new_mesh, depth - 1);
  }
  return rebound;
}

}  // namespace molt
