/*
 * Constructs a tracker's cache entry: records the tracker's unique id and marks all four slot
 * groups as holding no pattern.
 */
#include "tracking/trk_cache_entry.h"

#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"

namespace molt {

TrkCacheEntry::TrkCacheEntry(const SceneStore* doc, int32_t tracker)
    : doc(doc), tracker(tracker), uid(SafeStoreId(*doc, 0, TRACKER, tracker, TRACKER_RUID)) {
  for (int g = 0; g < kSlotGroups; ++g) {
    // A frame and channel of -1 mean that the group has no pattern cached yet.
    coarse_frame[g] = coarse_channel[g] = -1;
    fine_frame[g] = fine_channel[g] = -1;
  }
}

}  // namespace molt
