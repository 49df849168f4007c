// Read-ahead drivers that keep a shot's fetcher busy before frames are asked for. Both only
// queue reads (ShotRuntime::QueueDemand and QueuePrefetch); neither waits for an image.
//
//   PlaybackPrefetch    the main window's 250 ms timer: reads around the current frame of the
//                       active shot, in the play direction, so that playback, stepping and
//                       scrubbing find their frames cached. The timer and the redraw of the
//                       time bar are the shell's; this is the walk.
//   SequentialPrefetch  passes that walk a frame range in order (blip finding, neural-network
//                       features): keeps a window of frames queued ahead of the frames the pass
//                       has finished.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

#include "imaging/shot_runtime.h"
#include "scene/scene_store.h"

namespace molt {

// What the playback walk reads of the main window.
struct PlaybackState {
  bool prefetch_enabled = true;  // the Shot menu's "Enable Prefetch" (preference 32 at start)
  int32_t disable_count = 0;     // raised while the current frame is dragged
  bool window_enabled = true;    // false while a modal dialog runs
  bool undo_holding = false;     // an undo hold is open on the scene
  int32_t shot = 0;              // the active shot
  int32_t current_frame = 0;
  int32_t play_start = 0;
  int32_t play_end = 0;
  bool playing = false;
  double direction = 1;  // negative plays backwards
};

// One tick: queues up to one second of footage (the shot's rate, 4 to 60 frames) that is not
// yet cached, the first positions (two seconds while playing, one when stopped, at most half
// the range) with demand priority; nothing while the cache is above 95 % of its usable budget
// or memory pressure lasts. Returns whether the time bar must be redrawn (the shot's cache
// changed since the last redraw).
bool PlaybackPrefetch(const SceneStore& scene, const ShotRuntimeTable& runtimes,
                      const PlaybackState& state);

// The count of frame drags in progress (time bar, per-frame error view), during which
// playback prefetch rests. Raising drops the shot's unwanted reads; a count outside 0 .. 99 is
// a failed check.
class PrefetchDisableCount {
 public:
  void Raise(const ShotRuntimeTable& runtimes, int32_t shot);
  void Lower();
  int32_t count() const { return count_; }

 private:
  int32_t count_ = 0;
};

class SequentialPrefetch {
 public:
  // The window for a pass over working frames start .. end (either direction): 80 % of the
  // range, rounded, at most 60 frames; a window below 6 frames is none and the object does
  // nothing. Queues the first window of frames with demand priority.
  SequentialPrefetch(const ShotRuntimeTable& runtimes, int32_t shot, int32_t start, int32_t end);
  SequentialPrefetch(const SequentialPrefetch&) = delete;
  SequentialPrefetch& operator=(const SequentialPrefetch&) = delete;

  // The pass finished a frame (from any of its threads, in any order): the window moves on
  // over the frames finished in order, queueing the frame a window ahead. On interlaced shots
  // only one working frame of each source frame is queued.
  void FrameDone(int32_t frame);

  int32_t window() const { return window_; }

 private:
  void Queue(int32_t frame) const;

  const ShotRuntimeTable& runtimes_;
  int32_t shot_;
  std::mutex lock_;
  int64_t position_;
  // Frames reported done at or beyond the position; the ones passed are forgotten, so a
  // huge range costs nothing.
  std::set<int32_t> done_;
  int32_t window_ = 0;
  int32_t lead_ = 0;
  int32_t end_;
  int32_t direction_;
  int32_t fields_ = 1;
};

}  // namespace molt
