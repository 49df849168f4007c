// Many shots and many threads under a budget far smaller than their frames: gets, read-ahead,
// pauses, memory pressure and presence copies at once, so that frames of one shot are evicted
// while other shots' workers store theirs. Every delivered image must show its frame, and the
// accounting must come back to zero. Run under ThreadSanitizer by the TSan stage.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "imaging/fetch/fetcher.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/test_support/cache_budget.h"
#include "imaging/test_support/counting_reader.h"
#include "imaging/test_support/scoped_prefs.h"

namespace molt {
namespace {

constexpr int32_t kShots = 6;
constexpr int32_t kThreads = 8;
constexpr int32_t kFrames = 40;
constexpr int32_t kRounds = 150;

FetchRequest RequestFor(int32_t frame) {
  FetchRequest request;
  request.frame = frame;
  return request;
}

TEST(FetchStressTest, ManyShotsAndThreadsUnderATightBudget) {
  ScopedPrefs prefs;
  // Room for about 30 of the 240 frames: constant eviction across shots.
  ScopedCacheBudget budget(30 * 64 * 32 * 3 * 2);
  std::vector<std::unique_ptr<CountingReader>> readers;
  std::vector<std::unique_ptr<Fetcher>> fetchers;
  for (int32_t s = 0; s < kShots; ++s) {
    CountingReaderSpec spec;
    spec.frames = kFrames;
    spec.thread_safe = s % 2 == 0;
    readers.push_back(std::make_unique<CountingReader>(spec));
    FetcherThreads threads;
    threads.parallel = s % 2 == 0;
    threads.workers = threads.parallel ? 3 : 1;
    threads.reads_in_flight = threads.parallel ? 2 : 1;
    fetchers.push_back(std::make_unique<Fetcher>(readers.back().get(), kFrames,
                                                 StringBuf("stress.tst"), SepAlpha(), threads));
  }
  std::atomic<int32_t> wrong{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      for (int32_t i = 0; i < kRounds; ++i) {
        Fetcher& fetcher = *fetchers[rng() % kShots];
        const int32_t frame = static_cast<int32_t>(rng() % kFrames);
        switch (rng() % 4) {
          case 0:
            fetcher.QueuePrefetch(RequestFor(frame));
            break;
          case 1:
            fetcher.QueueDemand(RequestFor((frame + 1) % kFrames));
            [[fallthrough]];
          default: {
            ImgBuffer* image = fetcher.Get(RequestFor(frame));
            uint16_t px[4];
            image->GetRowRGBA64(0, 31, 1, px);
            if (px[2] != CountingReader::Value(frame) || image->frame != frame) wrong.fetch_add(1);
            image->Release();
          }
        }
      }
    });
  }
  // Beside them: pauses of one shot, memory pressure, budget changes and presence copies.
  std::thread side([&] {
    std::vector<uint8_t> presence;
    for (int32_t i = 0; !stop.load(); ++i) {
      Fetcher& fetcher = *fetchers[i % kShots];
      fetcher.cache().CopyPresence(&presence);
      if (i % 7 == 0) {
        fetcher.Pause();
        fetcher.Resume();
      }
      if (i % 11 == 0) fetcher.DropUnwantedReads();
      if (i % 13 == 0) RaiseFrameCachePressure();
      if (i % 17 == 0) ApplyFrameCacheBudget((20 + i % 20) * 64 * 32 * 3 * 2);
      (void)fetcher.CachedWidth();
      std::this_thread::yield();
    }
  });
  for (auto& thread : threads) thread.join();
  stop = true;
  side.join();
  EXPECT_EQ(wrong.load(), 0);
  fetchers.clear();
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  EXPECT_EQ(FrameCacheBytesHeld(), 0);
}

}  // namespace
}  // namespace molt
