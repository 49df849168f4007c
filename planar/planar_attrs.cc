/*
 * Gives every tracker its planar attributes and answers whether a planar corner channel is keyed
 * at a frame. InitPlanarTrackerAttrs writes the starting values: the flags, a centre at (0.5,
 * 0.5), new key lists for the four corners and the four search corners, vector lists for the four
 * tracked corners, empty point and mask lists, a copy of the unique id, and the numeric settings
 * 59 to 72. PlanarCornerKeyAt only reads: it checks the corner channels 44 to 47 in turn and
 * returns at the first one with a key at the frame.
 */
#include "planar/planar_attrs.h"

#include <algorithm>

#include "foundation/vector.h"
#include "graph/key_channels.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// The tracker attribute that holds the unique id, which InitPlanarTrackerAttrs copies into kOwnId.
constexpr int32_t kRuid = 16;
constexpr int32_t kPlanar3d = 41, kChannel = 42, kCentre = 43;
// Each of these starts a run of four consecutive attributes: corners 44 to 47, search corners 48
// to 51 and tracked corners 52 to 55.
constexpr int32_t kCorner0 = 44, kSearchCorner0 = 48, kTrackedCorner0 = 52;
constexpr int32_t kPoints = 56, kMask = 57, kOwnId = 58;

}  // namespace

void InitPlanarTrackerAttrs(SceneStore& s, int32_t t) {
  SetStoreInt(s, 1, TRACKER, t, kPlanar3d);
  SetStoreInt(s, 0, TRACKER, t, kChannel);
  SetStorePoint(s, Point{0.5, 0.5}, TRACKER, t, kCentre);
  for (int i = 0; i < 4; ++i) NewStoreList(s, DT_GENKEY, ChannelDefault(0), TRACKER, t, kCorner0 + i);
  for (int i = 0; i < 4; ++i)
    NewStoreList(s, DT_GENKEY, ChannelDefault(0), TRACKER, t, kSearchCorner0 + i);
  for (int i = 0; i < 4; ++i) NewStoreList(s, DT_VECTOR, Vector{}, TRACKER, t, kTrackedCorner0 + i);
  NewStoreList(s, DT_POINT, Point{}, TRACKER, t, kPoints);
  NewStoreList(s, DT_CHAR, uint8_t{0}, TRACKER, t, kMask);
  // The id is read with 0 as the fallback, so attribute 16 must be written before this call or the
  // copy is 0.
  SetStoreId(s, SafeStoreId(s, 0, TRACKER, t, kRuid), TRACKER, t, kOwnId);
  SetStoreDouble(s, 0.04363323129985824, TRACKER, t, 59);  // 2.5 degrees
  SetStoreDouble(s, 0.015, TRACKER, t, 60);
  SetStoreDouble(s, 0.015, TRACKER, t, 61);
  SetStoreInt(s, 4, TRACKER, t, 62);
  SetStoreInt(s, 4, TRACKER, t, 63);
  // Attributes 64 to 68 all start at 0.
  for (int32_t a = 64; a <= 68; ++a) SetStoreInt(s, 0, TRACKER, t, a);
  SetStoreDouble(s, 0.12, TRACKER, t, 69);
  SetStoreDouble(s, 0.5, TRACKER, t, 70);
  SetStoreDouble(s, 0.02, TRACKER, t, 71);
  SetStoreDouble(s, 0.0, TRACKER, t, 72);
}

bool PlanarCornerKeyAt(const SceneStore& s, int32_t t, int frame) {
  for (int i = 0; i < 4; ++i) {
    // A channel that is not a list, as in a tracker that never got these attributes, counts as
    // having no key.
    if (s.GetSafeType(TRACKER, t, kCorner0 + i) != DT_LIS) continue;
    const int32_t n = s.GetCount(TRACKER, t, kCorner0 + i);
    const auto* keys =
        n > 0 ? static_cast<const GenKey*>(s.ElemPtr(DT_GENKEY, sizeof(GenKey), TRACKER, t,
                                                     kCorner0 + i, 0))
              : nullptr;
    if (!keys) continue;
    // The binary search needs the keys in ascending frame order; for keys at frames 3, 7 and 9,
    // frame 7 lands on the key at 7 and matches, while frame 8 lands on 9 and does not.
    const GenKey* at =
        std::partition_point(keys, keys + n, [&](const GenKey& k) { return k.frame < frame; });
    if (at != keys + n && at->frame == frame) return true;
  }
  return false;
}

}  // namespace molt
