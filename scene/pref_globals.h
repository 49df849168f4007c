// Program-wide copies of often-read preferences, for code that runs often (mouse handling,
// drawing, footage reading, also on worker threads). CachePreferenceGlobals refreshes them from
// the preference store; it runs after the defaults are built, after a merge, when the
// preferences dialog is confirmed, and whenever other code changed preferences.
#pragma once

#include <atomic>
#include <cstdint>

namespace molt {

struct CachedPrefs {
  std::atomic<int32_t> no_middle{0};         // 21 nomiddle: no middle mouse button
  std::atomic<int32_t> click_on{0};          // 47 clickon: click on, click off
  std::atomic<int32_t> read_one_frame{0};    // 70 read1f: read one frame at a time
  std::atomic<int32_t> reader_threading{0};  // 191 rdrthread
  std::atomic<int32_t> high_dpi{0};          // 102 highdpi
  std::atomic<int32_t> disk_cache_8bit{0};   // 195 diskCacheIs8Bit
  std::atomic<int32_t> city_models{0};       // 207 citymodels
  std::atomic<int32_t> enable_vbo{0};        // 213 enableVBO
  std::atomic<int32_t> maya_nav{0};          // 214 mayaNav
  std::atomic<int32_t> trackers_as_x{0};     // 215 trackersAsX
  std::atomic<int32_t> show_gl_errors{0};    // 112 shoglerr
  std::atomic<int32_t> two_sided{0};         // 295 enableTwoSided
  std::atomic<int32_t> hitline_tol{0};       // 363 hitlineTOL
  std::atomic<int32_t> raw_cache{0};         // 381 rawcache
  // The channels whose new keys are linear: bits 0 to 2 (position) when 324 defkeytypePos is
  // set, bits 3 to 5 (rotation) when 325 defkeytypeRot is.
  std::atomic<int32_t> linear_key_mask{0};
};

const CachedPrefs& Cached();

// Refreshes every cached value. Also clears the fonts' checked flags, so that each font
// compares itself with the font preferences at its next use, and sets the frame cache's budget
// from preference 116 (maxcache, GB; 0 is first replaced by 60% of the physical memory).
// Nothing without a preference store.
void CachePreferenceGlobals();

// 60% of `physical_bytes` in GB (2^30 bytes), rounded to the nearest multiple of 0.05.
double DefaultMaxCacheGb(int64_t physical_bytes);
// The frame cache's budget in bytes for a maxcache of `gb`: whole MB (gb x 1024, truncated),
// at least 128 MB.
int64_t FrameCacheBudgetBytes(double gb);

}  // namespace molt
