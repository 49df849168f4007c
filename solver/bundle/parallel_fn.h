// A ParallelTask whose body is a callable, for the short loops of the bundle adjustment, and
// the chunk sizes of its loops.
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/thread_pool.h"

namespace molt {

template <class Body>
class FnTask : public ParallelTask {
 public:
  explicit FnTask(Body body) : body_(body) {}
  void Run(int32_t start, int32_t count, int32_t thread) override { body_(start, count, thread); }

 private:
  Body body_;
};

// Runs body(start, count, thread) over n items in chunks of ceil(n / (per_worker x workers)).
template <class Body>
void ParallelRange(int32_t n, int32_t per_worker, Body body) {
  if (n <= 0) return;
  const int32_t workers = std::max<int32_t>(1, PoolWorkerCount());
  const int64_t parts = static_cast<int64_t>(per_worker) * workers;
  const int32_t chunk = static_cast<int32_t>(std::max<int64_t>(1, (n + parts - 1) / parts));
  FnTask<Body> task(body);
  ParallelFor(task, 0, n, chunk);
}

}  // namespace molt
