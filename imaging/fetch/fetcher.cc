// The fetcher's queues, workers and delivery; see fetcher.h. Reading a source frame, the
// memo and the cache checks are in fetcher_reads.cc.
#include "imaging/fetch/fetcher.h"

#include <algorithm>

#include "foundation/check.h"
#include "foundation/error_log.h"
#include "foundation/thread_pool.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/fetch/frame_processor.h"
#include "imaging/frame_cache_budget.h"
#include "scene/pref_store.h"

namespace molt {

namespace {

using CacheLock = std::lock_guard<std::recursive_mutex>;

// Frame size assumed for an empty cache when judging room for prefetches.
constexpr int64_t kAssumedFrameBytes = 1000;
// Prefetch admission keeps room for up to this many more frames beyond those in flight.
constexpr int32_t kRoomAhead = 4;

FetcherThreads ThreadsFromPrefs(const Reader* reader) {
  return ChooseFetcherThreads(reader != nullptr, reader && reader->IsThreadSafe(),
                              PoolWorkerCount(), PrefInt(kReaderThreadingPref),
                              PrefInt(kFramesInFlightPref), PrefInt(kReadsInFlightPref));
}

}  // namespace

Fetcher::Fetcher(Reader* reader, int32_t frame_count, const StringBuf& footage_name,
                 const SepAlpha& sep_alpha)
    : Fetcher(reader, frame_count, footage_name, sep_alpha, ThreadsFromPrefs(reader)) {}

Fetcher::Fetcher(Reader* reader, int32_t frame_count, const StringBuf& footage_name,
                 const SepAlpha& sep_alpha, const FetcherThreads& threads)
    : frame_count_(frame_count),
      reads_in_flight_(std::max(threads.reads_in_flight, 1)),
      reader_(reader),
      footage_name_(footage_name),
      sep_alpha_(sep_alpha) {
  // The reads semaphore starts with one permit for each read allowed in flight, and that count is
  // at least 1.
  reads_.release(reads_in_flight_);
  // At least one worker is started, so queued work is always served.
  const int32_t workers = std::max(threads.workers, 1);
  workers_.reserve(workers);
  for (int32_t i = 0; i < workers; ++i) workers_.emplace_back(&Fetcher::WorkerLoop, this);
}

// The fetcher must not be paused or have callers waiting on a pause. Setting shutdown_ and then
// releasing the work semaphore once per worker wakes every worker, and each one returns on seeing
// the flag. Records still queued own their request copies; recycled records on free_ hold none.
Fetcher::~Fetcher() {
  {
    QueueLock lock(queue_lock_);
    const bool pause = paused_;
    const int32_t pause_count = pause_waiters_;
    MOLT_CHECK(!pause && !pause_count);
    shutdown_ = true;
  }
  work_.release(static_cast<std::ptrdiff_t>(workers_.size()));
  for (std::thread& worker : workers_) worker.join();
  for (auto* list : {&demand_, &prefetch_}) {
    for (PendingRead* record : *list) delete record->request;
    for (PendingRead* record : *list) delete record;
  }
  for (PendingRead* record : in_flight_) delete record->request;
  for (PendingRead* record : in_flight_) delete record;
  for (PendingRead* record : free_) delete record;
  if (memo_image_) memo_image_->Release();
}

int32_t Fetcher::frame_count() const {
  QueueLock lock(queue_lock_);
  return frame_count_;
}

int32_t Fetcher::PendingCount() const {
  QueueLock lock(queue_lock_);
  return static_cast<int32_t>(demand_.size() + prefetch_.size() + in_flight_.size());
}

// ---- Callers

ImgBuffer* Fetcher::Get(const FetchRequest& request) {
  // A hit is served first without the queue lock. Under the lock, after any pause, the cache is
  // checked again, because a worker may have stored the frame in the meantime.
  if (ImgBuffer* hit = cache_.Lookup(request)) return hit;
  int32_t slot;
  {
    QueueLock lock(queue_lock_);
    const bool shutdown = shutdown_;
    if (!MOLT_CHECK(!shutdown)) return nullptr;
    WaitWhilePaused(lock);
    if (ImgBuffer* hit = cache_.Lookup(request)) return hit;
    // The caller's slot joins an equal pending demand or an equal read already in flight, so one
    // read serves every waiter. Only a new record wakes a worker. Equal prefetches are not
    // consulted, so a prefetch may remain queued alongside.
    slot = slots_.Take();
    PendingRead* record = FindPending(demand_, request);
    if (!record) record = FindInFlight(request);
    if (!record) {
      record = NewPending(request);
      demand_.push_back(record);
      work_.release();
    }
    record->waiters.push_back(slot);
  }
  // This blocks outside the queue lock until Deliver hands the image, or null, to this slot.
  return slots_.Wait(slot);
}

// The return is true only when the frame is already cached. Queuing, or finding an equal record
// already pending or in flight, returns false.
bool Fetcher::QueueDemand(const FetchRequest& request) {
  if (cache_.Contains(request)) return true;
  QueueLock lock(queue_lock_);
  if (shutdown_) return false;
  WaitWhilePaused(lock);
  if (cache_.Contains(request)) return true;
  if (FindPending(demand_, request) || FindInFlight(request)) return false;
  demand_.push_back(NewPending(request));
  work_.release();
  return false;
}

// The return is true when the frame is cached or an equal demand or read will cache it. It is
// false when the request was just queued or is already waiting as a prefetch.
bool Fetcher::QueuePrefetch(const FetchRequest& request) {
  if (cache_.Contains(request)) return true;
  QueueLock lock(queue_lock_);
  if (shutdown_) return false;
  WaitWhilePaused(lock);
  if (cache_.Contains(request)) return true;
  if (FindPending(demand_, request)) return true;
  if (FindPending(prefetch_, request)) return false;
  if (FindInFlight(request)) return true;
  prefetch_.push_back(NewPending(request));
  work_.release();
  return false;
}

// Each waiter is counted before the lock is dropped, so Resume releases exactly one permit per
// waiter. The loop rechecks after every wake-up because another Pause may come first.
void Fetcher::WaitWhilePaused(QueueLock& lock) {
  while (paused_ && !shutdown_) {
    ++pause_waiters_;
    lock.unlock();
    resume_.acquire();
    lock.lock();
  }
}

void Fetcher::Pause() {
  bool must_wait;
  {
    QueueLock lock(queue_lock_);
    // The dropping is done before paused_ is set, so the recycling here never releases the drain
    // semaphore.
    DropUnwantedLocked();
    paused_ = true;
    // Decided under the lock: the worker that empties the lists releases the semaphore once
    // for every caller counted here, so each wait is paired with one release (two passes may
    // pause one shot at once).
    must_wait = !demand_.empty() || !in_flight_.empty();
    if (must_wait) ++drain_waiters_;
  }
  if (must_wait) drained_.acquire();
}

void Fetcher::Resume() {
  QueueLock lock(queue_lock_);
  resume_.release(pause_waiters_);
  paused_ = false;
  pause_waiters_ = 0;
}

void Fetcher::DropUnwantedReads() {
  QueueLock lock(queue_lock_);
  DropUnwantedLocked();
}

// Demand records with no waiters came from QueueDemand and are dropped; demand records with
// waiters are kept because callers block on them. Every prefetch is dropped.
void Fetcher::DropUnwantedLocked() {
  std::deque<PendingRead*> kept;
  for (PendingRead* record : demand_) {
    if (record->waiters.empty())
      Recycle(record);
    else
      kept.push_back(record);
  }
  demand_.swap(kept);
  for (PendingRead* record : prefetch_) Recycle(record);
  prefetch_.clear();
}

// ---- Pending records

Fetcher::PendingRead* Fetcher::NewPending(const FetchRequest& request) {
  PendingRead* record;
  if (free_.empty()) {
    record = new PendingRead;
  } else {
    record = free_.back();
    free_.pop_back();
  }
  record->request = new FetchRequest(request);
  return record;
}

// Once the fetcher is paused and both the demand and in-flight lists are empty, each pending Pause
// caller is released once.
void Fetcher::Recycle(PendingRead* record) {
  delete record->request;
  record->request = nullptr;
  record->waiters.clear();
  free_.push_back(record);
  if (paused_ && drain_waiters_ > 0 && demand_.empty() && in_flight_.empty()) {
    drained_.release(drain_waiters_);
    drain_waiters_ = 0;
  }
}

void Fetcher::Deliver(PendingRead* record, ImgBuffer* image) {
  for (int32_t slot : record->waiters) slots_.Deliver(slot, image);
  record->waiters.clear();
}

Fetcher::PendingRead* Fetcher::FindPending(const std::deque<PendingRead*>& list,
                                           const FetchRequest& request) const {
  for (PendingRead* record : list) {
    if (record->request->frame == request.frame && FetchRequest::Equals(request, *record->request))
      return record;
  }
  return nullptr;
}

Fetcher::PendingRead* Fetcher::FindInFlight(const FetchRequest& request) const {
  for (PendingRead* record : in_flight_) {
    if (record->request->frame == request.frame && FetchRequest::Equals(request, *record->request))
      return record;
  }
  return nullptr;
}

// ---- Workers

void Fetcher::WorkerLoop() {
  // The worker holds the queue lock from wake-up until it has served a record; PerformRead drops
  // it while reading.
  MarkThreadWithoutDialogs();  // a std::thread: under Wine it may not touch Win32
  for (;;) {
    work_.acquire();
    QueueLock lock(queue_lock_);
    if (shutdown_) return;
    if (!demand_.empty()) {
      ServeDemand(lock);
    } else if (!prefetch_.empty()) {
      ServePrefetch(lock);
    }
    // Each wake-up serves one record; a dropped or joined record uses its wake-up too.
  }
}

void Fetcher::ServeDemand(QueueLock& lock) {
  PendingRead* record = demand_.front();
  demand_.pop_front();
  // The frame may have been cached since it was queued; the cache's reference is released after
  // delivery.
  if (ImgBuffer* hit = cache_.Lookup(*record->request)) {
    Deliver(record, hit);
    hit->Release();
    Recycle(record);
  } else if (PendingRead* joined = FindInFlight(*record->request)) {
    joined->waiters.insert(joined->waiters.end(), record->waiters.begin(), record->waiters.end());
    Recycle(record);
  } else {
    PerformRead(record, lock);
  }
}

void Fetcher::ServePrefetch(QueueLock& lock) {
  bool admit;
  {
    // Admission reserves room for the reads in flight plus up to 4 frames still uncached. The
    // average size comes from the cache, or is 1000 bytes when the cache is empty. For example, 10
    // cached frames totalling 600,000 bytes, a frame count of 100 and 2 reads in flight give
    // clamp(88, 0, 4) = 4 and a need of 60,000 × 6 = 360,000 bytes.
    CacheLock cache_lock(FrameCacheMutex());
    const int32_t cached = cache_.count();
    const int32_t in_flight = static_cast<int32_t>(in_flight_.size());
    const int64_t average = cached > 0 ? cache_.bytes() / cached : kAssumedFrameBytes;
    const int32_t remaining = std::clamp(frame_count_ - cached - in_flight, 0, kRoomAhead);
    const int64_t needed = average * (remaining + in_flight);
    const int64_t available = FrameCacheUsableBudget() - FrameCacheBytesHeld();
    admit = needed <= available;
  }
  PendingRead* record = prefetch_.front();
  prefetch_.pop_front();
  // A prefetch that is refused, already cached or already being read is simply recycled.
  if (!admit || cache_.Contains(*record->request) || FindInFlight(*record->request)) {
    Recycle(record);
    return;
  }
  PerformRead(record, lock);
}

void Fetcher::PerformRead(PendingRead* record, QueueLock& lock) {
  // While the record stays in in_flight_, equal requests join it instead of reading again.
  // Unlocking lets callers queue while the slow read and processing run.
  in_flight_.push_back(record);
  const FetchRequest& request = *record->request;  // the record is not recycled meanwhile
  lock.unlock();

  int32_t depth = -1;
  ImgBuffer* source = ReadOrPlaceholder(request, &depth);
  ImgBuffer* result = nullptr;
  try {
    result = ProcessFrame(request, FrameProcessorInteractive().load(), source, 0, 0);
  } catch (...) {
    LogError("The image preprocessor failed on a frame; the frame is left out.");
    result = nullptr;
  }
  if (result) {
    result->frame = request.frame;
    result->SetSourceDepth(depth);
    result->AddRef();  // ours until delivered: another shot's store may evict it meanwhile
  }

  // After relocking, the store comes before delivery, so a waiter's next lookup finds the frame. A
  // null result removes any frame cached for that request. Recycling last may release a pending
  // Pause.
  lock.lock();
  const size_t n = in_flight_.size();
  const size_t i = std::find(in_flight_.begin(), in_flight_.end(), record) - in_flight_.begin();
  if (MOLT_CHECK(i != n)) in_flight_.erase(in_flight_.begin() + i);
  DecayFrameCachePressure();
  cache_.Store(request, result);
  Deliver(record, result);
  if (result) result->Release();
  Recycle(record);
}

// A failed read is retried once, and only if raising the cache pressure freed frames. Otherwise a
// placeholder is returned at the size the cache reports, or at the fallback size when it reports
// nothing, with a depth of -1.
ImgBuffer* Fetcher::ReadOrPlaceholder(const FetchRequest& request, int32_t* depth) {
  ImgBuffer* source = ReadFrame(request);
  if (!source && RaiseFrameCachePressure() > 0) source = ReadFrame(request);
  if (source) {
    *depth = source->SourceDepth();
    return source;
  }
  *depth = -1;
  const int32_t w = CachedWidth();
  const bool sized = w > kNothingCachedSize;
  return new EmptyImgBuffer(sized ? w : kFallbackWidth, sized ? CachedHeight() : kFallbackHeight);
}

}  // namespace molt
