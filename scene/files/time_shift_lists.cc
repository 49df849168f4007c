// The list operations of the time shift.
#include <algorithm>

#include "graph/key_channels.h"
#include "scene/files/time_shift.h"
#include "scene/scene_store.h"
#include "scene/store_check.h"
#include "scene/store_values.h"
#include "tracking/bin_key_track.h"

namespace molt {
namespace {

// True only when the attribute is a list whose first element has the given type; GetSafeType
// guards the case where the path holds no list.
bool IsListOf(const SceneStore& s, int32_t type, int a0, int a1, int a2) {
  return s.GetSafeType(a0, a1, a2) == DT_LIS && s.GetType(a0, a1, a2, 0) == type;
}

}  // namespace

// An empty list is left alone in both directions. A negative n deletes at most count elements, so
// count 3 with n = -5 empties the list.
void ShiftFrameList(SceneStore& s, int32_t n, int a0, int a1, int a2) {
  if (n == 0 || s.GetSafeType(a0, a1, a2) != DT_LIS) return;
  const int32_t count = s.GetCount(a0, a1, a2);
  if (n < 0 && count > 0)
    s.Delete(std::min(-n, count), a0, a1, a2, 0);
  else if (n > 0 && count > 0)
    s.Insert(n, a0, a1, a2, 0);
}

void ShiftKeyList(SceneStore& s, int a0, int a1, int a2, int32_t n) {
  if (n == 0 || !IsListOf(s, DT_GENKEY, a0, a1, a2)) return;
  const int32_t k = s.GetCount(a0, a1, a2);
  if (k == 0) return;
  double kept[3] = {};
  // The value is taken at old frame -n before any key moves, because that frame becomes the new
  // frame 0.
  if (n < 0) GenKeyTrack(s, 3, a0, a1, a2).Eval3(-n, kept);
  int32_t drop = 0;
  // The count is re-read on each pass because the Insert below grows the list while it is being
  // walked.
  for (int32_t j = 0; j < s.GetCount(a0, a1, a2); ++j) {
    GenKey key;
    s.Get(DT_GENKEY, &key, sizeof(key), a0, a1, a2, j);
    if (n > 0 && key.frame == 0) {
      // Only the first key can sit at frame 0; it stays, and a copy of it moves.
      if (!MOLT_CHECK_SOURCE_TEXT("merge", j == 0, "i == 0")) continue;
      // Inserts a slot at index 1 and advances j to it. The original key stays at index 0, frame
      // 0, and the copy written below at index 1 gets frame n; the next pass reaches the old index
      // 1.
      s.Insert(1, a0, a1, a2, ++j);
    }
    // Keys that would fall before 0 are clamped to 0 and counted. The Delete below then removes
    // that many keys from the front, which relies on the keys being in ascending frame order.
    // Example: keys at 2, 5, 9 with n = -4 become 0, 1, 5, drop is 1, and 1, 5 remain.
    if (n < 0 && key.frame + n < 0) ++drop;
    key.frame = std::max(0, key.frame + n);
    s.Set(DT_GENKEY, &key, sizeof(key), a0, a1, a2, j);
  }
  if (drop > 0) s.Delete(drop, a0, a1, a2, 0);
  if (n > 0) return;
  GenKey first{};
  // The list can be empty after the drops. The short-circuit skips the Get then, and SetKey3 adds
  // the kept value at frame 0.
  const bool keyed_at_0 = s.GetCount(a0, a1, a2) > 0 &&
                          s.Get(DT_GENKEY, &first, sizeof(first), a0, a1, a2, 0) &&
                          first.frame == 0;
  if (!keyed_at_0) GenKeyTrack(s, 3, a0, a1, a2).SetKey3(0, kept);
}

void ShiftOnOffTrack(SceneStore& s, int a0, int a1, int a2, int32_t n, bool backward) {
  if (n == 0 || !IsListOf(s, DT_ENABLEKEY, a0, a1, a2)) return;
  const int32_t count = s.GetCount(a0, a1, a2);
  int32_t e = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t entry;
    s.Get(DT_ENABLEKEY, &entry, 4, a0, a1, a2, i);
    int32_t frame = BinKeyTrack::KeyFrame(entry) + n;
    // A forward track clamps every entry at or before the new frame 0 to 0, and e remembers the
    // last one. Deleting e entries keeps only that entry at frame 0. Example: 1, 3, 6 with n = -3
    // gives 0, 0, 3; one entry is deleted, leaving the old frame-3 state at 0.
    if (!backward && frame <= 0) {
      frame = 0;
      e = i;
    } else if (backward && frame < 0) {
      e = i + 1;
    }
    const int32_t shifted = BinKeyTrack::MakeKey(std::max(frame, 0), BinKeyTrack::KeyIsOn(entry));
    if (shifted != entry) s.Set(DT_ENABLEKEY, &shifted, 4, a0, a1, a2, i);
  }
  if (n < 0 && e > 0) s.Delete(e, a0, a1, a2, 0);
}

void ShiftAxisLockFlags(SceneStore& s, int a0, int a1, int a2, int32_t n) {
  if (n == 0 || !IsListOf(s, DT_INT, a0, a1, a2)) return;
  const int32_t count = s.GetCount(a0, a1, a2);
  if (count == 0) return;
  if (n < 0) {
    s.Delete(std::min(-n, count), a0, a1, a2, 0);
    // After the front frames go, the new first element gets all twelve key-mask bits set, so frame
    // 0 is keyed on every axis.
    SetStoreInt(s, SafeStoreInt(s, 0, a0, a1, a2, 0) | 0xfff000, a0, a1, a2, 0);
    return;
  }
  const int32_t first = GetStoreInt(s, a0, a1, a2, 0);
  s.Insert(n, a0, a1, a2, 1);
  // The new frames go in after element 0. They copy its state and top byte but clear the key mask
  // (0xff000fff), so only frame 0 stays keyed. Example: n = 2 fills indices 1 and 2, and the old
  // index 1 moves to 3.
  for (int32_t i = 1; i <= n; ++i) SetStoreInt(s, first & 0xff000fff, a0, a1, a2, i);
}

}  // namespace molt
