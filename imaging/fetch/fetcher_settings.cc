// The fetcher's thread counts; see fetcher_settings.h.
#include "imaging/fetch/fetcher_settings.h"

#include <algorithm>

namespace molt {

FetcherThreads ChooseFetcherThreads(bool has_reader, bool reader_thread_safe, int32_t pool_workers,
                                    int32_t threading_mode, int32_t frames_in_flight,
                                    int32_t reads_in_flight) {
  FetcherThreads t;
  t.parallel = has_reader && pool_workers > 0 &&
               (threading_mode == 2 || (threading_mode == 1 && reader_thread_safe));
  if (t.parallel) {
    t.workers = frames_in_flight > 0 ? frames_in_flight : std::max(pool_workers, 1);
    t.workers = std::min(t.workers, kMaxFetcherThreads);
  }
  // Without parallel reads one call at a time: the runtime's direct source reads go through
  // the same gate, and the reader may not be thread-safe.
  if (!t.parallel) {
    t.reads_in_flight = 1;
    return t;
  }
  t.reads_in_flight =
      reads_in_flight > 0 ? std::min(reads_in_flight, kMaxFetcherThreads) : t.workers;
  return t;
}

}  // namespace molt
