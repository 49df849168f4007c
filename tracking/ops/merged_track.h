// The last steps shared by combining trackers and merging one into another: from merged
// per-frame records over a frame range, rebuild the receiving tracker's enable track in its
// direction, then key the key frames and write every record.
#pragma once

#include <cstdint>
#include <vector>

#include "tracking/tracker_records.h"

namespace molt {

class TrkAxs;

// records[i] belongs to frame start + i. Positions are as readers see them (offsets added);
// `raw` writes them as they are instead of taking the tracker's active offset off.
void WriteMergedTrack(TrkAxs& trackers, int32_t tracker, int32_t start,
                      const std::vector<TrackerHist>& records, int raw);

}  // namespace molt
