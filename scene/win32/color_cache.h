// Cached GDI pens and brushes of the preference colours, one entry per colour number. The cache
// owns its handles: callers select them into a device context and never delete them, and do
// not keep them across calls, since a later call for the same number may replace them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace molt {

// A solid pen of colour `number` (PrefColor) and that width. Remade when the colour or the
// width changed since the last call for the number.
HPEN ColorPen(int32_t number, int32_t width);
// A solid brush of colour `number`. Remade, together with the pen, when the colour changed.
HBRUSH ColorBrush(int32_t number);

// Deletes every cached pen and brush and empties the cache. At exit, after the preference
// store and the scene document are destroyed.
void FreeColorCache();

// Entries in the cache (the highest number asked for plus one).
int32_t ColorCacheCount();

}  // namespace molt
