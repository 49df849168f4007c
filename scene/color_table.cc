/*
 * Holds the default colour rows and a float copy of the preference store's colour list for
 * drawing. LoadColorTable sizes the float table to the list and converts each colour through
 * PrefColor and ColorToFloat. InvalidateColor updates a single entry after a change and first
 * calls the installed invalidator for that number. Readers of ColorFloats see whatever the last
 * load left behind.
 */
#include "scene/color_table.h"

#include <atomic>
#include <iterator>

#include "foundation/tab.h"
#include "scene/datum_types.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

// The float nearest 1/255 (as single precision), so that 255 maps to 1.0 exactly.
constexpr float kByteToFloat = 0.003921569f;

// The table lives on the heap and is never deleted, so no static destructor runs on it.
Tab<ColorFloat>& FloatTable() {
  static Tab<ColorFloat>* table = new Tab<ColorFloat>;  // drawing may run during exit
  return *table;
}

// The invalidator is stored and loaded atomically, so installing it and calling it need no lock.
std::atomic<ColorCacheInvalidator> cache_invalidator{nullptr};

}  // namespace

const ColorTableRow kColorTable[] = {
#include "scene/color_table_rows.inc"
};
// Keeps the number of rows from the included file equal to the declared count.
static_assert(std::size(kColorTable) == kColorTableRowCount);

int32_t PrefColor(int32_t number) {
  const SceneStore* prefs = PrefStore();
  // Returns 0 when there is no preference store, for a negative number, or when root entry 0 is
  // not a list.
  if (!prefs || number < 0 || prefs->GetSafeType(0) != DT_LIS) return 0;
  int32_t color = 0;
  prefs->Get(DT_INT, &color, 4, 0, number);
  return color;
}

// For example, 0x0000FF80 gives red 128 × kByteToFloat ≈ 0.502, green 1.0 and blue 0.
ColorFloat ColorToFloat(int32_t color) {
  return {static_cast<float>(color & 0xFF) * kByteToFloat,
          static_cast<float>((color >> 8) & 0xFF) * kByteToFloat,
          static_cast<float>((color >> 16) & 0xFF) * kByteToFloat};
}

void LoadColorTable() {
  const SceneStore* prefs = PrefStore();
  const int32_t count = prefs && prefs->GetSafeType(0) == DT_LIS ? prefs->GetCount(0) : 0;
  Tab<ColorFloat>& table = FloatTable();
  // Grows to the count but never gives storage back.
  if (count > table.Capacity()) table.Reserve(count);
  // Without a preference store the count is 0 and the table is left empty.
  table.SetCount(count);
  for (int32_t i = 0; i < count; ++i) table[i] = ColorToFloat(PrefColor(i));
}

int32_t ColorFloatCount() { return FloatTable().Count(); }
const ColorFloat* ColorFloats() { return FloatTable().Data(); }

void InvalidateColor(int32_t number) {
  if (number < 0) return;
  if (ColorCacheInvalidator invalidate = cache_invalidator.load()) invalidate(number);
  Tab<ColorFloat>& table = FloatTable();
  // Only numbers already in the table are recomputed; larger numbers wait for the next
  // LoadColorTable.
  if (number < table.Count()) table[number] = ColorToFloat(PrefColor(number));
}

void SetColorCacheInvalidator(ColorCacheInvalidator invalidator) {
  cache_invalidator.store(invalidator);
}

}  // namespace molt
