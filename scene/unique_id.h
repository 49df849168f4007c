// Unique ids of the scene and its items (shots, trackers, cameras and objects, meshes, extra
// points, lights, splines, preprocessor presets, flexes, curves, phases, notes). An id is the
// system time as a file time (100-nanosecond ticks since 1601) when it is issued, raised to
// one more than the last id issued when the clock gives no larger value, so ids grow strictly
// in issue order across the whole run, whatever the clock does. Rows of a kind are appended
// with new ids, so they stay in ascending id order and are found by binary search.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

class SceneStore;

using UniqueId = int64_t;

// A new id, larger than every id issued before in this process. Safe on any thread.
UniqueId NewUniqueId();
// The last id issued (0 before the first).
UniqueId LastUniqueId();
// Makes every id issued from now on larger than `floor` (a loaded scene's ids). Values beyond
// any plausible clock reading (above kMaxPlausibleId) come from damaged files and are ignored,
// so that the ids issued afterwards can never overflow.
inline constexpr UniqueId kMaxPlausibleId = INT64_MAX / 2;
void RaiseLastUniqueId(UniqueId floor);

// The clock ids are taken from, in file-time ticks; null restores the system clock (tests
// install a fake one).
using UniqueIdClock = int64_t (*)();
void SetUniqueIdClock(UniqueIdClock clock);

// The row of node kind `kind` whose id (a DT_LONGID datum in attribute `id_attribute`) equals
// `id`, or -1. Relies on the rows being in ascending id order.
int32_t FindIndexByUid(const SceneStore& store, UniqueId id, int32_t kind, int32_t id_attribute);

// The name for a new phase: "Phase" followed by one more than the number after "Phase" in the
// name of the last phase (in row order) named that way, so "Phase1" when there is none. A name
// "Phase" alone does not count; one with no number after it counts as 0.
void NextPhaseName(const SceneStore& store, StringBuf* out);

}  // namespace molt
