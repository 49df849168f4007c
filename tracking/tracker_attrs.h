// Attribute numbers of a tracker (node kind TRACKER): the numbers every part of the program
// addresses a tracker's values by, with the form each is stored in. The few the scene
// document's handles already use are named in scene/item_attr_numbers.h; the rest are here.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

#include "scene/item_attr_numbers.h"

namespace molt {

inline constexpr int32_t TRACKER_ENA = 1;       // on/off track: enabled
inline constexpr int32_t TRACKER_KEY = 2;       // TrackerKey list: position keys by frame
inline constexpr int32_t TRACKER_HIST = 3;      // TrackerHist list: one record per frame
inline constexpr int32_t TRACKER_TYPE = 4;      // int: tracker type (TRK_TYPE_*)
inline constexpr int32_t TRACKER_SIZE = 5;      // GenKey list: pattern half-width, half-height
inline constexpr int32_t TRACKER_ASPECT = 6;    // reserved, never created
inline constexpr int32_t TRACKER_XSRCH = 7;     // GenKey list: search margin u, v
inline constexpr int32_t TRACKER_YSRCH = 8;     // reserved, never created
inline constexpr int32_t TRACKER_BWD = 9;       // int: 1 tracks backward through the shot
inline constexpr int32_t TRACKER_GAIN = 10;     // double
inline constexpr int32_t TRACKER_BRITE = 11;    // double
inline constexpr int32_t TRACKER_DONE = 14;     // int: locked
inline constexpr int32_t TRACKER_AUTOKEY = 15;  // int: auto-key every n frames, 0 never
inline constexpr int32_t TRACKER_ERR = 23;      // double: solve error, normalised units
inline constexpr int32_t TRACKER_LINK = 24;     // int: linked (target) tracker, -1 none
inline constexpr int32_t TRACKER_DIST = 25;     // double: distance to the link, 0 none
inline constexpr int32_t TRACKER_BLIP = 26;     // int: blip of an automatic tracker, -1 none
inline constexpr int32_t TRACKER_BLFRM = 27;    // int: frame of that blip
inline constexpr int32_t TRACKER_MIX = 28;      // int: mix zone in frames
inline constexpr int32_t TRACKER_WEIGHT = 29;   // GenKey list: solver weight
inline constexpr int32_t TRACKER_POLAR = 34;    // int
inline constexpr int32_t TRACKER_OFFSET = 37;   // GenKey list: offset u, v
inline constexpr int32_t TRACKER_HASOFF = 38;   // on/off track: offset active
inline constexpr int32_t TRACKER_UATTR = 40;    // table: user attributes (name, value pairs)
inline constexpr int32_t TRACKER_PLN3D = 41;    // planar attributes 41 to 72 (planar/)
inline constexpr int32_t TRACKER_CHANNEL = 42;
inline constexpr int32_t TRACKER_PLNCTR = 43;
inline constexpr int32_t TRACKER_PLNCORNER0 = 44;  // 44-47 corner key channels
inline constexpr int32_t TRACKER_PLNSRCH0 = 48;    // 48-51 search-corner key channels
inline constexpr int32_t TRACKER_PLNTRK0 = 52;     // 52-55 tracked corners per frame
inline constexpr int32_t TRACKER_PLNPTS = 56;
inline constexpr int32_t TRACKER_PLNMASK = 57;
inline constexpr int32_t TRACKER_OWNID = 58;    // id: copy of TRACKER_RUID
inline constexpr int32_t TRACKER_PLNREF = 66;
inline constexpr int32_t TRACKER_CLIFF = 73;    // int: no shut-off at the image edge
inline constexpr int32_t TRACKER_AUX0 = 74;     // GenKey lists 74, 75: crosshair arms
inline constexpr int32_t TRACKER_AUX1 = 75;
inline constexpr int32_t TRACKER_ILLUMR = 76;   // GenKey lists 76-78: illumination r, g, b
inline constexpr int32_t TRACKER_ILLUMG = 77;
inline constexpr int32_t TRACKER_ILLUMB = 78;
inline constexpr int32_t TRACKER_HANDANIM = 79;  // on/off track: hand-animated
inline constexpr int32_t TRACKER_NNMODEL = 80;   // string: neural-net model, "" none
inline constexpr int32_t TRACKER_NNMINAMP = 81;  // doubles 81-84: neural tracking parameters
inline constexpr int32_t TRACKER_NNPARAM = 82;
inline constexpr int32_t TRACKER_NNSEARCH = 83;
inline constexpr int32_t TRACKER_NNSPOTRED = 84;

// TRACKER_AXLOCK bits: the axes locked to the seed, "locked at zero" (origin and on-plane
// trackers) and the pegged flag.
inline constexpr int32_t kAxisLockX = 1;
inline constexpr int32_t kAxisLockY = 2;
inline constexpr int32_t kAxisLockZ = 4;
inline constexpr int32_t kAxisLockXYZ = 7;
inline constexpr int32_t kAxisLockAtZero = 8;
inline constexpr int32_t kAxisLockMask = 15;
inline constexpr int32_t kAxisPegged = 16;

// Tracker types (TRACKER_TYPE).
inline constexpr int32_t TRK_TYPE_MATCH = 0;
inline constexpr int32_t TRK_TYPE_DARK = 1;
inline constexpr int32_t TRK_TYPE_BRIGHT = 2;
inline constexpr int32_t TRK_TYPE_SYMMETRIC = 3;
inline constexpr int32_t TRK_TYPE_PLANAR = 4;
inline constexpr int32_t TRK_TYPE_NEURAL = 5;

}  // namespace molt
