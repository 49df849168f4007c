// The frame caches' shared budget and memory pressure; see frame_cache_budget.h.
#include "imaging/frame_cache_budget.h"

#include <atomic>

namespace molt {
namespace {

// Guarded by FrameCacheMutex.
int64_t bytes_held = 0;
// High-water mark of bytes_held. Only AddFrameCacheBytes raises it, and ResetFrameCacheBytesPeak
// lowers it to the current holding rather than to 0.
int64_t bytes_peak = 0;
int64_t budget = kInitialFrameCacheBudget;
int64_t reserve = 0;
double pressure = 0;
// Atomic, so FrameCacheEvictOne can read it without the lock. While it is null, every eviction
// request returns false.
std::atomic<FrameCacheEvictor> evictor{nullptr};

constexpr double kPressureDecay = 0.0625;

// Stops as soon as the evictor frees nothing, so bytes_held may stay above limit when no frame can
// go.
void EvictDownTo(int64_t limit) {
  while (bytes_held > limit) {
    if (!FrameCacheEvictOne()) break;
  }
}

}  // namespace

std::recursive_mutex& FrameCacheMutex() {
  // Allocated on the heap and never deleted, so the mutex's destructor never runs and the
  // reference stays valid to the end.
  static std::recursive_mutex* mutex = new std::recursive_mutex;  // workers may run during exit
  return *mutex;
}

int64_t FrameCacheBytesHeld() { return bytes_held; }
void AddFrameCacheBytes(int64_t delta) {
  bytes_held += delta;
  if (bytes_held > bytes_peak) bytes_peak = bytes_held;
}
int64_t FrameCacheBytesPeak() { return bytes_peak; }
void ResetFrameCacheBytesPeak() { bytes_peak = bytes_held; }
int64_t FrameCacheBudget() { return budget; }
void SetFrameCacheBudget(int64_t bytes) { budget = bytes; }
int64_t FrameCacheReserve() { return reserve; }
double FrameCachePressure() { return pressure; }
int64_t FrameCacheUsableBudget() { return budget - reserve; }

bool FrameCacheEvictOne() {
  FrameCacheEvictor evict = evictor.load();
  return evict && evict();
}

void SetFrameCacheEvictor(FrameCacheEvictor routine) { evictor.store(routine); }

void ApplyFrameCacheBudget(int64_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  // Evicts before storing the new budget, so the stored budget is the one the bytes were brought
  // down to.
  EvictDownTo(bytes);
  budget = bytes;
}

int32_t RaiseFrameCachePressure() {
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  // The reserve is left as it is; only DecayFrameCachePressure turns pressure into reserve.
  pressure += 1.0;
  int32_t freed = 0;
  while (freed < kPressureEvictions && FrameCacheEvictOne()) ++freed;
  return freed;
}

void DecayFrameCachePressure() {
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  // Written as !(pressure > 0) so that a NaN pressure returns here as well as zero.
  if (!(pressure > 0)) return;
  pressure = pressure - kPressureDecay > 0 ? pressure - kPressureDecay : 0;
  // Example: pressure 1 decays to 0.9375, so reserve = 0.9375 x 52428800 = 49152000. With a 150
  // MiB budget (157286400), the usable 108134400 is below 134217728, so the next line cuts the
  // reserve to 23068672.
  reserve = static_cast<int64_t>(pressure * kPressureReserveBytes);
  if (budget - reserve < kMinFrameCacheBudget) reserve = budget - kMinFrameCacheBudget;
  // A budget under kMinFrameCacheBudget makes the clamped reserve negative; it is held at 0
  // instead.
  if (reserve < 0) reserve = 0;
  EvictDownTo(budget - reserve);
}

void ResetFrameCachePressure() {
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  pressure = 0;
  // Nothing is evicted here, and the budget is not touched.
  reserve = 0;
}

}  // namespace molt
