// TrkCacheEntry: the run-time cache of one tracker that the tracking step keeps beside the
// store (reference patterns and the spot kernel), never saved. Entries belong to trackers by
// unique id, so a tracker keeps its cached patterns while other trackers come and go.
//
// A tracking run uses an entry from one worker at a time; the slot groups (0 to 3) let the
// mixing update track one tracker in both directions at once on two workers without sharing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/unique_id.h"

namespace molt {

class SceneStore;

// A cached pattern image. The pattern matchers derive their own layouts from it; the entry
// only owns and frees them.
class CachedPattern {
 public:
  virtual ~CachedPattern() = default;
};

inline constexpr int kSlotGroups = 4;

struct TrkCacheEntry {
  // Reads the tracker's unique id; every frame and parameter field -1, every pattern none.
  TrkCacheEntry(const SceneStore* doc, int32_t tracker);

  const SceneStore* doc;
  int32_t tracker;  // index when the entry was made (entries move with their tracker's id)
  UniqueId uid;
  int32_t coarse_frame[kSlotGroups];
  std::unique_ptr<CachedPattern> coarse[kSlotGroups];
  std::unique_ptr<CachedPattern> coarse_invariant[kSlotGroups];  // lighting-invariant form
  int32_t coarse_channel[kSlotGroups];
  int32_t fine_frame[kSlotGroups];
  std::unique_ptr<CachedPattern> fine[kSlotGroups];
  std::unique_ptr<CachedPattern> fine_invariant[kSlotGroups];
  int32_t fine_channel[kSlotGroups];
  // The spot kernel: width, height and row stride (-1 until built), weights and their sum.
  int32_t spot_width = -1, spot_height = -1, spot_stride = -1;
  std::vector<int32_t> spot_weights;
  double spot_sum = 0;
};

}  // namespace molt
