// FrozenRecords: the status and position (offset included) of every tracker at three
// consecutive frames, taken before a parallel tracking pass at the middle frame.
//
// During a pass every worker writes its own tracker's record at the pass frame, while "use
// others" predictions read the other trackers' records at that frame and the one before. Read
// live, those reads would race the writes (a record list grows as it is written) and their
// results would depend on which worker came first. Read from the frozen copy, every tracker
// sees the records as they stood when the pass began, whatever the order, so a parallel pass
// and a serial pass predict the same positions.
//
// Filled on one thread before the workers start, then only read until it is cleared.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/vector.h"

namespace molt {

class FrozenRecords {
 public:
  // Empties it and makes room for `trackers` trackers around the frame (-1: holds nothing).
  void Reset(int center, int32_t trackers);
  void Clear() { Reset(-1, 0); }
  // Whether it holds the frame (center - 1 to center + 1) for the tracker.
  bool Covers(int32_t tracker, int frame) const {
    return center_ >= 0 && tracker >= 0 && tracker < trackers_ && frame >= center_ - 1 &&
           frame <= center_ + 1;
  }
  int center() const { return center_; }
  void Put(int32_t tracker, int frame, int32_t status, const Point& pos);
  // The frozen status; pos (may be null) the frozen position. Only for frames it covers.
  int32_t StatusAt(int32_t tracker, int frame, Point* pos) const;

 private:
  struct Entry {
    int32_t status = 0;
    Point pos;
  };
  int center_ = -1;
  int32_t trackers_ = 0;
  std::vector<Entry> entries_;  // three per tracker: center - 1, center, center + 1
};

}  // namespace molt
