// The waiter slot pool; see waiter_slots.h.
#include "imaging/fetch/waiter_slots.h"

#include "foundation/check.h"

namespace molt {

namespace {

constexpr int32_t kSlotsPerGrowth = 8;

}  // namespace

WaiterSlots::~WaiterSlots() {
  const int32_t n = static_cast<int32_t>(semaphores_.size());
  const Tab<int32_t>& availidx = available_;
  MOLT_CHECK(n == availidx.Count());
  for (ImgBuffer* image : results_)
    if (image) image->Release();
}

int32_t WaiterSlots::Take() {
  std::lock_guard<std::mutex> hold(lock_);
  if (available_.Count() == 0) {
    for (int32_t i = 0; i < kSlotsPerGrowth; ++i) {
      available_.Append(static_cast<int32_t>(semaphores_.size()));
      semaphores_.push_back(std::make_unique<Semaphore>(0));
      results_.push_back(nullptr);
    }
  }
  const int32_t slot = available_[available_.Count() - 1];
  available_.Remove(available_.Count() - 1);
  return slot;
}

void WaiterSlots::Deliver(int32_t slot, ImgBuffer* image) {
  Semaphore* semaphore;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (image) image->AddRef();
    results_[slot] = image;
    semaphore = semaphores_[slot].get();
  }
  semaphore->release();
}

ImgBuffer* WaiterSlots::Wait(int32_t slot) {
  Semaphore* semaphore;
  {
    std::lock_guard<std::mutex> hold(lock_);
    semaphore = semaphores_[slot].get();
  }
  semaphore->acquire();
  std::lock_guard<std::mutex> hold(lock_);
  ImgBuffer* image = results_[slot];
  results_[slot] = nullptr;
  available_.Append(slot);
  return image;
}

}  // namespace molt
