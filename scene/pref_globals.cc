/*
 * Keeps heap-held atomic copies of often-read preferences, which CachePreferenceGlobals refreshes
 * from the preference store. It also turns preference 116 into the frame cache's byte budget,
 * first filling in a default based on physical memory when the stored value is 0. Readers go
 * through Cached(), which always returns the same object, and that object is never freed, so
 * worker threads may read it while the store changes or after exit has begun.
 */
#include "scene/pref_globals.h"

#include <cmath>

#include "imaging/frame_cache_budget.h"
#include "panels/ui_font_checks.h"
#include "scene/datum_types.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

constexpr int32_t kMaxCachePref = 116;
constexpr int64_t kMinBudget = int64_t{1} << 27;  // 128 MB
constexpr double kMaxBudgetMb = 1e12;             // keeps absurd values out of the conversion

CachedPrefs& Values() {
  static CachedPrefs* values = new CachedPrefs;  // read by worker threads until the very end
  return *values;
}

void Copy(std::atomic<int32_t>& to, int32_t number) { to.store(PrefInt(number)); }

void UpdateFrameCacheBudget() {
  double gb = PrefDouble(kMaxCachePref);
  if (gb == 0) {
    gb = DefaultMaxCacheGb(PhysicalMemoryBytes());
    SetPrefDouble(kMaxCachePref, gb);
  }
  ApplyFrameCacheBudget(FrameCacheBudgetBytes(gb));
}

}  // namespace

const CachedPrefs& Cached() { return Values(); }

double DefaultMaxCacheGb(int64_t physical_bytes) {
  // Example: 16 GiB gives 16 x 0.6 = 9.6, times 20 is 192, which rounds back to 9.6; 10 GiB gives
  // exactly 6.0.
  const double gb = static_cast<double>(physical_bytes) * 0.6 / static_cast<double>(1LL << 30);
  return std::round(gb * 20) * 0.05;
}

int64_t FrameCacheBudgetBytes(double gb) {
  double mb = gb * 1024;
  // The negated test also sends NaN to the floor, since every comparison with NaN is false.
  if (!(mb > 0)) return kMinBudget;  // negative, zero or not a number
  if (mb > kMaxBudgetMb) mb = kMaxBudgetMb;
  // Example: 0.1 GB is 102.4 MB, truncated to 102 MB, which is below the 128 MB floor, so the
  // floor is returned; 0.5 GB gives 512 << 20 = 536870912 bytes.
  const int64_t bytes = static_cast<int64_t>(mb) << 20;
  return bytes < kMinBudget ? kMinBudget : bytes;
}

void CachePreferenceGlobals() {
  if (!PrefStore()) return;
  CachedPrefs& v = Values();
  Copy(v.no_middle, 21);
  Copy(v.click_on, 47);
  Copy(v.read_one_frame, 70);
  Copy(v.reader_threading, 191);
  Copy(v.high_dpi, 102);
  ClearUiFontChecks();
  UpdateFrameCacheBudget();
  Copy(v.disk_cache_8bit, 195);
  Copy(v.city_models, 207);
  Copy(v.enable_vbo, 213);
  Copy(v.maya_nav, 214);
  Copy(v.trackers_as_x, 215);
  Copy(v.show_gl_errors, 112);
  Copy(v.two_sided, 295);
  // Each bit group is set on its own, so 324 set and 325 clear gives 0x07, and both set give 0x3F.
  v.linear_key_mask.store((PrefInt(324) ? 0x07 : 0) | (PrefInt(325) ? 0x38 : 0));
  Copy(v.hitline_tol, 363);
  Copy(v.raw_cache, 381);
}

}  // namespace molt
