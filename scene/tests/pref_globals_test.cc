// The cached preference values, the frame cache's budget and the undo limits taken from the
// preferences.
#include "scene/pref_globals.h"

#include <gtest/gtest.h>

#include <mutex>

#include "imaging/frame_cache_budget.h"
#include "panels/ui_font_checks.h"
#include "scene/pref_builder.h"
#include "scene/pref_store.h"
#include "scene/tests/pref_fixture.h"

namespace molt {
namespace {

// Fixture for the preference cache tests. Each test starts from freshly built defaults and leaves
// the frame cache empty with no evictor installed.
class PrefGlobalsTest : public PrefTest {
 protected:
  void SetUp() override { BuildPreferenceDefaults(); }
  // Removes the evictor first, so that draining the byte count below cannot call back into a
  // test's eviction function.
  void TearDown() override {
    SetFrameCacheEvictor(nullptr);
    // Reads and subtracts the held bytes under the cache mutex so the count returns to exactly
    // zero for the next test.
    std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
    AddFrameCacheBytes(-FrameCacheBytesHeld());
  }
};

TEST_F(PrefGlobalsTest, EveryCachedValueFollowsItsPreference) {
  struct Field {
    int32_t number;
    const std::atomic<int32_t>& cached;
  };
  const CachedPrefs& c = Cached();
  // Each preference number is paired with the atomic it should feed.
  const Field fields[] = {{21, c.no_middle},        {47, c.click_on},
                          {70, c.read_one_frame},   {191, c.reader_threading},
                          {102, c.high_dpi},        {195, c.disk_cache_8bit},
                          {207, c.city_models},     {213, c.enable_vbo},
                          {214, c.maya_nav},        {215, c.trackers_as_x},
                          {112, c.show_gl_errors},  {295, c.two_sided},
                          {363, c.hitline_tol},     {381, c.raw_cache}};
  int32_t value = 100;
  // Gives every preference a different value, 101 through 114, so a field cached from the wrong
  // preference shows up as a mismatch.
  for (const Field& f : fields) SetPrefInt(f.number, ++value);
  CachePreferenceGlobals();
  value = 100;
  for (const Field& f : fields) EXPECT_EQ(f.cached.load(), ++value) << f.number;
}

TEST_F(PrefGlobalsTest, LinearKeyMaskHasPositionAndRotationBits) {
  const struct {
    int32_t pos, rot, mask;
  } cases[] = {{0, 0, 0}, {1, 0, 0x07}, {0, 1, 0x38}, {1, 1, 0x3F}, {5, -1, 0x3F}};
  for (const auto& c : cases) {
    SetPrefInt(324, c.pos);
    SetPrefInt(325, c.rot);
    CachePreferenceGlobals();
    EXPECT_EQ(Cached().linear_key_mask.load(), c.mask) << c.pos << " " << c.rot;
  }
}

TEST_F(PrefGlobalsTest, FontsAreCheckedAgainAfterARefresh) {
  // Marks the first and the last font, so a refresh that misses either end of the range fails.
  MarkUiFontChecked(0);
  MarkUiFontChecked(kUiFontCount - 1);
  CachePreferenceGlobals();
  for (int32_t i = 0; i < kUiFontCount; ++i) EXPECT_FALSE(UiFontChecked(i)) << i;
}

TEST_F(PrefGlobalsTest, MaxCacheZeroBecomesSixtyPercentOfMemory) {
  // The build already replaced the default 0 for 16 GiB.
  EXPECT_DOUBLE_EQ(PrefDouble(116), 9.6);
  // 16 GiB times 0.6 gives 9.6 GB. 9.6 × 1024 = 9830.4, which is kept as whole megabytes: 9830 MB.
  EXPECT_EQ(FrameCacheBudget(), int64_t{9830} << 20);
  // Building the defaults recorded no undo steps.
  EXPECT_EQ(PrefStore()->Undos().Count(), 0);

  SetPhysicalMemoryOverride(int64_t{3} << 30);  // 1.8 GB
  SetPrefDouble(116, 0);
  CachePreferenceGlobals();
  EXPECT_DOUBLE_EQ(PrefDouble(116), 1.8);
}

TEST_F(PrefGlobalsTest, BudgetIsWholeMegabytesAndAtLeast128) {
  const struct {
    double gb;
    int64_t mb;
  } cases[] = {{9.6, 9830}, {0.05, 128}, {0.125, 128}, {0.2, 204}, {4.0, 4096}, {-1, 128}};
  // 0.05 × 1024 = 51.2 and −1 are both raised to the 128 MB floor. 0.125 × 1024 is exactly 128.
  // 0.2 × 1024 = 204.8 is cut down to 204.
  for (const auto& c : cases) EXPECT_EQ(FrameCacheBudgetBytes(c.gb), c.mb << 20) << c.gb;
  EXPECT_DOUBLE_EQ(DefaultMaxCacheGb(int64_t{16} << 30), 9.6);
  EXPECT_DOUBLE_EQ(DefaultMaxCacheGb(int64_t{1} << 30), 0.6);
}

int evictions = 0;
bool EvictOneFrame() {
  // Frees 100 MB per frame while there is something to free.
  if (FrameCacheBytesHeld() <= 0) return false;
  ++evictions;
  // Each call frees 100 MB of the held count.
  AddFrameCacheBytes(-(int64_t{100} << 20));
  return true;
}

TEST_F(PrefGlobalsTest, ShrinkingTheBudgetEvictsFramesUnderTheLock) {
  SetFrameCacheEvictor(&EvictOneFrame);
  {
    std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
    AddFrameCacheBytes(int64_t{1000} << 20);
  }
  evictions = 0;
  // 1000 MB is held against a 512 MB budget. Five 100 MB evictions leave 500 MB, under the budget,
  // so exactly five calls happen.
  SetPrefDouble(116, 0.5);  // 512 MB
  CachePreferenceGlobals();
  EXPECT_EQ(evictions, 5);
  EXPECT_EQ(FrameCacheBudget(), int64_t{512} << 20);
  std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
  EXPECT_LE(FrameCacheBytesHeld(), FrameCacheBudget());
}

TEST_F(PrefGlobalsTest, EvictionStopsWhenNothingCanBeFreed) {
  {
    std::lock_guard<std::recursive_mutex> lock(FrameCacheMutex());
    AddFrameCacheBytes(int64_t{4} << 30);
  }
  SetPrefDouble(116, 1.0);
  // 4 GiB is held against 1024 MB and no evictor is installed. The test only finishes if the call
  // gives up instead of looping.
  CachePreferenceGlobals();  // no evictor installed: returns instead of spinning
  EXPECT_EQ(FrameCacheBudget(), int64_t{1024} << 20);
}

TEST_F(PrefGlobalsTest, UndoLimitsComeFromTheirPreferences) {
  SetPrefInt(24, 50);
  SetPrefInt(347, 3);
  SetPrefInt(348, 64);
  SetPrefInt(349, 2);
  SceneStore document;
  // Preferences 24, 347, 348 and 349 feed max_units, min_units, memory_mb and overage_mb, in that
  // order.
  ApplyPrefUndoLimits(document);
  EXPECT_EQ(document.undo_limits().max_units, 50);
  EXPECT_EQ(document.undo_limits().min_units, 3);
  EXPECT_EQ(document.undo_limits().memory_mb, 64);
  EXPECT_EQ(document.undo_limits().overage_mb, 2);
  // A value that is not an int keeps the built-in limit.
  SceneStore prefs;
  const double not_int = 7.5;
  // The write is made with undo suppressed, so setting up this store records no undo step.
  prefs.SuppressUndo();
  prefs.Set(DT_DBL, &not_int, 8, 24);
  prefs.EndUndoSuppress();
  EXPECT_EQ(UndoLimitsFromPrefs(prefs).max_units, UndoLimits().max_units);
}

}  // namespace
}  // namespace molt
