#include "scene/win32/color_cache.h"

#include "foundation/check.h"
#include "foundation/tab.h"
#include "scene/color_table.h"

namespace molt {
namespace {

struct ColourCacheEntry {
  int32_t colour;  // the colour the pen and brush were made for; -1 none
  HPEN pen;
  int32_t width;
  HBRUSH brush;
};

constexpr ColourCacheEntry kEmptyEntry = {-1, nullptr, 0, nullptr};

Tab<ColourCacheEntry>& Cache() {
  static Tab<ColourCacheEntry>* cache = new Tab<ColourCacheEntry>;  // freed at exit by hand
  return *cache;
}

void DeletePen(ColourCacheEntry& entry) {
  if (entry.pen) DeleteObject(entry.pen);
  entry.pen = nullptr;
}

void DeleteBrush(ColourCacheEntry& entry) {
  if (entry.brush) DeleteObject(entry.brush);
  entry.brush = nullptr;
}

// Drops one colour's pen and brush when it changed (InvalidateColor).
void DropColour(int32_t number) {
  Tab<ColourCacheEntry>& cache = Cache();
  if (number < 0 || number >= cache.Count()) return;
  DeletePen(cache[number]);
  DeleteBrush(cache[number]);
  cache[number] = kEmptyEntry;
}

// The entry of colour `number`, the cache first extended to hold it, with its pen and brush
// gone when they were made for another colour.
ColourCacheEntry& EntryFor(int32_t number, int32_t colour) {
  static const bool hooked = (SetColorCacheInvalidator(&DropColour), true);
  (void)hooked;
  Tab<ColourCacheEntry>& cache = Cache();
  while (cache.Count() <= number) cache.Append(kEmptyEntry);
  ColourCacheEntry& entry = cache[number];
  if (entry.colour != colour) {
    DeletePen(entry);
    DeleteBrush(entry);
    entry.colour = colour;
  }
  return entry;
}

}  // namespace

HPEN ColorPen(int32_t number, int32_t width) {
  if (!MOLT_CHECK(number >= 0)) return nullptr;
  const int32_t colour = PrefColor(number);
  ColourCacheEntry& entry = EntryFor(number, colour);
  if (entry.width != width) {
    DeletePen(entry);
    entry.width = width;
  } else if (entry.pen) {
    return entry.pen;
  }
  entry.pen = CreatePen(PS_SOLID, width, static_cast<COLORREF>(colour));
  return entry.pen;
}

HBRUSH ColorBrush(int32_t number) {
  if (!MOLT_CHECK(number >= 0)) return nullptr;
  const int32_t colour = PrefColor(number);
  ColourCacheEntry& entry = EntryFor(number, colour);
  if (!entry.brush) entry.brush = CreateSolidBrush(static_cast<COLORREF>(colour));
  return entry.brush;
}

void FreeColorCache() {
  Tab<ColourCacheEntry>& cache = Cache();
  for (ColourCacheEntry& entry : cache) {
    DeletePen(entry);
    DeleteBrush(entry);
  }
  cache.Clear();
}

int32_t ColorCacheCount() { return Cache().Count(); }

}  // namespace molt
