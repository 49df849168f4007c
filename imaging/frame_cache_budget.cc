#include "imaging/frame_cache_budget.h"

#include <atomic>

namespace molt {
namespace {

int64_t bytes_held = 0;  // guarded by FrameCacheMutex
std::atomic<int64_t> budget{int64_t{128} << 20};
std::atomic<FrameCacheEvictor> evictor{nullptr};

}  // namespace

std::mutex& FrameCacheMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: workers may run during exit
  return *mutex;
}

int64_t FrameCacheBytesHeld() { return bytes_held; }
void AddFrameCacheBytes(int64_t delta) { bytes_held += delta; }

int64_t FrameCacheBudget() { return budget.load(std::memory_order_relaxed); }
void SetFrameCacheBudget(int64_t bytes) { budget.store(bytes, std::memory_order_relaxed); }

bool FrameCacheEvictOne() {
  FrameCacheEvictor evict = evictor.load();
  return evict && evict();
}

void SetFrameCacheEvictor(FrameCacheEvictor routine) { evictor.store(routine); }

}  // namespace molt
