// The read-ahead drivers; see playback_prefetch.h.
#include "imaging/runtime/playback_prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/check.h"
#include "imaging/frame_cache_budget.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

namespace {

using CacheLock = std::lock_guard<std::recursive_mutex>;

// Read-ahead stops above this share of the usable budget.
constexpr double kFullShare = 0.95;
// Sequential windows: 80 % of the range, at most 60 frames, none below 6.
constexpr double kWindowShare = 0.8;
constexpr int32_t kMaxWindow = 60;
constexpr int32_t kMinWindow = 6;

// Interlace modes 1 and 2 give two working frames for each source frame; any other value,
// including the fallback 0 for a missing shot, gives one.
int32_t FieldsOf(const SceneStore& scene, int32_t shot) {
  const int32_t mode = SafeStoreInt(scene, 0, SHOT, shot, SHOT_INTLC);
  return mode == 1 || mode == 2 ? 2 : 1;
}

}  // namespace

// The walk runs in source-frame units (working frames divided by the field count) and turns each
// position back into a working frame only when it queues it. Every early return comes before the
// cache's change counter is read, so a tick refused by the gates never asks for a redraw.
bool PlaybackPrefetch(const SceneStore& scene, const ShotRuntimeTable& runtimes,
                      const PlaybackState& state) {
  ShotRuntime* runtime = runtimes.Find(state.shot);
  if (!state.prefetch_enabled || state.disable_count != 0 || !state.window_enabled ||
      state.undo_holding || !runtime || !runtime->fetcher() || !runtime->ReaderIsCurrent())
    return false;
  {
    CacheLock lock(FrameCacheMutex());
    // Pressure is read under the cache mutex, and the lock is dropped again before any queueing.
    if (FrameCachePressure() > 0) return false;
  }
  Fetcher& fetcher = *runtime->fetcher();
  const int32_t f = FieldsOf(scene, state.shot);
  // For example, working frame 15 of an interlaced shot is source position 7.
  const int32_t c = state.current_frame / f;
  int32_t first = SafeStoreInt(scene, 0, SHOT, state.shot, SHOT_START) / f;
  int32_t last = SafeStoreInt(scene, 0, SHOT, state.shot, SHOT_END) / f;
  // The count comes from the shot's start and end, before the play range may replace first and
  // last. It bounds the number of steps of the walk and the half-range cap on the demand window.
  const int64_t count = int64_t{last} - first + 1;
  // Only while the current frame lies inside the play range does the walk wrap within that range;
  // otherwise it wraps over the whole shot.
  if (c >= state.play_start / f && c <= state.play_end / f) {
    first = state.play_start / f;
    last = state.play_end / f;
  }
  double rate = SafeStoreDouble(scene, 30, SHOT, state.shot, SHOT_RATE);
  // A negative rate or NaN becomes 0, which the clamp below lifts to 4 frames.
  if (!(rate > 0)) rate = 0;  // NaN too
  // The rate is capped at 1000 before rounding so that the cast to int cannot overflow. For
  // example, 24 fps gives 24, 0 gives 4 and 500 gives 60.
  const int32_t r = std::clamp(static_cast<int32_t>(std::lround(std::min(rate, 1000.0))), 4, 60);
  // For example, playing at 24 fps gives 48 and stopped gives 24, but a ten-frame shot caps both
  // at 5. An odd count truncates, so 9 frames cap at 4.
  const int64_t demand_window =
      std::min<int64_t>(state.playing ? 2 * r : r, static_cast<int64_t>(count * 0.5));

  bool full;
  {
    CacheLock lock(FrameCacheMutex());
    // Raising the budget to at least 1 keeps the share below from dividing by zero.
    const int64_t usable = std::max<int64_t>(FrameCacheUsableBudget(), 1);
    full = static_cast<double>(FrameCacheBytesHeld()) / static_cast<double>(usable) > kFullShare;
  }
  std::vector<uint8_t> presence;
  // The presence copy may be shorter than the range; positions outside it count as not cached.
  fetcher.cache().CopyPresence(&presence);
  if (!full && last >= first) {
    // Only reads the fetcher did not already know use up the budget, because QueueDemand and
    // QueuePrefetch return true for known frames. A repeated tick over the same frames therefore
    // queues nothing new but can walk on.
    int32_t misses = r;
    int64_t n = c;  // 64 bits: stepping past a last frame of INT_MAX must not overflow
    const bool forward = state.direction >= 0;
    for (int64_t i = 0; i < count && misses > 0; ++i) {
      if (n < 0 || n >= static_cast<int64_t>(presence.size()) || !presence[n]) {
        const int32_t frame = static_cast<int32_t>(n * f);
        // The index i counts positions from the current frame, cached ones included. So demand
        // priority covers the first demand_window positions, not the first misses.
        const bool known =
            i < demand_window ? runtime->QueueDemand(frame) : runtime->QueuePrefetch(frame);
        if (!known) --misses;
      }
      // A step past either end wraps. Walking backward over 10..19 from 10 visits 10, 19, 18 and
      // so on.
      if (forward)
        n = n + 1 > last ? first : n + 1;
      else
        n = n - 1 < first ? last : n - 1;
    }
  }
  CacheLock lock(FrameCacheMutex());
  FrameCache& cache = fetcher.cache();
  // The time bar is redrawn only when the cache's change counter moved since the last redraw. This
  // point is reached even when the cache is full, so an earlier fetch still produces one redraw.
  if (cache.changes() == cache.changes_drawn()) return false;
  cache.set_changes_drawn(cache.changes());
  return true;
}

// At 100 the failed check takes the increment back, so the count stays at 99. The shot's unwanted
// reads are dropped on every call, including one whose check fails.
void PrefetchDisableCount::Raise(const ShotRuntimeTable& runtimes, int32_t shot) {
  int32_t& prefetch_disable_count = count_;
  ++prefetch_disable_count;
  if (!MOLT_CHECK(prefetch_disable_count < 100)) --prefetch_disable_count;
  runtimes.DropUnwantedReads(shot);
}

// Lowering below zero is a failed check and resets the count to 0.
void PrefetchDisableCount::Lower() {
  int32_t& prefetch_disable_count = count_;
  --prefetch_disable_count;
  if (!MOLT_CHECK(prefetch_disable_count >= 0)) prefetch_disable_count = 0;
}

SequentialPrefetch::SequentialPrefetch(const ShotRuntimeTable& runtimes, int32_t shot,
                                       int32_t start, int32_t end)
    : runtimes_(runtimes), shot_(shot), position_(start), end_(end) {
  direction_ = end < start ? -1 : 1;
  // The span is computed in double, so end - start cannot overflow. For example, 0..9 gives 10 and
  // a window of 8; 0..4 gives 4, which is no window; 0..99 gives 80, capped to 60.
  const double span = std::fabs(static_cast<double>(end) - start) + 1;
  const int64_t window = static_cast<int64_t>(std::nearbyint(span * kWindowShare));
  window_ = static_cast<int32_t>(std::min<int64_t>(window, kMaxWindow));
  if (window_ < kMinWindow) {
    // A zero window makes FrameDone return at once, and lead_ and fields_ stay unset.
    window_ = 0;
    return;
  }
  lead_ = window_ * direction_;
  // Without a runtime, fields_ stays 1 and every frame a window ahead is queued.
  if (const ShotRuntime* runtime = runtimes.Find(shot)) fields_ = runtime->FieldsPerFrame();
  // Queues start through start + (window - 1) * direction, for example frames 0..7 for a window of
  // 8.
  for (int32_t i = 0; i < window_; ++i) Queue(start + i * direction_);
}

void SequentialPrefetch::Queue(int32_t frame) const {
  // The runtime is looked up on every call, so a shot that has gone away queues nothing.
  if (ShotRuntime* runtime = runtimes_.Find(shot_)) runtime->QueueDemand(frame);
}

void SequentialPrefetch::FrameDone(int32_t frame) {
  if (window_ == 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  // The test is strict, so a position equal to the end never advances.
  auto before_end = [&](int64_t n) { return direction_ > 0 ? n < end_ : n > end_; };
  // Frames behind the position are never looked at again.
  if (direction_ > 0 ? frame >= position_ : frame <= position_) done_.insert(frame);
  // The position moves only over an unbroken run of finished frames. For example, with 1 done and
  // then 0 done, position 0 queues 8, position 1 queues 9, and position 2 stops the loop.
  while (before_end(position_) && done_.count(static_cast<int32_t>(position_))) {
    done_.erase(static_cast<int32_t>(position_));
    const int64_t next = position_ + lead_;
    // A frame a window ahead beyond the end stops both queueing and advancing.
    if (direction_ > 0 ? next > end_ : next < end_) break;
    // On interlaced shots, walking forward queues only odd working frames and walking backward
    // only even ones, so each source frame is read once. For example, 60 is skipped and 61 (source
    // frame 30) is queued.
    const bool field_ok = fields_ == 1 || (direction_ > 0 ? (next & 1) : !(next & 1));
    if (!done_.count(static_cast<int32_t>(next)) && field_ok) Queue(static_cast<int32_t>(next));
    position_ += direction_;
  }
}

}  // namespace molt
