// The program-wide memory budget of the frame caches: one lock over every shot's frame cache
// and the accounting (bytes held by all cached frames, the budget, the memory-pressure reserve),
// and the operations that free frames when memory is short. It sits below the preferences,
// which set the budget, and below the frame caches (imaging/cache/frame_cache.h), which keep
// the accounting and install the routine that frees one frame.
//
// The usable budget is budget - reserve. A memory pressure, raised by 1 when memory runs out
// (the out-of-memory handler, a read that yields nothing), makes a reserve of 50 MB per unit
// that decays by 1/16 unit after each completed read, so that read-ahead backs off for a while
// after an out-of-memory event.
//
// Lock order: a fetcher's queue lock, then this lock, then a cache's presence lock. The lock is
// recursive: an operation holding it may call others that take it.
#pragma once

#include <cstdint>
#include <mutex>

namespace molt {

// 1 GiB: the budget until the preferences are applied.
inline constexpr int64_t kInitialFrameCacheBudget = int64_t{1} << 30;
// The smallest budget and the smallest usable budget: 128 MiB.
inline constexpr int64_t kMinFrameCacheBudget = int64_t{128} << 20;
// Reserve per unit of memory pressure: 50 MiB.
inline constexpr int64_t kPressureReserveBytes = 52428800;
// Frames freed at most per rise of the pressure.
inline constexpr int32_t kPressureEvictions = 12;

std::recursive_mutex& FrameCacheMutex();

// The accounting; read and changed with the lock held.
int64_t FrameCacheBytesHeld();
void AddFrameCacheBytes(int64_t delta);
int64_t FrameCacheBudget();
void SetFrameCacheBudget(int64_t bytes);
int64_t FrameCacheReserve();
double FrameCachePressure();
// budget - reserve.
int64_t FrameCacheUsableBudget();
// The most bytes held at once since the last reset (benchmarks and tests watch it against the
// budget).
int64_t FrameCacheBytesPeak();
void ResetFrameCacheBytesPeak();

// Frees one cached frame (of the least recently used shot holding more than 3 frames, the end
// farther from its current frame) and returns whether one was freed. Lock held. The frame
// caches install the routine; until then nothing can be freed.
bool FrameCacheEvictOne();
using FrameCacheEvictor = bool (*)();
void SetFrameCacheEvictor(FrameCacheEvictor evictor);

// The budget step of applying the preferences: under the lock, evicts while the bytes held
// exceed the new budget (stopping when nothing more can go), then stores it.
void ApplyFrameCacheBudget(int64_t bytes);

// Memory ran out: under the lock, raises the pressure by 1 and evicts until 12 frames are
// freed or nothing more can be. Returns the number freed. The reserve changes only at the
// next decay.
int32_t RaiseFrameCachePressure();

// After every completed read: while the pressure is above 0, lowers it by 1/16, recomputes
// the reserve (kept so that the usable budget stays at least 128 MiB) and evicts down to the
// usable budget.
void DecayFrameCachePressure();

// Pressure and reserve back to 0 (tests; a new scene does not need it).
void ResetFrameCachePressure();

}  // namespace molt
