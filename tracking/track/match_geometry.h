// Geometry shared by the matchers: grid coordinates, the search and pattern rectangles, and the
// tracker's pattern cache entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "imaging/buffers/pixel_types.h"
#include "tracking/track/match_feature.h"
#include "tracking/trk_axs.h"
#include "tracking/trk_cache_entry.h"

namespace molt {

// A normalised coordinate on a grid of n samples, and back.
inline double ToGrid(double v, int32_t n) { return (1 + v) * 0.5 * n - 0.5; }
inline double FromGrid(double g, int32_t n) { return (g + 0.5) * 2 / n - 1; }

// The search rectangle of a window of half-size (hx, hy) around (px, py) with margins (sx, sy)
// on a w x h grid; false when it cannot hold the window.
inline bool SearchRect(double px, double py, int32_t hx, int32_t hy, double sx, double sy,
                       int32_t w, int32_t h, ImgRect* r) {
  r->left = std::max(0, Nint(px - hx - sx));
  r->top = std::max(0, Nint(py - hy - sy));
  r->right = std::min(Nint(px + hx + sx), w - 1);
  r->bottom = std::min(Nint(py + hy + sy), h - 1);
  return r->right - r->left >= 2 * hx + 1 && r->bottom - r->top >= 2 * hy + 1;
}

inline bool Inside(const ImgRect& r, int32_t w, int32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right < w && r.bottom < h;
}

// The tracker's cache entry when it belongs to the tracker, else a private one for this call.
struct EntryRef {
  TrkCacheEntry* entry = nullptr;
  std::unique_ptr<TrkCacheEntry> own;

  EntryRef(TrkAxs& trackers, int32_t tracker) {
    TrkCacheEntry* e = trackers.CacheEntry(tracker);
    if (e && e->uid == trackers.Uid(tracker)) {
      entry = e;
    } else {
      own = std::make_unique<TrkCacheEntry>(&trackers.scene(), tracker);
      entry = own.get();
    }
  }
};

}  // namespace molt
