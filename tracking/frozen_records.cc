/*
 * Stores the records flat, three slots per tracker at tracker * 3 + (frame - center + 1); tracker
 * 2 at center + 1 lands in slot 8. Put ignores, and StatusAt answers status 0 and a default
 * position for, anything Covers rejects.
 */
#include "tracking/frozen_records.h"

namespace molt {

void FrozenRecords::Reset(int center, int32_t trackers) {
  center_ = center;
  trackers_ = center >= 0 && trackers > 0 ? trackers : 0;
  entries_.assign(static_cast<size_t>(trackers_) * 3, Entry{});
}

void FrozenRecords::Put(int32_t tracker, int frame, int32_t status, const Point& pos) {
  if (!Covers(tracker, frame)) return;
  entries_[static_cast<size_t>(tracker) * 3 + (frame - center_ + 1)] = Entry{status, pos};
}

int32_t FrozenRecords::StatusAt(int32_t tracker, int frame, Point* pos) const {
  if (!Covers(tracker, frame)) {
    if (pos) *pos = Point{};
    return 0;
  }
  const Entry& e = entries_[static_cast<size_t>(tracker) * 3 + (frame - center_ + 1)];
  if (pos) *pos = e.pos;
  return e.status;
}

}  // namespace molt
