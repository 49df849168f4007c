// The frame cache's memory accounting, as far as code outside the frame supply sees it: the
// lock that guards it, the bytes the cached frames hold, the byte budget they must fit in, and
// the evict-one operation that frees one cached frame. The preferences set the budget; the
// fetcher's worker threads read it while they fill the cache.
#pragma once

#include <cstdint>
#include <mutex>

namespace molt {

// The frame cache's lock. The byte count, the budget's changes and evictions happen under it.
std::mutex& FrameCacheMutex();

// Bytes held by all cached frames. Read and changed with the lock held.
int64_t FrameCacheBytesHeld();
void AddFrameCacheBytes(int64_t delta);

// The byte budget for all shots together. Readable without the lock; set with it held.
int64_t FrameCacheBudget();
void SetFrameCacheBudget(int64_t bytes);

// Frees one cached frame (the first shot cache holding more than 3 frames loses the frame
// farthest from its current frame) and returns whether one was freed. Called with the lock
// held. The shot caches install the routine that does it; until then nothing can be freed.
bool FrameCacheEvictOne();
using FrameCacheEvictor = bool (*)();
void SetFrameCacheEvictor(FrameCacheEvictor evictor);

}  // namespace molt
