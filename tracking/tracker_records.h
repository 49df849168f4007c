// The element layouts of a tracker's lists, stored byte for byte in scenes: position keys,
// per-frame records and individual-path entries, and the status bits of a record.
//
// Positions are normalised image coordinates: u from -1 at the left edge of the frame to +1
// at the right edge, v from -1 at the top to +1 at the bottom. Stored keys and records never
// include the tracker's offset channel; the accessors add and remove it.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

// One position key (TRACKER_KEY, datum type DT_TRACKERKEY). The list's default element has
// frame -1.
struct TrackerKey {
  int32_t frame;
  float u, v;
};
static_assert(sizeof(TrackerKey) == 12, "stored byte for byte");

// The record of one frame (TRACKER_HIST, DT_TRACKERHIST); element index = frame number.
struct TrackerHist {
  int32_t flags;
  float u, v;
  float merit;  // figure of merit of the match; 0 for keys and for frames without a position
};
static_assert(sizeof(TrackerHist) == 16, "stored byte for byte");

// Status bits of a record.
inline constexpr int32_t kHistVisited = 1;   // tracking recorded an outcome
inline constexpr int32_t kHistEnabled = 2;   // enabled (readers recompute it, see FrameStatus)
inline constexpr int32_t kHistValid = 4;     // the record holds a position
inline constexpr int32_t kHistKey = 8;       // the position is a key
inline constexpr int32_t kHistBorder = 16;   // best match on the border of the search area
inline constexpr int32_t kHistDisabledValid = 64;  // read only: a position on a disabled frame

// One frame of the individual (per-frame solved) path (TRACKER_INDPATH, DT_INDIVIDKEY).
struct IndividKey {
  int32_t state;  // 0 none, 1 filled in by interpolation, 2 solved
  float x, y, z;
};
static_assert(sizeof(IndividKey) == 16, "stored byte for byte");

inline constexpr int32_t kIndividNone = 0;
inline constexpr int32_t kIndividFilled = 1;
inline constexpr int32_t kIndividSolved = 2;

}  // namespace molt
