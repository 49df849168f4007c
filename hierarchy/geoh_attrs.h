// The geometric-hierarchy part of a camera or moving-object row: the attributes a hierarchy
// object carries (made with every object), and the parent, child and mesh links, kept by
// unique id so that they survive renumbering. Writes go through the store's undoable
// operations.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// Groups of InitGeoHAttrs.
inline constexpr int kGeoHJoint = 1;          // 64-93: joint, limits, channels, enable lists
inline constexpr int kGeoHMeshWeights = 2;    // 103
inline constexpr int kGeoHKeyFrames = 4;      // 104
inline constexpr int kGeoHIdLists = 8;        // 105, 106: mesh and child ids
inline constexpr int kGeoHFlag107 = 16;
inline constexpr int kGeoHFlag108 = 32;
inline constexpr int kGeoHTracking = 64;      // 109-112
inline constexpr int kGeoHFlag113 = 128;
inline constexpr int kGeoHFlag114 = 256;
inline constexpr int kGeoHList137 = 512;
inline constexpr int kGeoHAllGroups = 1023;

// Creates the hierarchy attributes of the chosen groups with their defaults.
void InitGeoHAttrs(SceneStore& scene, int object, int groups);

// The row of the object's hierarchy parent (the row whose id is in attribute 65), or -1.
int32_t GeoHParentIndex(const SceneStore& scene, int object);
// Moves the object's id from its old parent's child list (attribute 106) to the new parent's
// (-1: none) and stores the new parent's id in attribute 65 (0 for none).
void SetGeoHParent(SceneStore& scene, int object, int parent);
// Inserts the object's id into the parent's ascending child-id list, without duplicates.
void AddGeoHChildId(SceneStore& scene, int parent, int object);

// Whether the object's mesh-derived hierarchy data (attributes 100-102) still fits the mesh:
// true when it has none, or when its bound mesh id (97) and its vertex and face counts match;
// false for a mesh row below 0.
bool IsGeoHMeshCurrent(const SceneStore& scene, int object, int mesh);
// When the object's data is current for the old mesh, binds it to the new mesh; then the same
// for each hierarchy child, at most `depth` levels down (-1: as many as there are rows, which
// only a damaged scene's loop of children reaches). Returns the number re-bound.
int32_t RebindGeoHMesh(SceneStore& scene, int object, int old_mesh, int new_mesh,
                       int32_t depth = -1);

}  // namespace molt
