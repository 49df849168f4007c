// Names of the scene's own attributes (node kind SCENE, path (0, attribute)): the words by which
// scripts and the remote-control language address them. Attributes beyond these are known by
// number.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t SCENE_ONLYSEL = 1;    // int: only-selected flag
inline constexpr int32_t SCENE_MEDIT = 12;     // int: the mesh being edited, negative for none
// Perspective view (doubles; 0 means relative to the world size): near and far clip, tracker,
// key, camera, object and light sizes, orbit distance.
inline constexpr int32_t SCENE_PNEAR = 14;
inline constexpr int32_t SCENE_PFAR = 15;
inline constexpr int32_t SCENE_PTRKSIZ = 16;
inline constexpr int32_t SCENE_PKEYSIZ = 17;
inline constexpr int32_t SCENE_PCAMSIZ = 18;
inline constexpr int32_t SCENE_POBJSIZ = 19;
inline constexpr int32_t SCENE_PLITSIZ = 20;
inline constexpr int32_t SCENE_PORBDIS = 21;
inline constexpr int32_t SCENE_BIGVTXSIZ = 22;  // double: big vertex size
// Hold-region settings: ints, then a double.
inline constexpr int32_t SCENE_HOLD_MODE = 27;
inline constexpr int32_t SCENE_HOLD_ALL = 28;
inline constexpr int32_t SCENE_HOLD_EVERY = 29;
inline constexpr int32_t SCENE_HOLD_MINLEN = 30;
inline constexpr int32_t SCENE_HOLD_FARLAP = 31;
inline constexpr int32_t SCENE_HOLD_COMBINE = 32;
inline constexpr int32_t SCENE_HOLD_FRAC = 33;
inline constexpr int32_t SCENE_KEYSEL = 34;  // table: the graph editor's key selection
inline constexpr int32_t SCENE_FINFO = 35;   // string: the scene info text behind its prefix
inline constexpr int32_t SCENE_CTIME = 36;   // string: creation time stamp
inline constexpr int32_t SCENE_WTIME = 37;   // string: last write time stamp
// Fine-tune settings: two ints, then four doubles.
inline constexpr int32_t SCENE_FTUNE_AUTO = 54;
inline constexpr int32_t SCENE_FTUNE_KSPACE = 55;
inline constexpr int32_t SCENE_FTUNE_TSIZE = 56;
inline constexpr int32_t SCENE_FTUNE_TASP = 57;
inline constexpr int32_t SCENE_FTUNE_USRCH = 58;
inline constexpr int32_t SCENE_FTUNE_VSRCH = 59;
inline constexpr int32_t SCENE_INTER_OCULAR = 60;  // double: perspective interocular distance
inline constexpr int32_t SCENE_VERGE_DIST = 61;    // double: perspective vergence distance
inline constexpr int32_t SCENE_RUNTEXTURE = 62;    // int: run texture extraction after a solve

// The scene's own state, selection and view settings.
inline constexpr int32_t SCENE_NEXT_TRACKER = 0;   // int: number for the next tracker's name
inline constexpr int32_t SCENE_SELECTEDKIND = 2;   // int: kind of the main selection, -1 none
inline constexpr int32_t SCENE_SELECTEDTHING = 3;  // int: its code
inline constexpr int32_t SCENE_AXES = 4;           // int: axis mode (0 Z up, 1 Y up, 2 Y up left)
inline constexpr int32_t SCENE_ACTOBJ = 6;         // int: the active camera or moving object
inline constexpr int32_t SCENE_CAMVUTYPE = 7;      // int
inline constexpr int32_t SCENE_EXPFIL = 8;         // string: export file
inline constexpr int32_t SCENE_EXPTYPE = 9;        // string: export type
inline constexpr int32_t SCENE_SELSPLINE = 10;     // int: the selected roto spline, -1 none
inline constexpr int32_t SCENE_CONSTRAIN = 11;     // int
inline constexpr int32_t SCENE_VERSION = 13;       // double: release that wrote the scene
// Spinal editing: three doubles, then an int.
inline constexpr int32_t SCENE_SPINAL_WEIGHT = 23;
inline constexpr int32_t SCENE_SPINAL_DRAG = 24;
inline constexpr int32_t SCENE_SPINAL_DONE = 25;
inline constexpr int32_t SCENE_SPINAL_UPDALL = 26;
inline constexpr int32_t SCENE_ICONS = 38;      // table
inline constexpr int32_t SCENE_SPLCHG = 39;     // int: roto splines changed since feature linking
inline constexpr int32_t SCENE_LAYINFO = 40;    // table: view layout names
inline constexpr int32_t SCENE_PANEINFO = 41;   // table: the layouts' panes
inline constexpr int32_t SCENE_LIVEVIEW = 42;   // string: the current layout's name
inline constexpr int32_t SCENE_SELMESH = 63;    // int list: the selected meshes, ascending
inline constexpr int32_t SCENE_TXTR_ALTWEAK = 65;  // vector
inline constexpr int32_t SCENE_ANIMS = 66;      // int: play range start, -1 none
inline constexpr int32_t SCENE_ANIME = 67;      // int: play range end, -1 none
inline constexpr int32_t SCENE_UATTR = 68;      // table: user attributes

}  // namespace molt
