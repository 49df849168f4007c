// Where callers blocked in Fetcher::Get receive their image: a pool of slots, each a
// semaphore and a result pointer. A caller takes a slot, registers it with the pending read it
// waits for and waits on the slot's semaphore; the worker that finishes the read places the
// image (with a reference added for the caller) in every registered slot and releases each
// semaphore. Slots are recycled for the life of the fetcher.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

#include "foundation/tab.h"
#include "imaging/buffers/img_buffer.h"

namespace molt {

class WaiterSlots {
 public:
  WaiterSlots() = default;
  // A slot still taken is a failed check; images left in slots are released.
  ~WaiterSlots();
  WaiterSlots(const WaiterSlots&) = delete;
  WaiterSlots& operator=(const WaiterSlots&) = delete;

  // A free slot, making 8 more when none is free.
  int32_t Take();
  // Places the image in the slot with one reference added for the waiter (null places
  // nothing) and wakes the waiter.
  void Deliver(int32_t slot, ImgBuffer* image);
  // Waits for the slot's delivery, frees the slot and returns the delivered image (or null).
  ImgBuffer* Wait(int32_t slot);

 private:
  // Counts up to 10, as a waiter is woken once per delivery.
  using Semaphore = std::counting_semaphore<10>;

  std::mutex lock_;
  std::vector<std::unique_ptr<Semaphore>> semaphores_;
  std::vector<ImgBuffer*> results_;
  Tab<int32_t> available_;
};

}  // namespace molt
