// Sets the frame caches' budget for a test and puts the budget and the memory pressure back
// afterwards.
#pragma once

#include <cstdint>
#include <mutex>

#include "imaging/frame_cache_budget.h"

namespace molt {

class ScopedCacheBudget {
 public:
  explicit ScopedCacheBudget(int64_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
    previous_ = FrameCacheBudget();
    SetFrameCacheBudget(bytes);
    ResetFrameCachePressure();
  }
  ~ScopedCacheBudget() {
    std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
    SetFrameCacheBudget(previous_);
    ResetFrameCachePressure();
  }
  ScopedCacheBudget(const ScopedCacheBudget&) = delete;
  ScopedCacheBudget& operator=(const ScopedCacheBudget&) = delete;

 private:
  int64_t previous_;
};

}  // namespace molt
