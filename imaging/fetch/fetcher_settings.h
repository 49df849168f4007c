// How many threads a shot's frame fetcher runs and how many reader calls may overlap, from the
// reader, the thread pool and three preferences:
//   191 rdrthread       Reader Threading Mode: 0 None, 1 IFL/Red/etc (readers that say they are
//                       thread-safe), 2 All (default)
//   435 framesInFlight  workers when reads run in parallel, 0 to 200 (0: the pool's workers)
//   434 readsInFlight   reader calls at once, 0 to 200 (0: the worker count)
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t kReaderThreadingPref = 191;
inline constexpr int32_t kReadsInFlightPref = 434;
inline constexpr int32_t kFramesInFlightPref = 435;
// The preferences' upper limit, also applied to values that come from elsewhere.
inline constexpr int32_t kMaxFetcherThreads = 200;

struct FetcherThreads {
  bool parallel = false;        // reads may run on several threads
  int32_t workers = 1;          // worker threads
  int32_t reads_in_flight = 1;  // reader calls at once
};

// Parallel reads need a reader, a thread pool (pool_workers > 0) and threading mode 2, or mode
// 1 with a thread-safe reader. Without them one worker runs and the reader is called once at a
// time (the shot's direct source reads share the gate with the worker).
FetcherThreads ChooseFetcherThreads(bool has_reader, bool reader_thread_safe, int32_t pool_workers,
                                    int32_t threading_mode, int32_t frames_in_flight,
                                    int32_t reads_in_flight);

}  // namespace molt
