// Attribute numbers of trackers, meshes, extra points, lights and roto splines that the scene
// document and its handles read and write: the names by which scripts and the remote-control
// language address them, and named constants for attributes known only by number.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

// Trackers (node kind TRACKER).
inline constexpr int32_t TRACKER_NAME = 0;        // string
inline constexpr int32_t TRACKER_ISSEL = 12;      // int: selected
inline constexpr int32_t TRACKER_OBJ = 13;        // int: the tracker's camera or object
inline constexpr int32_t TRACKER_RUID = 16;       // id
inline constexpr int32_t TRACKER_SEED = 17;       // Vector
inline constexpr int32_t TRACKER_ISSEED = 18;     // int: a seed tracker
inline constexpr int32_t TRACKER_AXLOCK = 19;     // int: bits 0-2 lock x, y, z
inline constexpr int32_t TRACKER_SOLVE = 20;      // Vector: solved position
inline constexpr int32_t TRACKER_ISSOLVED = 21;   // int: 0 no, 2 individual path, else yes
inline constexpr int32_t TRACKER_WANTFAR = 22;    // int
inline constexpr int32_t TRACKER_EXPORTABLE = 30; // int
inline constexpr int32_t TRACKER_INDPATH = 31;    // list of 16-byte elements: int, float x, y, z
inline constexpr int32_t TRACKER_COLOR = 32;      // int: 0x00BBGGRR; 0x818283 none chosen
inline constexpr int32_t TRACKER_SHOWN = 33;      // int
inline constexpr int32_t TRACKER_GOTFAR = 35;     // int: solved as far
inline constexpr int32_t TRACKER_ISZWT = 36;      // int: zero-weighted
inline constexpr int32_t TRACKER_ALTCOLOR = 39;   // int

// Meshes (node kind MESH).
inline constexpr int32_t MESH_NAME = 0;       // string
inline constexpr int32_t MESH_PARENT = 1;     // int: parent object, -1 none
inline constexpr int32_t MESH_SHOW = 2;       // int
inline constexpr int32_t MESH_SCALE = 3;      // Vector
inline constexpr int32_t MESH_COLOR = 6;      // int
inline constexpr int32_t MESH_TRANSFORM = 7;  // Transform
inline constexpr int32_t MESH_TYPENO = 48;    // int: primitive kind, negative for other meshes
inline constexpr int32_t MESH_SEGMENTS = 49;  // Vector: segment counts of a primitive
inline constexpr int32_t MESH_ISFAR = 50;     // int
inline constexpr int32_t kMeshUidAttr = 53;         // id
inline constexpr int32_t kMeshLockedAttr = 61;      // int
inline constexpr int32_t kMeshExportableAttr = 68;  // int

// Extra points (node kind EXTRA).
inline constexpr int32_t EXTRA_NAME = 0;  // string
inline constexpr int32_t EXTRA_POS = 1;   // Vector
inline constexpr int32_t kExtraUidAttr = 2;

// Lights (node kind LITE).
inline constexpr int32_t LITE_NAME = 0;    // string
inline constexpr int32_t LITE_POS = 2;     // Vector
inline constexpr int32_t LITE_TIMODE = 6;  // int: 2 the stored position; else solved from rays
inline constexpr int32_t kLiteColorAttr = 9;
inline constexpr int32_t kLiteShownAttr = 10;
inline constexpr int32_t kLiteExportableAttr = 11;

// Roto splines (node kind SPLINE); their vertices are the rows of node kind SPLINK.
inline constexpr int32_t SPLINE_CORNER = 0;   // int list: per-vertex corner flag
inline constexpr int32_t SPLINE_OBJ = 1;      // int: linked object, -1 none (garbage)
inline constexpr int32_t SPLINE_SHOT = 2;     // int
inline constexpr int32_t SPLINE_NAME = 3;     // string
inline constexpr int32_t SPLINE_SHOW = 4;     // int
inline constexpr int32_t SPLINE_ENA = 5;      // enable-key list
inline constexpr int32_t SPLINE_UATTR = 6;    // table
inline constexpr int32_t SPLINE_UID = 7;      // id
inline constexpr int32_t SPLINE_LOCK = 8;     // int
inline constexpr int32_t SPLINE_COLOR = 9;    // int; 0x818283 stands for the default colour
inline constexpr int32_t SPLINE_VTXSEL = 10;  // int list: per-vertex selection
inline constexpr int32_t SPLINE_INVERT = 11;  // int
inline constexpr int32_t SPLINE_IGNORE = 12;  // int

// The colour value that means "no colour chosen": the item is drawn in a preference colour.
inline constexpr int32_t kNoChosenColor = 0x818283;

}  // namespace molt
