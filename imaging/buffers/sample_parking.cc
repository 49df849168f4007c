// Parking slots of sample memory; see sample_parking.h.
#include "imaging/buffers/sample_parking.h"

#include <cstdlib>
#include <mutex>

#include "foundation/spin_lock.h"

namespace molt {

namespace {

// A spin lock: the slot is held for a few instructions, and no system call happens under it.
struct ParkingSlot {
  SpinLock lock;
  void* block = nullptr;
  int64_t bytes = 0;
};

ParkingSlot& Slot(ParkingSlotId id) {
  // Two slots, indexed by the enum values 0 and 1; as a function-local static the array is built
  // on first use, and each slot starts empty with 0 bytes.
  static ParkingSlot slots[2];
  return slots[static_cast<int>(id)];
}

}  // namespace

void* TakeSampleBlock(ParkingSlotId id, int64_t bytes) {
  ParkingSlot& slot = Slot(id);
  void* taken = nullptr;
  {
    std::lock_guard<SpinLock> hold(slot.lock);
    // Only an exact byte match takes the block; a parked block of any other size stays parked for
    // a later request of its size.
    if (slot.block && slot.bytes == bytes) {
      taken = slot.block;
      slot.block = nullptr;
      slot.bytes = 0;
    }
  }
  // Allocation happens after the lock is dropped, so malloc never runs under the spin lock; a
  // request of 0 or fewer bytes asks malloc for 1 byte.
  if (!taken) taken = malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
  return taken;
}

void ParkSampleBlock(ParkingSlotId id, void* block, int64_t bytes) {
  if (!block) return;
  ParkingSlot& slot = Slot(id);
  void* evicted;
  {
    std::lock_guard<SpinLock> hold(slot.lock);
    evicted = slot.block;
    slot.block = block;
    slot.bytes = bytes;
  }
  // The pushed-out block is freed only after the lock is released; when the slot was empty,
  // evicted is null and free does nothing.
  free(evicted);
}

void FlushParkedBlock(ParkingSlotId id) {
  ParkingSlot& slot = Slot(id);
  void* evicted;
  {
    std::lock_guard<SpinLock> hold(slot.lock);
    evicted = slot.block;
    slot.block = nullptr;
    slot.bytes = 0;
  }
  free(evicted);
}

int64_t ParkedBlockBytes(ParkingSlotId id) {
  ParkingSlot& slot = Slot(id);
  std::lock_guard<SpinLock> hold(slot.lock);
  return slot.block ? slot.bytes : 0;
}

}  // namespace molt
