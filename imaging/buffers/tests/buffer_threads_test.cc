// Buffers and readers shared between threads: reference counts, the parking slots and the
// idle-reader cache under contention. Run under ThreadSanitizer to check the locking.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/sample_parking.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/scoped_prefs.h"

namespace molt {
namespace {

constexpr int kThreads = 8;

// Runs body(t) on kThreads threads at once, with t from 0 to 7, and joins them all before
// returning, so the locals the lambdas capture outlive every thread.
template <class Body>
void OnThreads(Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (auto& thread : threads) thread.join();
}

TEST(BufferThreadsTest, SharedBuffersAndParkingSlots) {
  auto* shared = new Generic24(64, 64, nullptr);
  shared->AddRef();
  std::atomic<int> bad{0};
  // Each thread adds and drops its own reference around its reads, so shared ends at the test's
  // single reference only if every increment and decrement is atomic.
  OnThreads([&](int t) {
    for (int i = 0; i < 300; ++i) {
      shared->AddRef();
      uint8_t row[3 * 64];
      shared->GetRowRGB24(0, (t + i) % 64, 64, row);
      // Frames of two sizes made and destroyed at once: the slots hand blocks around.
      ImgBuffer* a = (i & 1) ? static_cast<ImgBuffer*>(new Mono24(192, 64, nullptr))
                             : new Generic24(64, 64, nullptr);
      // Both choices for a come to 12288 bytes (64 x 64 x 3, and 192 x 64 with rows already a
      // multiple of 4), so each class can take the other's parked block. The 32 x 32 half buffer
      // contends for the other slot.
      ImgBuffer* b = new GenericHalf(32, 32, 1.0f, nullptr);
      const uint8_t mark[3] = {uint8_t(t), uint8_t(i), 7};
      a->SetRowRGB24(0, 0, 1, mark);
      uint8_t back[3];
      a->GetRowRGB24(0, 0, 1, back);
      // Green holds this pass's index; any other value means another thread's buffer was using the
      // same block.
      if (back[1] != uint8_t(i)) bad.fetch_add(1);
      delete a;
      // b was never given a reference, and a count of 0 counts as the last, so Release deletes it
      // and parks its block.
      b->Release();
      shared->Release();
    }
  });
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(shared->RefCount(), 1);
  shared->Release();
  // Frees the blocks still parked so later tests start with empty slots.
  FlushParkedBlock(ParkingSlotId::kIntegerAndFloat);
  FlushParkedBlock(ParkingSlotId::kHalf);
}

TEST(BufferThreadsTest, IdleReaderCacheUnderContention) {
  ScopedPrefs prefs;
  OnThreads([&](int t) {
    for (int i = 0; i < 200; ++i) {
      StringBuf name;
      // Five names rotate across threads and passes, so several threads acquire and release the
      // same few readers at once.
      name.Format("/nowhere/empty_shot_%d_10_1_5_24", 10 + (t + i) % 5);
      Reader* reader = AcquireReader(name);
      reader->ReadFrame(0, {0, 0, 0})->Release();
      ReleaseReader(reader);
      if (i % 50 == 0) FlushIdleReaders();
    }
  });
  EXPECT_LE(IdleReaderCount(), 3);
  FlushIdleReaders();
}

}  // namespace
}  // namespace molt
