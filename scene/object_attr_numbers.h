// Attribute numbers of a camera or moving-object row (node kind OBJECT, path (3, row,
// attribute)): the names by which scripts and the remote-control language address them, and
// named constants for the attributes known only by number.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t OBJ_NAME = 0;       // string
inline constexpr int32_t OBJ_PARENT = 1;     // int: a camera's own row; a moving object's camera
inline constexpr int32_t OBJ_SHOT = 2;       // int: the shot
inline constexpr int32_t OBJ_SHOW = 3;       // int: shown in the views
inline constexpr int32_t OBJ_COLOR = 4;      // int: 0x00BBGGRR
inline constexpr int32_t OBJ_WLDSZ = 5;      // double: world size
inline constexpr int32_t OBJ_PATHHIST = 6;   // HexKey list: solved path
inline constexpr int32_t OBJ_PATHSEED = 7;   // HexKey list: seed path
inline constexpr int32_t OBJ_TRACKERS = 8;   // int list: the object's trackers
inline constexpr int32_t OBJ_FOVHIST = 9;    // FovKey list: solved field of view
inline constexpr int32_t OBJ_FOVSEED = 10;   // FovKey list: seed field of view
inline constexpr int32_t OBJ_LENSMODE = 11;
inline constexpr int32_t OBJ_DISTORT = 12;   // double: classic quadratic distortion
inline constexpr int32_t OBJ_CALCLD = 13;    // int: classic values the solver calculates
inline constexpr int32_t OBJ_CKLINE = 14;    // Point list: checkline ends, two per checkline
inline constexpr int32_t OBJ_SOLVEMD = 15;   // int: solve mode (10 = hierarchy object)
inline constexpr int32_t OBJ_EFFORT = 16;
inline constexpr int32_t OBJ_TRANSIT = 17;   // int: transition frames of hold ranges
inline constexpr int32_t OBJ_SCNERR = 18;    // double: solve error
inline constexpr int32_t OBJ_AUTOMD = 19;
inline constexpr int32_t OBJ_AUTOBEG = 20;
inline constexpr int32_t OBJ_AUTOEND = 21;
inline constexpr int32_t OBJ_STARTF = 22;
inline constexpr int32_t OBJ_ENDF = 23;
inline constexpr int32_t OBJ_FILTER = 24;
inline constexpr int32_t OBJ_LINKPAR = 27;   // table of three ints: linking parameters
inline constexpr int32_t OBJ_LINKPAR_MINTRKLEN = 0;
inline constexpr int32_t OBJ_LINKPAR_MAXTRKCNT = 1;
inline constexpr int32_t OBJ_LINKPAR_MINTRKPERFRM = 2;
inline constexpr int32_t OBJ_MOTEST = 28;    // list of 168-byte records
inline constexpr int32_t OBJ_RANSAC = 29;
inline constexpr int32_t OBJ_ALFVAL = 30;    // double: alpha level of the object's pixels
inline constexpr int32_t OBJ_TKFLT = 31;
inline constexpr int32_t OBJ_TKGAP = 32;
inline constexpr int32_t OBJ_TKWIN = 33;
inline constexpr int32_t OBJ_TKSTR = 34;
inline constexpr int32_t OBJ_COCO = 35;      // int: set id of the tuning overrides
inline constexpr int32_t OBJ_WEIGHT = 36;
inline constexpr int32_t OBJ_CKLFRM = 38;    // int: checkline frame
inline constexpr int32_t OBJ_CKLTYPE = 39;   // int list: type word per checkline
inline constexpr int32_t OBJ_CKLLENGTH = 40; // double
inline constexpr int32_t OBJ_AXIS_LOCK = 41; // int list: per-frame lock states and key bits
// Soft-lock weight channels (GenKey lists), in the order of the lock bits 0 to 6.
inline constexpr int32_t OBJ_SOFT_XWEI = 42;
inline constexpr int32_t OBJ_SOFT_YWEI = 43;
inline constexpr int32_t OBJ_SOFT_ZWEI = 44;
inline constexpr int32_t OBJ_SOFT_TWEI = 45;
inline constexpr int32_t OBJ_SOFT_PWEI = 46;
inline constexpr int32_t OBJ_SOFT_RWEI = 47;
inline constexpr int32_t OBJ_SOFT_FWEI = 48;
inline constexpr int32_t OBJ_NO_FAR_CONVERT = 49;
inline constexpr int32_t OBJ_IDENTIWEI = 50;
inline constexpr int32_t OBJ_OTHER = 51;     // int: a moving object's stereo partner, -1 none
inline constexpr int32_t OBJ_SOFT_DWEI = 52; // GenKey list: the eighth soft-lock weight
inline constexpr int32_t OBJ_DISTCNS = 53;   // GenKey list: distance constraint
inline constexpr int32_t OBJ_FILTCTL = 54;   // int: path-filter control
inline constexpr int32_t OBJ_FILTFRQ = 55;   // GenKey list: path-filter frequency
inline constexpr int32_t OBJ_FILTSTR = 56;   // GenKey list: path-filter strength
inline constexpr int32_t OBJ_UATTR = 57;     // table: user attributes

// Attributes known by number.
inline constexpr int32_t kObjUidAttr = 58;            // id: survives renumbering
inline constexpr int32_t kObjScreenModeAttr = 59;     // int: perspective-screen mode
inline constexpr int32_t kObjScreenColsAttr = 60;     // int
inline constexpr int32_t kObjScreenRowsAttr = 61;     // int
inline constexpr int32_t kObjScreenDistAttr = 62;     // double; negative: times the world size
inline constexpr int32_t kObjScreenRefAttr = 63;      // id of a tracker or extra point, 0 none
inline constexpr int32_t kObjGeoHParentAttr = 65;     // id of the hierarchy parent, 0 none
inline constexpr int32_t kObjGeoHMeshAttr = 97;       // id of the bound mesh
inline constexpr int32_t kObjMeshIdsAttr = 105;       // id list: the object's meshes, ascending
inline constexpr int32_t kObjChildIdsAttr = 106;      // id list: hierarchy children, ascending
inline constexpr int32_t kObjExportableAttr = 115;    // int
inline constexpr int32_t kObjIndependentAttr = 116;   // int: solve independently
inline constexpr int32_t kObjCubicAttr = 117;         // double: classic cubic distortion
inline constexpr int32_t kObjQuarticAttr = 118;       // double: classic quartic distortion
inline constexpr int32_t kObjLensCentreAttr = 119;    // Point: classic lens centre
inline constexpr int32_t kObjEccentricityAttr = 120;  // double
inline constexpr int32_t kObjSquashFovAttr = 121;     // double: squash reference fov, radians
inline constexpr int32_t kObjSquashSlopeAttr = 122;   // double
inline constexpr int32_t kObjRollingAttr = 123;       // double: rolling shutter
inline constexpr int32_t kObjClassicSpareAttr = 124;  // int
inline constexpr int32_t kObjLensKindAttr = 138;      // int: lens kind 1 to 12
inline constexpr int32_t kObjLensModesAttr = 139;     // char list: solve mode per parameter
inline constexpr int32_t kObjLensParamAttr0 = 140;    // GenKey lists 140 + i
inline constexpr int32_t kObjAnaDistAttr = 268;       // GenKey list: anamorphic distance
inline constexpr int32_t kObjAnaDistModeAttr = 269;   // int
inline constexpr int32_t kObjFocusAttr = 270;         // GenKey list: focus

// Values of OBJ_SOLVEMD that other code tests.
inline constexpr int32_t kSolveModeGeoH = 10;

}  // namespace molt
