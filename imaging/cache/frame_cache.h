// FrameCache: the processed frames of one shot, indexed by source frame, each kept with the
// frame request that produced it; a frame is served again only while a fresh request for it
// still equals the stored one. All caches share one memory budget (frame_cache_budget.h): a
// store that would exceed it evicts frames, from the least recently used shot first and, in
// that shot, from the end of its cached span farther from the frame it used last. Every shot
// keeps its last 3 frames whatever the budget, so the frames open views show stay.
//
// Threads: the entries, counts, bounds and byte counts of every cache are guarded by the one
// program-wide cache lock (FrameCacheMutex); operations marked "lock held" expect the caller to
// hold it, the others take it. The presence bytes (1 where a frame is cached), which the time
// bar and playback prefetch copy, have a lock of their own, taken inside the cache lock by
// writers and alone by readers.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "imaging/buffers/img_buffer.h"
#include "imaging/requests/fetch_request.h"

namespace molt {

class FrameCache {
 public:
  // Frames at or beyond this are delivered but never cached: their tables would be absurd.
  static constexpr int32_t kMaxCachedFrame = 1 << 22;

  // Joins the program-wide list of caches (as the most recently used).
  FrameCache();
  // Clears and leaves the list.
  ~FrameCache();
  FrameCache(const FrameCache&) = delete;
  FrameCache& operator=(const FrameCache&) = delete;

  // Stores the image (taking one reference) with a copy of the request at the request's frame,
  // replacing what was there; a null image only removes the frame. Evicts while the bytes held
  // plus the image's reach the usable budget (possibly frames of this cache). Returns whether
  // the image was stored: a negative frame or one at kMaxCachedFrame or beyond is not.
  bool Store(const FetchRequest& request, ImgBuffer* image);
  // The image cached for the request's frame when the stored request equals the request, with
  // a reference added for the caller; else null. A hit makes the frame current and the cache
  // the most recently used.
  ImgBuffer* Lookup(const FetchRequest& request);
  // The same test, without a reference and without changing what was used last.
  bool Contains(const FetchRequest& request) const;
  // Removes every frame; the presence bytes become empty.
  void Clear();

  // ---- Lock held.

  // Removes a cached frame (it must be present): the request is freed, the image released,
  // its memory taken off the accounting.
  void Remove(int32_t frame);
  // Re-derives the lowest and highest cached frames after removals.
  void FixBounds();
  // Moves the cache to the most recently used end of the list.
  void Touch();
  bool Present(int32_t frame) const;
  // The cached image and its request at a present frame.
  ImgBuffer* ImageAt(int32_t frame) const { return entries_[frame].image; }
  const FetchRequest* RequestAt(int32_t frame) const { return entries_[frame].request; }
  int32_t count() const { return count_; }
  int64_t bytes() const { return bytes_; }
  int32_t lowest() const { return lowest_; }
  int32_t highest() const { return highest_; }
  int32_t current() const { return current_; }
  // Incremented by every store and removal; with changes_drawn, tells the time bar to redraw.
  int32_t changes() const { return changes_; }
  int32_t changes_drawn() const { return changes_drawn_; }
  void set_changes_drawn(int32_t value) { changes_drawn_ = value; }

  // ---- Any thread, without the cache lock.

  // Copies the presence bytes (size and contents) under the presence lock.
  void CopyPresence(std::vector<uint8_t>* out) const;

  // The memory a cached image is charged: its samples and its alpha plane.
  static int64_t MemoryOf(const ImgBuffer* image);

 private:
  struct Entry {
    FetchRequest* request = nullptr;  // owned copy
    ImgBuffer* image = nullptr;       // one reference held
  };

  void Grow(int32_t frame);
  void MarkPresent(int32_t frame, uint8_t value);

  std::vector<Entry> entries_;
  std::vector<uint8_t> presence_;
  mutable std::mutex presence_lock_;
  int32_t lowest_ = -1;
  int32_t highest_ = -1;
  int32_t count_ = 0;
  int32_t current_ = -1;
  int32_t changes_ = 0;
  int32_t changes_drawn_ = -1;
  int64_t bytes_ = 0;
};

// Frees one frame of the least recently used cache holding more than 3 frames: its highest
// frame when that lies farther above the current frame than the lowest lies below it, else its
// lowest (a tie takes the lowest). Lock held. False when no cache may give one up. The caches
// install it as the budget's evictor.
bool EvictOneCachedFrame();

// The caches in the list, least recently used first (lock held); for tests.
int32_t FrameCacheListCount();
FrameCache* FrameCacheListAt(int32_t index);

}  // namespace molt
