// Fetcher: the one road by which views, trackers, solvers and exporters obtain the working
// images of a shot. Each shot with footage owns one (made and deleted by its ShotRuntime). It
// keeps the shot's FrameCache, runs worker threads that read source frames through the shot's
// Reader and turn them into working images with the image preprocessor (frame_processor.h),
// and serves three kinds of requests:
//   Get            blocking: the caller waits until the image exists
//   QueueDemand    a read queued with priority, without waiting (read-ahead that will ask soon)
//   QueuePrefetch  a low-priority read, taken only while the memory budget leaves room
// Demand reads go before prefetch reads, oldest first. A frame is never read twice at once:
// equal requests join the queued or in-flight read, and every caller waiting for it receives
// the same image with a reference of its own. A read that yields nothing is retried once after
// freeing memory, then replaced by an empty image of the shot's usual size.
//
// Threads: any thread may call Get and the Queue operations; workers are std::threads, which
// never call Win32 code or ask anything (a failed check there is only logged). Locks, in order:
// the queue lock, then the program-wide cache lock, then a cache's presence lock; the queue
// lock, then the slot pool's lock. The memo lock, the read lock and the read semaphore are
// taken with no other fetcher lock held; reading and processing run outside the queue lock.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "foundation/string_buf.h"
#include "imaging/cache/frame_cache.h"
#include "imaging/fetch/fetcher_settings.h"
#include "imaging/fetch/waiter_slots.h"
#include "imaging/readers/reader.h"
#include "imaging/requests/fetch_request.h"
#include "imaging/sequences/sep_alpha.h"
#include "scene/shot_axs.h"

namespace molt {

class Fetcher {
 public:
  // Size of the empty image that stands in for an unreadable frame when nothing is cached.
  static constexpr int32_t kFallbackWidth = 1920;
  static constexpr int32_t kFallbackHeight = 1080;
  // Size reported when nothing is cached.
  static constexpr int32_t kNothingCachedSize = 4;

  // The reader is not owned (the shot's runtime owns it) and may be null: every frame is then
  // an empty image. frame_count is the shot's number of source frames. The thread counts come
  // from the preferences and the thread pool (fetcher_settings.h). Starts the workers.
  Fetcher(Reader* reader, int32_t frame_count, const StringBuf& footage_name,
          const SepAlpha& sep_alpha);
  // Same, with the thread counts given.
  Fetcher(Reader* reader, int32_t frame_count, const StringBuf& footage_name,
          const SepAlpha& sep_alpha, const FetcherThreads& threads);
  // Stops the workers (letting reads in flight finish) and frees everything. Destroying a
  // paused fetcher is a failed check.
  ~Fetcher();
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;

  // The image for the request, with one reference for the caller; blocks until it exists.
  // Null only when the preprocessor gives nothing or the fetcher is being destroyed.
  ImgBuffer* Get(const FetchRequest& request);
  // Queues a demand read without waiting. True when the frame is already cached; false
  // otherwise (queued now, or already queued with demand priority or in flight).
  bool QueueDemand(const FetchRequest& request);
  // Queues a prefetch read. True when the frame is cached, on the demand queue or in flight;
  // false when it was queued now, was already on the prefetch queue, or the fetcher is shutting
  // down.
  bool QueuePrefetch(const FetchRequest& request);

  // For callers that need a quiet fetcher (a pass over a frame range dropping its read-ahead):
  // drops queued reads nobody waits for, stops new gets and queued reads (they wait, they do
  // not fail) and returns once the reads still wanted have been delivered. Resume lets the
  // waiting callers go on.
  void Pause();
  void Resume();
  // Empties the prefetch queue and drops queued demand reads nobody waits for, without pausing.
  void DropUnwantedReads();

  // Counts the cached frames that changed shot settings invalidate: frames outside the shot's
  // range and frames whose stored request differs from a fresh stage-1 request. With evict
  // they are removed (the fetcher paused meanwhile) and the frame count follows the range.
  int32_t CheckCachedFrames(const ShotAxs& shots, int32_t shot, bool evict);

  // Size of the lowest cached frame; kNothingCachedSize when nothing is cached.
  int32_t CachedWidth() const;
  int32_t CachedHeight() const;

  // Source memo (on while the Image Preprocessor dialog is open): the last source frame read is
  // kept, so that processing one frame again and again reads it from disk once.
  void SetSourceMemo(bool on);

  // Reads the request's source frame (memo, read lock or read semaphore, separate alpha);
  // workers only. Null when nothing was read.
  ImgBuffer* ReadFrame(const FetchRequest& request);
  // Reads a source frame straight from the reader, through the same read gate as the
  // workers (so that a reader that is not thread-safe is never called twice at once), without
  // the memo, separate alpha or cache. Null without a reader.
  ImgBuffer* ReadDirect(int32_t index, const FrameReadParams& params);

  FrameCache& cache() { return cache_; }
  const FrameCache& cache() const { return cache_; }
  Reader* reader() const { return reader_; }
  int32_t frame_count() const;
  int32_t worker_count() const { return static_cast<int32_t>(workers_.size()); }
  int32_t reads_in_flight() const { return reads_in_flight_; }
  // Reads queued or in flight.
  int32_t PendingCount() const;

 private:
  struct PendingRead {
    FetchRequest* request = nullptr;  // owned copy
    std::vector<int32_t> waiters;     // waiter slots
  };
  using QueueLock = std::unique_lock<std::mutex>;
  using Semaphore = std::counting_semaphore<>;

  void WorkerLoop();
  // One wake-up of a worker, queue lock held.
  void ServeDemand(QueueLock& lock);
  void ServePrefetch(QueueLock& lock);
  // Reads, processes, caches and delivers the record; entered and left with the queue lock.
  void PerformRead(PendingRead* record, QueueLock& lock);
  ImgBuffer* ReadOrPlaceholder(const FetchRequest& request, int32_t* depth);
  ImgBuffer* ReadThroughReader(const FetchRequest& request);
  ImgBuffer* GatedRead(int32_t index, const FrameReadParams& params);
  ImgBuffer* MemoCopy(ImgBuffer* image) const;

  void WaitWhilePaused(QueueLock& lock);
  PendingRead* NewPending(const FetchRequest& request);
  void Recycle(PendingRead* record);
  void Deliver(PendingRead* record, ImgBuffer* image);
  PendingRead* FindPending(const std::deque<PendingRead*>& list, const FetchRequest& request) const;
  PendingRead* FindInFlight(const FetchRequest& request) const;
  void DropUnwantedLocked();

  // Queue lock: the four lists, the pause state, the frame count and shutdown.
  mutable std::mutex queue_lock_;
  bool paused_ = false;
  int32_t pause_waiters_ = 0;
  int32_t drain_waiters_ = 0;  // Pause callers waiting for the wanted reads to finish
  bool shutdown_ = false;
  int32_t frame_count_ = 0;
  std::deque<PendingRead*> demand_;
  std::deque<PendingRead*> prefetch_;
  std::vector<PendingRead*> in_flight_;
  std::vector<PendingRead*> free_;
  Semaphore work_{0};
  Semaphore drained_{0};
  Semaphore resume_{0};

  // Reads: one at a time ("Read 1f at a time") or up to reads_in_flight_ at once.
  std::mutex read_lock_;
  Semaphore reads_{0};
  int32_t reads_in_flight_ = 1;

  Reader* reader_;
  StringBuf footage_name_;
  SepAlpha sep_alpha_;
  WaiterSlots slots_;
  FrameCache cache_;

  // Source memo.
  std::mutex memo_lock_;
  bool memo_enabled_ = false;
  int32_t memo_frame_ = -1;
  FrameReadParams memo_params_{};
  ImgBuffer* memo_image_ = nullptr;  // one reference held

  std::vector<std::thread> workers_;
};

}  // namespace molt
