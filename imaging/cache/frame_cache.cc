// The per-shot frame cache and the eviction over all caches; see frame_cache.h.
#include "imaging/cache/frame_cache.h"

#include <algorithm>

#include "foundation/check.h"
#include "imaging/frame_cache_budget.h"

namespace molt {

namespace {

// Every shot keeps this many frames whatever the budget.
constexpr int32_t kKeptFrames = 3;
// Initial capacities: entries grow by this beyond need, presence bytes by doubling.
constexpr int32_t kEntryStep = 1000;
constexpr int32_t kInitialPresence = 8000;

using Lock = std::lock_guard<std::recursive_mutex>;

// Least recently used first. Guarded by the cache lock; never destroyed, as caches may be
// destroyed during exit.
std::vector<FrameCache*>& CacheList() {
  static auto* list = new std::vector<FrameCache*>;
  return *list;
}

}  // namespace

// The sum is formed in 64 bits, so large planes can add up past the 32-bit range.
int64_t FrameCache::MemoryOf(const ImgBuffer* image) {
  return int64_t{image->AlphaBytes()} + image->PixelBytes();
}

// Every cache installs the same evictor, so constructing more caches leaves it unchanged. The
// cache then joins the list at its most recently used end.
FrameCache::FrameCache() {
  entries_.reserve(kEntryStep);
  presence_.reserve(kInitialPresence);
  SetFrameCacheEvictor(&EvictOneCachedFrame);
  Lock lock(FrameCacheMutex());
  CacheList().push_back(this);
}

// Clear takes the same recursive lock again. The list entry is removed under that lock, so an
// eviction never visits a cache that is being destroyed.
FrameCache::~FrameCache() {
  Lock lock(FrameCacheMutex());
  Clear();
  auto& list = CacheList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// This is false for negative frames, for frames past the table and for empty slots, so callers
// need no bounds check of their own.
bool FrameCache::Present(int32_t frame) const {
  return frame >= 0 && frame < static_cast<int32_t>(entries_.size()) &&
         entries_[frame].image != nullptr;
}

// The frame must already lie within the presence bytes; Grow ensures that before the first mark.
void FrameCache::MarkPresent(int32_t frame, uint8_t value) {
  std::lock_guard<std::mutex> lock(presence_lock_);
  presence_[frame] = value;
}

// Needs the cache lock. The presence bytes grow to twice their capacity, repeated until the frame
// fits. For example, capacity 8000 and frame 9000 give a need of 9001 and a new capacity of 16000.
// That reallocation happens under the presence lock because CopyPresence may be reading the bytes
// at the same moment. The entries grow to need plus 1000 only when they outgrow their capacity.
void FrameCache::Grow(int32_t frame) {
  const size_t need = static_cast<size_t>(frame) + 1;
  if (need > presence_.size()) {
    size_t capacity = std::max<size_t>(presence_.capacity(), 1);
    while (capacity < need) capacity *= 2;
    std::lock_guard<std::mutex> lock(presence_lock_);
    presence_.reserve(capacity);
    presence_.resize(need, 0);
  }
  if (need > entries_.size()) {
    if (need > entries_.capacity()) entries_.reserve(need + kEntryStep);
    entries_.resize(need);
  }
}

// An existing frame is removed before the checks. That means a null image or an out-of-range frame
// still drops what was cached there.
bool FrameCache::Store(const FetchRequest& request, ImgBuffer* image) {
  const int32_t n = request.frame;
  Lock lock(FrameCacheMutex());
  if (Present(n)) {
    Remove(n);
    FixBounds();
  }
  if (!image || n < 0 || n >= kMaxCachedFrame) return false;
  const int64_t size = MemoryOf(image);
  // Eviction stops once the held bytes plus the new image fall below the usable budget. When no
  // cache may give up a frame, the loop stops and the image is stored over budget.
  while (FrameCacheBytesHeld() + size >= FrameCacheUsableBudget()) {
    if (!FrameCacheEvictOne()) break;
  }
  Grow(n);
  entries_[n].request = new FetchRequest(request);
  entries_[n].image = image;
  image->AddRef();
  bytes_ += size;
  AddFrameCacheBytes(size);
  MarkPresent(n, 1);
  ++count_;
  // The bounds only widen here; removals narrow them later through FixBounds.
  if (lowest_ < 0 || n < lowest_) lowest_ = n;
  if (n > highest_) highest_ = n;
  current_ = n;
  ++changes_;
  Touch();
  return true;
}

ImgBuffer* FrameCache::Lookup(const FetchRequest& request) {
  const int32_t n = request.frame;
  Lock lock(FrameCacheMutex());
  // Present is tested first, so the stored request is dereferenced only for a cached frame.
  if (!Present(n) || !FetchRequest::Equals(request, *entries_[n].request)) return nullptr;
  ImgBuffer* image = entries_[n].image;
  image->AddRef();
  current_ = n;
  Touch();
  return image;
}

bool FrameCache::Contains(const FetchRequest& request) const {
  Lock lock(FrameCacheMutex());
  return Present(request.frame) && FetchRequest::Equals(request, *entries_[request.frame].request);
}

// The bounds are left alone here. Callers run FixBounds after their removals, as Store and the
// evictor do.
void FrameCache::Remove(int32_t frm) {
  if (!MOLT_CHECK(frm >= 0) || !Present(frm)) return;
  const int32_t frame = frm;
  Entry& entry = entries_[frame];
  const int64_t size = MemoryOf(entry.image);
  delete entry.request;
  bytes_ -= size;
  AddFrameCacheBytes(-size);
  entry.image->Release();
  // The entry is reset to null pointers, so Present reports the slot empty.
  entry = Entry();
  --count_;
  MarkPresent(frame, 0);
  ++changes_;
}

// An end is rescanned only when that frame is no longer present. For example, with lowest 10 and
// frame 10 removed, the scan walks up from 10 to the next cached frame.
void FrameCache::FixBounds() {
  if (count_ == 0) {
    lowest_ = highest_ = -1;
    return;
  }
  const int32_t size = static_cast<int32_t>(entries_.size());
  if (!Present(lowest_)) {
    int32_t n = std::max(lowest_, 0);
    while (n < size && !Present(n)) ++n;
    lowest_ = n < size ? n : -1;
  }
  if (!Present(highest_)) {
    int32_t n = std::min(highest_, size - 1);
    while (n >= 0 && !Present(n)) --n;
    highest_ = n;
  }
}

void FrameCache::Clear() {
  Lock lock(FrameCacheMutex());
  // Each frame goes through Remove, so every image is released and the shared byte total is
  // reduced before the tables are dropped.
  for (int32_t n = 0; n < static_cast<int32_t>(entries_.size()); ++n) {
    if (Present(n)) Remove(n);
  }
  entries_.clear();
  {
    std::lock_guard<std::mutex> presence(presence_lock_);
    presence_.clear();
  }
  lowest_ = highest_ = -1;
  count_ = 0;
  bytes_ = 0;
}

// The rotation moves this cache to the end and shifts the ones after it forward. For example,
// touching A in [A, B, C] gives [B, C, A].
void FrameCache::Touch() {
  auto& list = CacheList();
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end() || it + 1 == list.end()) return;
  std::rotate(it, it + 1, list.end());
}

void FrameCache::CopyPresence(std::vector<uint8_t>* out) const {
  std::lock_guard<std::mutex> lock(presence_lock_);
  out->assign(presence_.begin(), presence_.end());
}

bool EvictOneCachedFrame() {
  Lock lock(FrameCacheMutex());
  for (FrameCache* cache : CacheList()) {
    if (cache->count() <= kKeptFrames) continue;
    // The bounds are refreshed before they are read, because Remove leaves them stale.
    cache->FixBounds();
    const int32_t c = cache->current(), l = cache->lowest(), h = cache->highest();
    // With lowest 11, highest 14 and current 14, the test 14 - 14 > 14 - 11 is false, so frame 11
    // goes.
    cache->Remove(h - c > c - l ? h : l);
    cache->FixBounds();
    return true;
  }
  return false;
}

int32_t FrameCacheListCount() { return static_cast<int32_t>(CacheList().size()); }
FrameCache* FrameCacheListAt(int32_t index) { return CacheList()[index]; }

}  // namespace molt
