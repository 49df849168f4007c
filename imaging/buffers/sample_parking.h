// The parking slots of sample memory. Frame fetching, preprocessing and playback destroy one
// frame and make the next of the same size right after; instead of a frame-sized free and
// malloc, the destroyed buffer parks its block and the next buffer of exactly the same byte
// size takes it. Each slot holds at most one block: parking a second one frees the first
// (outside the lock). One slot serves the integer and float classes, the other the two half
// classes.
#pragma once

#include <cstdint>

namespace molt {

enum class ParkingSlotId { kIntegerAndFloat = 0, kHalf = 1 };

// A block of `bytes` bytes: the parked one when its size matches exactly, else new memory from
// malloc (contents undefined either way); null when there is no memory.
void* TakeSampleBlock(ParkingSlotId slot, int64_t bytes);
// Parks a block of `bytes` bytes (from malloc) in the slot; the block it pushes out is freed.
void ParkSampleBlock(ParkingSlotId slot, void* block, int64_t bytes);

// The parked block of a slot, for tests; frees it and empties the slot.
void FlushParkedBlock(ParkingSlotId slot);
// The size of the parked block (0 when the slot is empty), for tests.
int64_t ParkedBlockBytes(ParkingSlotId slot);

}  // namespace molt
