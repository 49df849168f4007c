// TrackerFrames: a short-lived view of one tracker's per-frame state, for the loops of views,
// solvers and tracker operations that read a tracker frame after frame. It binds the tracker's
// records, lock, direction, enable track and offset-active track once, then answers each frame
// with a few loads: the on/off tracks remember the run of frames over which their state last
// held, so frames read in order cost no search.
//
// The answers are those of TrkAxs::FrameStatus and TrkAxs::HistAt. A tracker whose offset is
// ever active has its offsets evaluated for all its records when the view is built, so that a
// frame costs no call: callers' loops keep their values in registers. The view points straight
// into the store: it is valid until the tracker changes, and belongs to one thread (build one
// per worker).
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "foundation/vector.h"
#include "tracking/tracker_records.h"

namespace molt {

class TrkAxs;

// The status rule: a locked tracker's stored flags answer for it; an unlocked one's enabled
// bit follows its enable track, and a position on a disabled frame shows as 64 alone.
inline int32_t FrameStatusOf(bool locked, bool enabled, int32_t stored) {
  if (locked) return stored;
  if (enabled) return stored | kHistEnabled;
  return (stored & kHistValid) ? kHistDisabledValid : 0;
}

class TrackerFrames {
 public:
  TrackerFrames(const TrkAxs& trackers, int32_t tracker);
  TrackerFrames(TrackerFrames&&) noexcept = default;
  TrackerFrames& operator=(TrackerFrames&&) = delete;
  TrackerFrames(const TrackerFrames&) = delete;
  TrackerFrames& operator=(const TrackerFrames&) = delete;

  int32_t tracker() const { return tracker_; }
  // Number of stored records.
  int32_t count() const { return count_; }
  bool locked() const { return locked_ != 0; }
  bool backward() const { return backward_ != 0; }

  // The stored record: the list's default element (all zero) past the end or before frame 0.
  TrackerHist Stored(int frame) const {
    if (frame >= 0 && frame < count_) return records_[frame];
    return TrackerHist{0, 0, 0, 0};
  }
  bool IsEnabledAt(int frame) const { return enabled_.At(frame, backward_); }
  bool IsOffsetActiveAt(int frame) const { return offset_active_.At(frame, backward_); }
  // The status rule (see TrkAxs::FrameStatus).
  int32_t Status(int frame) const { return StatusOf(frame, Stored(frame).flags); }
  // See TrkAxs::HistAt.
  int32_t HistAt(int frame, Point* pos, double* merit, int raw) const {
    const TrackerHist h = Stored(frame);
    if (merit) *merit = h.merit;
    if (pos) {
      *pos = Point{h.u, h.v};
      // A valid record lies within the records, where the offsets were evaluated.
      if (!raw && (h.flags & kHistValid) && IsOffsetActiveAt(frame)) [[unlikely]]
        *pos = *pos + offsets_[frame];
    }
    return StatusOf(frame, h.flags);
  }

 private:
  // An on/off track with the run of frames [lo, hi] over which its state last held.
  struct OnOff {
    const int32_t* keys = nullptr;
    int32_t count = 0;
    mutable int32_t lo = 1, hi = 0;  // empty run
    mutable bool state = false;
    bool At(int frame, int backward) const {
      if (frame >= lo && frame <= hi) [[likely]]
        return state;
      return Find(frame, backward);
    }
    // Finds the key governing the frame and the run it governs. Inline, so that the loops
    // reading a tracker make no call and keep their values in registers.
    bool Find(int frame, int backward) const {
      int32_t a = 0, b = count - 1;  // bisection: keys[b] < frame < keys[a] at the end
      while (a <= b) {
        const int32_t mid = a + (b - a) / 2;
        const int32_t f = keys[mid] & 0x7fffffff;
        if (f == frame) {
          a = b = mid;
          break;
        }
        if (f < frame)
          a = mid + 1;
        else
          b = mid - 1;
      }
      const int32_t g = a == b ? a : (backward ? a : b);
      if (!backward) {
        // The last key at or before the frame holds until the frame before the next key.
        state = g >= 0 && keys[g] < 0;
        lo = g >= 0 ? (keys[g] & 0x7fffffff) : INT_MIN;
        hi = g + 1 < count ? (keys[g + 1] & 0x7fffffff) - 1 : INT_MAX;
      } else {
        // The first key at or after the frame holds back to the frame after the key before.
        state = g < count && keys[g] < 0;
        hi = g < count ? (keys[g] & 0x7fffffff) : INT_MAX;
        lo = g > 0 ? (keys[g - 1] & 0x7fffffff) + 1 : INT_MIN;
      }
      return state;
    }
  };

  int32_t StatusOf(int frame, int32_t stored) const {
    return FrameStatusOf(locked_ != 0, !locked_ && IsEnabledAt(frame), stored);
  }

  const TrkAxs* trackers_;
  int32_t tracker_;
  const TrackerHist* records_ = nullptr;
  int32_t count_ = 0;
  int32_t locked_ = 0;
  int32_t backward_ = 0;
  OnOff enabled_;
  OnOff offset_active_;
  std::vector<Point> offsets_;  // per record, where the offset is active; else empty
};

}  // namespace molt
