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

}  // namespace molt
