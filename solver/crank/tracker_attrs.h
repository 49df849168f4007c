// Attribute numbers of the tracker record that the solver reads besides those the scene
// document names (scene/item_attr_numbers.h), and the layout of its per-frame record.
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t TRACKER_ENA = 1;      // on/off track: enabled spans
inline constexpr int32_t TRACKER_HIST = 3;     // list of TrackerHist, one per frame
inline constexpr int32_t TRACKER_BWD = 9;      // int: tracked backward
inline constexpr int32_t TRACKER_DONE = 14;    // int: locked
inline constexpr int32_t TRACKER_ERR = 23;     // double: solve error
inline constexpr int32_t TRACKER_LINK = 24;    // int: linked tracker, -1 none
inline constexpr int32_t TRACKER_DIST = 25;    // double: distance to the linked tracker
inline constexpr int32_t TRACKER_BLIP = 26;    // int: source blip, -1 supervised
inline constexpr int32_t TRACKER_WEIGHT = 29;  // GenKey list: solver weight
inline constexpr int32_t TRACKER_POLAR = 34;   // int: polarity hint
inline constexpr int32_t TRACKER_OFFSET = 37;  // GenKey list, 2 components: (u, v) offset
inline constexpr int32_t TRACKER_HASOFF = 38;  // on/off track: the offset is active

// One frame of TRACKER_HIST (datum type 9, 16 bytes).
struct TrackerHist {
  int32_t flags;  // 1 visited, 2 enabled, 4 valid position, 8 a key, 16 on the search border
  float u;        // position without the offset channel
  float v;
  float merit;
};
static_assert(sizeof(TrackerHist) == 16, "TrackerHist is stored byte for byte");

}  // namespace molt
