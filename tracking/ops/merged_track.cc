#include "tracking/ops/merged_track.h"

#include "tracking/trk_axs.h"

namespace molt {

void WriteMergedTrack(TrkAxs& trk, int32_t tracker, int32_t start,
                      const std::vector<TrackerHist>& records, int raw) {
  const int32_t n = static_cast<int32_t>(records.size());
  // An "on" key where each enabled run begins and an "off" key just after it ends, scanning
  // in the tracker's direction; a run that reaches the end of the range stays on.
  const bool backward = trk.IsBackward(tracker) != 0;
  bool in_run = false;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = backward ? n - 1 - k : k;
    const bool enabled = (records[i].flags & kHistEnabled) != 0;
    if (enabled && !in_run) trk.SetEnableKey(tracker, start + i, 1);
    if (!enabled && in_run) trk.SetEnableKey(tracker, start + i, 0);
    in_run = enabled;
  }
  for (int32_t i = 0; i < n; ++i) {
    const TrackerHist& h = records[i];
    const Point pos{h.u, h.v};
    if (h.flags & kHistKey) trk.SetKey(tracker, start + i, pos, raw);
    trk.SetHistAt(tracker, start + i, h.flags, pos, h.merit, raw);
  }
}

}  // namespace molt
