// The frame cache: stores and lookups keyed by the frame request, the accounting of the
// shared budget, eviction order and the per-shot floor, the memory pressure and the budget
// taken from the preferences.
#include "imaging/cache/frame_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/test_support/cache_budget.h"
#include "imaging/test_support/scoped_prefs.h"
#include "scene/pref_globals.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A 100 x 100 16-bit frame: 60,000 bytes of samples.
constexpr int32_t kSide = 100;

FetchRequest RequestFor(int32_t frame) {
  FetchRequest request;
  request.frame = frame;
  return request;
}

int64_t FrameBytes() {
  Generic48 probe(kSide, kSide, nullptr);
  return FrameCache::MemoryOf(&probe);
}

// Stores a new frame; the cache holds the only reference afterwards.
void Put(FrameCache& cache, int32_t frame) {
  cache.Store(RequestFor(frame), new Generic48(kSide, kSide, nullptr));
}

std::vector<int32_t> Cached(const FrameCache& cache) {
  Lock lock(FrameCacheMutex());
  std::vector<int32_t> frames;
  for (int32_t n = 0; n <= cache.highest(); ++n)
    if (cache.Present(n)) frames.push_back(n);
  return frames;
}

int64_t Held() {
  Lock lock(FrameCacheMutex());
  return FrameCacheBytesHeld();
}

class FrameCacheTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Held(), 0); }  // every cache gave its bytes back
};

TEST_F(FrameCacheTest, StoreLookupAndReplaceKeepTheAccountingExact) {
  ScopedCacheBudget budget(int64_t{1} << 30);
  FrameCache cache;
  auto* image = new Generic48(kSide, kSide, nullptr);
  ASSERT_TRUE(cache.Store(RequestFor(7), image));
  EXPECT_EQ(image->RefCount(), 1);
  EXPECT_EQ(Held(), FrameBytes());

  ImgBuffer* hit = cache.Lookup(RequestFor(7));
  EXPECT_EQ(hit, image);
  EXPECT_EQ(image->RefCount(), 2);
  hit->Release();
  EXPECT_EQ(cache.Lookup(RequestFor(6)), nullptr);
  // A request that no longer equals the stored one misses.
  FetchRequest changed = RequestFor(7);
  changed.wantAlpha = 1;
  EXPECT_FALSE(cache.Contains(changed));
  EXPECT_EQ(cache.Lookup(changed), nullptr);
  EXPECT_TRUE(cache.Contains(RequestFor(7)));

  // Replacing frame 7 releases the old image and keeps the total exact.
  auto* larger = new Generic48(2 * kSide, kSide, nullptr);
  cache.Store(RequestFor(7), larger);
  EXPECT_EQ(Held(), FrameCache::MemoryOf(larger));
  // A null image only removes; negative frames and absurd ones are never cached.
  cache.Store(RequestFor(7), nullptr);
  EXPECT_EQ(Held(), 0);
  auto* stray = new Generic48(4, 4, nullptr);
  stray->AddRef();
  EXPECT_FALSE(cache.Store(RequestFor(-3), stray));
  EXPECT_FALSE(cache.Store(RequestFor(FrameCache::kMaxCachedFrame), stray));
  EXPECT_EQ(stray->RefCount(), 1);
  stray->Release();
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(cache.count(), 0);
  EXPECT_EQ(cache.lowest(), -1);
}

TEST_F(FrameCacheTest, PresenceBytesFollowStoresAndRemovals) {
  ScopedCacheBudget budget(int64_t{1} << 30);
  FrameCache cache;
  Put(cache, 2);
  Put(cache, 9000);  // beyond the first presence capacity
  std::vector<uint8_t> presence;
  cache.CopyPresence(&presence);
  ASSERT_EQ(presence.size(), 9001u);
  EXPECT_EQ(presence[2], 1);
  EXPECT_EQ(presence[9000], 1);
  EXPECT_EQ(presence[3], 0);
  {
    Lock lock(FrameCacheMutex());
    const int32_t changes = cache.changes();
    cache.Remove(9000);
    cache.FixBounds();
    EXPECT_EQ(cache.changes(), changes + 1);
    EXPECT_EQ(cache.highest(), 2);
  }
  cache.CopyPresence(&presence);
  EXPECT_EQ(presence[9000], 0);
  cache.Clear();
  cache.CopyPresence(&presence);
  EXPECT_TRUE(presence.empty());
}

TEST_F(FrameCacheTest, EvictionTakesTheLeastRecentShotAndTheFartherEnd) {
  // Room for exactly 8 frames: the 9th store must evict.
  ScopedCacheBudget budget(8 * FrameBytes() + 1);
  FrameCache older, newer;
  for (int32_t n : {10, 11, 12, 13}) Put(older, n);
  for (int32_t n : {0, 1, 2, 3}) Put(newer, n);
  // The older shot's current frame is 13 (its last store): its lowest frame is farthest.
  Put(newer, 4);
  EXPECT_EQ(Cached(older), (std::vector<int32_t>{11, 12, 13}));
  // Using frame 11 makes the older shot the most recent; now the newer one gives up a frame,
  // the end farther from its current frame 4: frame 0.
  ImgBuffer* hit = older.Lookup(RequestFor(11));
  hit->Release();
  Put(older, 14);
  EXPECT_EQ(Cached(newer), (std::vector<int32_t>{1, 2, 3, 4}));
  // With the current frame in the middle of an equal span the lowest frame goes.
  hit = newer.Lookup(RequestFor(2));
  hit->Release();
  {
    // The older shot is now the least recent and holds 4 frames (11..14, current 14): it
    // gives up its lowest.
    Lock lock(FrameCacheMutex());
    ASSERT_TRUE(EvictOneCachedFrame());
  }
  EXPECT_EQ(Cached(older), (std::vector<int32_t>{12, 13, 14}));
  hit = older.Lookup(RequestFor(13));
  hit->Release();
  Put(older, 12 + 100);  // older now 12, 13, 14, 112 and most recent
  {
    Lock lock(FrameCacheMutex());
    ASSERT_TRUE(EvictOneCachedFrame());  // newer (1..4, current 2): 4 - 2 > 2 - 1: frame 4
  }
  EXPECT_EQ(Cached(newer), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(FrameCacheTest, TieBetweenTheEndsTakesTheLowestFrame) {
  ScopedCacheBudget budget(int64_t{1} << 30);
  FrameCache cache;
  for (int32_t n : {4, 5, 6, 7, 8}) Put(cache, n);
  ImgBuffer* hit = cache.Lookup(RequestFor(6));  // 8 - 6 == 6 - 4
  hit->Release();
  Lock lock(FrameCacheMutex());
  ASSERT_TRUE(EvictOneCachedFrame());
  EXPECT_FALSE(cache.Present(4));
  EXPECT_TRUE(cache.Present(8));
}

TEST_F(FrameCacheTest, EveryShotKeepsItsLastThreeFramesWhateverTheBudget) {
  ScopedCacheBudget budget(FrameBytes());  // room for less than one frame
  FrameCache a, b;
  for (int32_t n = 0; n < 6; ++n) Put(a, n);
  for (int32_t n = 0; n < 3; ++n) Put(b, n);
  EXPECT_EQ(Cached(a).size(), 3u);
  EXPECT_EQ(Cached(b).size(), 3u);
  // Far over budget with nothing evictable: further evictions fail and lowering the budget
  // returns at once, with the total still above it.
  {
    Lock lock(FrameCacheMutex());
    EXPECT_FALSE(EvictOneCachedFrame());
  }
  ApplyFrameCacheBudget(FrameBytes() / 2);
  EXPECT_GT(Held(), FrameBytes() / 2);
  EXPECT_EQ(Held(), 6 * FrameBytes());
}

TEST_F(FrameCacheTest, ApplyingASmallerBudgetEvictsDownToIt) {
  ScopedCacheBudget budget(int64_t{1} << 30);
  FrameCache cache;
  for (int32_t n = 0; n < 10; ++n) Put(cache, n);
  ApplyFrameCacheBudget(5 * FrameBytes());
  EXPECT_EQ(Held(), 5 * FrameBytes());
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(FrameCacheBudget(), 5 * FrameBytes());
}

TEST_F(FrameCacheTest, PressureReservesFiftyMegabytesAndDecaysOverSixteenReads) {
  ScopedCacheBudget budget(int64_t{1} << 30);
  EXPECT_EQ(RaiseFrameCachePressure(), 0);  // nothing cached: nothing to free
  {
    Lock lock(FrameCacheMutex());
    EXPECT_EQ(FrameCachePressure(), 1.0);
    EXPECT_EQ(FrameCacheReserve(), 0);  // raising alone leaves the reserve
  }
  DecayFrameCachePressure();
  {
    Lock lock(FrameCacheMutex());
    EXPECT_EQ(FrameCacheReserve(), 49152000);
  }
  for (int i = 0; i < 14; ++i) DecayFrameCachePressure();
  {
    Lock lock(FrameCacheMutex());
    EXPECT_EQ(FrameCacheReserve(), 3276800);
  }
  DecayFrameCachePressure();
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(FrameCacheReserve(), 0);
  EXPECT_EQ(FrameCachePressure(), 0);
}

TEST_F(FrameCacheTest, PressureKeepsAtLeast128MegabytesUsableAndFreesUpToTwelveFrames) {
  ScopedCacheBudget budget(kMinFrameCacheBudget + (int64_t{10} << 20));
  FrameCache cache;
  for (int32_t n = 0; n < 20; ++n) Put(cache, n);
  EXPECT_EQ(RaiseFrameCachePressure(), 12);
  EXPECT_EQ(RaiseFrameCachePressure(), 5);  // down to the three kept frames
  DecayFrameCachePressure();
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(FrameCacheReserve(), int64_t{10} << 20);
  EXPECT_EQ(FrameCacheUsableBudget(), kMinFrameCacheBudget);
}

TEST_F(FrameCacheTest, BudgetComesFromPreference116AndThePhysicalMemory) {
  ScopedCacheBudget restore(int64_t{1} << 30);
  ScopedPrefs prefs;
  const struct {
    int64_t memory;
    double gb;
    int64_t mb;
  } cases[] = {{int64_t{16} << 30, 9.6, 9830},
               {int64_t{8} << 30, 4.8, 4915},
               {int64_t{3} << 30, 1.8, 1843},
               {int64_t{200} << 20, 0.1, 128}};  // 0.117 GB rounds to 0.1: raised to 128 MB
  for (const auto& c : cases) {
    SetPhysicalMemoryOverride(c.memory);
    prefs.SetDouble(116, 0);
    CachePreferenceGlobals();
    EXPECT_DOUBLE_EQ(PrefDouble(116), c.gb) << c.memory;
    Lock lock(FrameCacheMutex());
    EXPECT_EQ(FrameCacheBudget(), c.mb << 20) << c.memory;
  }
  SetPhysicalMemoryOverride(0);
  prefs.SetDouble(116, 0.05);
  CachePreferenceGlobals();
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(FrameCacheBudget(), kMinFrameCacheBudget);
}

}  // namespace
}  // namespace molt
