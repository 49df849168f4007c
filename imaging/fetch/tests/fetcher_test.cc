// The frame fetcher with a counting reader: one read per frame however many callers, the
// placeholder for unreadable frames, demand before prefetch, prefetch admission under the
// budget, pause and resume, the read gate, the source memo and the thread counts.
#include "imaging/fetch/fetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/test_support/cache_budget.h"
#include "imaging/test_support/counting_reader.h"
#include "imaging/test_support/scoped_prefs.h"

namespace molt {
namespace {

using namespace std::chrono_literals;
using Lock = std::lock_guard<std::recursive_mutex>;

FetchRequest RequestFor(int32_t frame) {
  FetchRequest request;
  request.frame = frame;
  return request;
}

// A gate a read can be held at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void WaitForReader() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return waiting_ > 0; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

// Waits (at most ten seconds) for a condition that the workers bring about.
template <class Condition>
void WaitUntil(Condition done) {
  for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(done());
}

FetcherThreads Threads(int32_t workers, int32_t reads) {
  FetcherThreads t;
  t.parallel = workers > 1;
  t.workers = workers;
  t.reads_in_flight = reads;
  return t;
}

class FetcherTest : public ::testing::Test {
 protected:
  std::unique_ptr<Fetcher> Make(CountingReader* reader, int32_t workers = 1, int32_t reads = 1) {
    return std::make_unique<Fetcher>(reader, reader->FrameCount(), StringBuf("img.0001.tst"),
                                     SepAlpha(), Threads(workers, reads));
  }
  ScopedPrefs prefs_;
  ScopedCacheBudget budget_{int64_t{1} << 30};
};

TEST_F(FetcherTest, TwoThreadsAskingForOneFrameGetOneReadAndTheSameImage) {
  CountingReaderSpec spec;
  spec.cost = 20ms;  // both callers arrive while the read runs
  CountingReader reader(spec);
  auto fetcher = Make(&reader, 4, 4);
  ImgBuffer* got[2] = {};
  std::thread a([&] { got[0] = fetcher->Get(RequestFor(7)); });
  std::thread b([&] { got[1] = fetcher->Get(RequestFor(7)); });
  a.join();
  b.join();
  EXPECT_EQ(reader.Reads(7), 1);
  ASSERT_NE(got[0], nullptr);
  EXPECT_EQ(got[0], got[1]);
  // The cache's and one for each caller, once the worker has let go of its own.
  WaitUntil([&] { return fetcher->PendingCount() == 0; });
  EXPECT_EQ(got[0]->RefCount(), 3);
  uint16_t px[4];
  got[0]->GetRowRGBA64(0, 0, 1, px);
  EXPECT_EQ(px[0], CountingReader::Value(7));
  EXPECT_EQ(got[0]->frame, 7);
  EXPECT_EQ(got[0]->SourceDepth(), kDepth16);
  got[0]->Release();
  got[1]->Release();
  // A later get is a cache hit.
  ImgBuffer* again = fetcher->Get(RequestFor(7));
  EXPECT_EQ(again, got[0]);
  again->Release();
  EXPECT_EQ(reader.TotalReads(), 1);
}

TEST_F(FetcherTest, ManyCallersOfManyFramesReadEachFrameOnce) {
  CountingReaderSpec spec;
  spec.cost = 1ms;
  CountingReader reader(spec);
  auto fetcher = Make(&reader, 6, 6);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t n = 0; n < 12; ++n) {
        const int32_t frame = (n + t) % 12;
        if (t % 2) fetcher->QueueDemand(RequestFor(frame + 1));
        ImgBuffer* image = fetcher->Get(RequestFor(frame));
        uint16_t px[4];
        image->GetRowRGBA64(0, 0, 1, px);
        if (px[1] != CountingReader::Value(frame)) wrong.fetch_add(1);
        image->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int32_t n = 0; n < 13; ++n) EXPECT_EQ(reader.Reads(n), 1) << n;
}

TEST_F(FetcherTest, AnUnreadableFrameGivesAPlaceholderAndRaisesThePressure) {
  CountingReaderSpec spec;
  spec.unreadable = {3, 9};
  CountingReader reader(spec);
  auto fetcher = Make(&reader);
  // Nothing cached: the placeholder is 1920 x 1080.
  ImgBuffer* image = fetcher->Get(RequestFor(3));
  ASSERT_NE(image, nullptr);
  EXPECT_NE(dynamic_cast<EmptyImgBuffer*>(image), nullptr);
  EXPECT_EQ(image->Wid(), 1920);
  EXPECT_EQ(image->Hei(), 1080);
  EXPECT_EQ(image->SourceDepth(), -1);
  image->Release();
  {
    // Raised by 1, then decayed once by the read's own completion.
    Lock lock(FrameCacheMutex());
    EXPECT_EQ(FrameCachePressure(), 0.9375);
  }
  EXPECT_EQ(reader.Reads(3), 1);  // nothing could be freed: no second attempt
  // With frames of the shot cached, the placeholder takes their size, and the frames freed to
  // make room allow one more attempt.
  ResetFrameCachePressure();
  for (int32_t n = 4; n < 9; ++n) fetcher->Get(RequestFor(n))->Release();
  image = fetcher->Get(RequestFor(9));
  EXPECT_EQ(image->Wid(), 64);
  EXPECT_EQ(image->Hei(), 32);
  image->Release();
  EXPECT_EQ(reader.Reads(9), 2);
}

TEST_F(FetcherTest, DemandReadsGoBeforePrefetchesOldestFirst) {
  Gate gate;
  CountingReaderSpec spec;
  spec.before_read = [&](int32_t n) {
    if (n == 0) gate.Wait();
  };
  CountingReader reader(spec);
  auto fetcher = Make(&reader);
  EXPECT_FALSE(fetcher->QueueDemand(RequestFor(0)));  // holds the only worker
  gate.WaitForReader();
  EXPECT_FALSE(fetcher->QueuePrefetch(RequestFor(5)));
  EXPECT_FALSE(fetcher->QueuePrefetch(RequestFor(6)));
  EXPECT_FALSE(fetcher->QueueDemand(RequestFor(9)));
  EXPECT_FALSE(fetcher->QueueDemand(RequestFor(9)));    // already queued: not twice
  EXPECT_TRUE(fetcher->QueuePrefetch(RequestFor(9)));   // on the demand queue
  EXPECT_FALSE(fetcher->QueuePrefetch(RequestFor(5)));  // already on the prefetch queue
  EXPECT_TRUE(fetcher->QueuePrefetch(RequestFor(0)));   // in flight
  EXPECT_FALSE(fetcher->QueueDemand(RequestFor(6)));    // gets a demand record of its own
  EXPECT_FALSE(fetcher->QueuePrefetch(RequestFor(7)));
  EXPECT_FALSE(fetcher->QueueDemand(RequestFor(8)));
  gate.Open();
  WaitUntil([&] { return fetcher->PendingCount() == 0; });
  EXPECT_EQ(reader.Order(), (std::vector<int32_t>{0, 9, 6, 8, 5, 7}));
  EXPECT_EQ(reader.Reads(6), 1);  // its prefetch record was dropped once 6 was cached
  EXPECT_TRUE(fetcher->QueuePrefetch(RequestFor(6)));
  EXPECT_TRUE(fetcher->QueueDemand(RequestFor(6)));
}

TEST_F(FetcherTest, PrefetchesAreDroppedNearTheBudgetWhileDemandProceeds) {
  CountingReader reader(CountingReaderSpec{});
  const int64_t frame = 64 * 32 * 3 * 2;  // one 16-bit frame
  ScopedCacheBudget budget(6 * frame);
  auto fetcher = Make(&reader);
  for (int32_t n = 0; n < 5; ++n) fetcher->Get(RequestFor(n))->Release();
  // Five frames held, room for one more: four more average frames do not fit.
  fetcher->QueuePrefetch(RequestFor(10));
  fetcher->QueuePrefetch(RequestFor(11));
  fetcher->Get(RequestFor(12))->Release();  // demand reads are never throttled
  fetcher->Get(RequestFor(13))->Release();
  EXPECT_EQ(reader.Reads(10), 0);
  EXPECT_EQ(reader.Reads(11), 0);
  EXPECT_EQ(reader.Reads(13), 1);
}

TEST_F(FetcherTest, PauseWaitsForWantedReadsAndHoldsNewCallersUntilResume) {
  CountingReader reader(CountingReaderSpec{});
  auto fetcher = Make(&reader);
  fetcher->Pause();  // nothing queued: returns at once
  std::atomic<bool> got{false};
  std::thread caller([&] {
    fetcher->Get(RequestFor(2))->Release();
    got = true;
  });
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(got.load());  // waiting, not failing
  fetcher->Resume();
  caller.join();
  EXPECT_TRUE(got.load());

  // Pausing while a wanted read is in flight returns after it was delivered; queued reads
  // nobody waits for are dropped.
  Gate gate;
  reader.spec().before_read = [&](int32_t n) {
    if (n == 5) gate.Wait();
  };
  ImgBuffer* five = nullptr;
  std::thread waiter([&] { five = fetcher->Get(RequestFor(5)); });
  gate.WaitForReader();
  fetcher->QueueDemand(RequestFor(6));
  fetcher->QueuePrefetch(RequestFor(7));
  // The gate opens once the pause has dropped the unwanted reads: only the read of 5 is left.
  std::thread opener([&] {
    WaitUntil([&] { return fetcher->PendingCount() == 1; });
    gate.Open();
  });
  std::thread second_pauser([&] { fetcher->Pause(); });  // another pass pausing the same shot
  fetcher->Pause();
  second_pauser.join();
  waiter.join();
  opener.join();
  ASSERT_NE(five, nullptr);
  five->Release();
  fetcher->Resume();
  EXPECT_EQ(reader.Reads(6), 0);
  EXPECT_EQ(reader.Reads(7), 0);
}

TEST_F(FetcherTest, DroppingUnwantedReadsEmptiesTheQueues) {
  Gate gate;
  CountingReaderSpec spec;
  spec.before_read = [&](int32_t n) {
    if (n == 0) gate.Wait();
  };
  CountingReader reader(spec);
  auto fetcher = Make(&reader);
  fetcher->QueueDemand(RequestFor(0));
  gate.WaitForReader();
  fetcher->QueueDemand(RequestFor(1));
  fetcher->QueuePrefetch(RequestFor(2));
  fetcher->DropUnwantedReads();
  EXPECT_EQ(fetcher->PendingCount(), 1);  // the read in flight stays
  gate.Open();
  fetcher->Get(RequestFor(3))->Release();
  EXPECT_EQ(reader.Order(), (std::vector<int32_t>{0, 3}));
}

TEST_F(FetcherTest, TheReadGateBoundsReaderCallsAtOnce) {
  CountingReaderSpec spec;
  spec.cost = 2ms;
  CountingReader reader(spec);
  auto fetcher = Make(&reader, 6, 2);
  for (int32_t n = 0; n < 18; ++n) fetcher->QueueDemand(RequestFor(n));
  fetcher->Get(RequestFor(19))->Release();
  fetcher->Pause();
  fetcher->Resume();
  EXPECT_LE(reader.MostAtOnce(), 2);
  // "Read 1f at a time": one call at a time whatever the gate allows.
  prefs_.SetInt(70, 1);
  CachePreferenceGlobals();
  CountingReader single(spec);
  auto one = Make(&single, 6, 6);
  for (int32_t n = 0; n < 12; ++n) one->QueueDemand(RequestFor(n));
  one->Get(RequestFor(13))->Release();
  one->Pause();
  one->Resume();
  EXPECT_EQ(single.MostAtOnce(), 1);
  prefs_.SetInt(70, 0);
  CachePreferenceGlobals();
}

TEST_F(FetcherTest, TheSourceMemoReadsAFrameOnceWhileOn) {
  CountingReader reader(CountingReaderSpec{});
  auto fetcher = Make(&reader);
  fetcher->SetSourceMemo(true);
  for (int i = 0; i < 3; ++i) {
    ImgBuffer* image = fetcher->ReadFrame(RequestFor(4));
    ASSERT_NE(image, nullptr);
    image->Release();
  }
  EXPECT_EQ(reader.Reads(4), 1);
  FetchRequest other = RequestFor(4);
  other.srcDepth = 3;  // other read parameters: read afresh
  fetcher->ReadFrame(other)->Release();
  EXPECT_EQ(reader.Reads(4), 2);
  fetcher->SetSourceMemo(false);
  fetcher->ReadFrame(other)->Release();
  EXPECT_EQ(reader.Reads(4), 3);
}

// Footage whose frames have no direct pixel access (placeholders) and half-float footage.
class PlaceholderReader : public CountingReader {
 public:
  PlaceholderReader() : CountingReader(CountingReaderSpec{}) {}
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) override {
    CountingReader::ReadFrame(index, params)->Release();
    if (index == 1) {
      auto* half = new GenericHalf(8, 8, 0.25f, nullptr);
      return half;
    }
    return new EmptyImgBuffer(32, 16);
  }
};

TEST_F(FetcherTest, MemoCopiesOfPlaceholdersAreReadsAndHalfCopiesKeepTheirWhiteScale) {
  PlaceholderReader reader;
  auto fetcher = Make(&reader);
  fetcher->SetSourceMemo(true);
  for (int i = 0; i < 2; ++i) {
    ImgBuffer* image = fetcher->ReadFrame(RequestFor(0));
    ASSERT_NE(image, nullptr);  // not a failed read
    EXPECT_EQ(image->Wid(), 32);
    image->Release();
  }
  EXPECT_EQ(reader.Reads(0), 1);
  ImgBuffer* half = fetcher->ReadFrame(RequestFor(1));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->WhiteScale(), 0.25f);
  half->Release();
  // Through a get, the placeholder frame is delivered as read, not as a failed read.
  ImgBuffer* frame = fetcher->Get(RequestFor(0));
  EXPECT_EQ(frame->Wid(), 32);
  frame->Release();
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(FrameCachePressure(), 0);
}

TEST_F(FetcherTest, DestroyingAFetcherWithQueuedReadsStopsCleanly) {
  CountingReaderSpec spec;
  spec.cost = 1ms;
  CountingReader reader(spec);
  {
    auto fetcher = Make(&reader, 3, 3);
    for (int32_t n = 0; n < 20; ++n) fetcher->QueuePrefetch(RequestFor(n));
    for (int32_t n = 0; n < 20; ++n) fetcher->QueueDemand(RequestFor(n));
  }
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(FrameCacheBytesHeld(), 0);
}

TEST_F(FetcherTest, WithoutAReaderEveryFrameIsAnEmptyImage) {
  Fetcher fetcher(nullptr, 10, StringBuf(), SepAlpha(), Threads(1, 1));
  ImgBuffer* image = fetcher.Get(RequestFor(2));
  EXPECT_EQ(image->Wid(), 1920);
  image->Release();
  EXPECT_FALSE(fetcher.QueueDemand(RequestFor(3)));
  // Negative frames are read and delivered but never cached.
  image = fetcher.Get(RequestFor(-4));
  ASSERT_NE(image, nullptr);
  image->Release();
  WaitUntil([&] { return fetcher.PendingCount() == 0; });
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(fetcher.cache().count(), 2);  // frames 2 and 3
}

TEST(FetcherThreadsTest, WorkersAndReadsFollowTheReaderThePoolAndThePreferences) {
  const struct {
    bool has_reader, safe;
    int32_t pool, mode, frames, reads;
    bool parallel;
    int32_t workers, gate;
  } cases[] = {
      {true, false, 8, 2, 12, 12, true, 12, 12},  // All: any reader
      {true, false, 8, 1, 12, 12, false, 1, 1},   // IFL/Red/etc: only thread-safe readers
      {true, true, 8, 1, 12, 0, true, 12, 12},    // reads 0: the worker count
      {true, true, 8, 0, 12, 12, false, 1, 1},    // None: one worker whatever else
      {true, true, 8, 2, 0, 5, true, 8, 5},       // frames 0: the pool's workers
      {true, true, 0, 2, 12, 12, false, 1, 1},    // no pool: no parallel reads
      {false, true, 8, 2, 12, 0, false, 1, 1},    // no reader
      {true, true, 8, 2, 5000, 5000, true, 200, 200},
  };
  for (const auto& c : cases) {
    const FetcherThreads t =
        ChooseFetcherThreads(c.has_reader, c.safe, c.pool, c.mode, c.frames, c.reads);
    EXPECT_EQ(t.parallel, c.parallel) << c.mode << " " << c.pool;
    EXPECT_EQ(t.workers, c.workers) << c.mode << " " << c.pool;
    EXPECT_EQ(t.reads_in_flight, c.gate) << c.mode << " " << c.pool;
  }
}

}  // namespace
}  // namespace molt
