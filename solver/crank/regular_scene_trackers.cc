// The tracker's per-frame record read straight from its attributes: the one place where the
// regular scene phase reads the tracker record's layout itself.
#include <cstdint>

#include "graph/key_channels.h"
#include "scene/node_tree.h"
#include "scene/scene_store.h"
#include "scene/store_values.h"
#include "solver/crank/regular_scene_phase.h"
#include "solver/crank/tracker_attrs.h"

namespace molt {
namespace {

// Status bits of a per-frame record.
constexpr int32_t kHistEnabled = 2;
constexpr int32_t kHistValid = 4;
constexpr int32_t kHistDisabledWithPosition = 0x40;
constexpr uint32_t kOnBit = 0x80000000u;

// The state of an on/off track at the frame: forward, that of the last key at or before the
// frame; backward, that of the first key at or after it; off without such a key.
bool OnOffAt(const SceneStore& s, int32_t tracker, int32_t attribute, int32_t frame,
             bool backward) {
  if (s.GetSafeType(TRACKER, tracker, attribute) != DT_LIS) return false;
  const auto* list = static_cast<const ListHdr*>(s.NodeAt(TRACKER, tracker, attribute));
  if (!list || list->Elem_Type() != DT_ENABLEKEY || list->Elem_Len() != 4) return false;
  const int32_t n = list->Count();
  bool on = false;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t key = 0;
    s.Get(DT_ENABLEKEY, &key, 4, TRACKER, tracker, attribute, k);
    const int32_t f = static_cast<int32_t>(key & ~kOnBit);
    if (!backward) {
      if (f > frame) break;
      on = (key & kOnBit) != 0;
    } else if (f >= frame) {
      return (key & kOnBit) != 0;
    }
  }
  return on;
}

}  // namespace

int32_t ReadTrackerHist(const SceneStore& s, int32_t tracker, int32_t frame, Point* position) {
  *position = Point{};
  TrackerHist h{};
  if (frame >= 0 && s.GetSafeType(TRACKER, tracker, TRACKER_HIST) == DT_LIS) {
    const auto* list = static_cast<const ListHdr*>(s.NodeAt(TRACKER, tracker, TRACKER_HIST));
    if (list && list->Elem_Type() == DT_TRACKERHIST &&
        list->Elem_Len() == static_cast<int32_t>(sizeof(TrackerHist)) && frame < list->Count()) {
      s.Get(DT_TRACKERHIST, &h, sizeof(h), TRACKER, tracker, TRACKER_HIST, frame);
    }
  }
  const bool backward = SafeStoreInt(s, 0, TRACKER, tracker, TRACKER_BWD) != 0;
  int32_t flags;
  if (SafeStoreInt(s, 0, TRACKER, tracker, TRACKER_DONE) != 0) {
    flags = h.flags;
  } else if (OnOffAt(s, tracker, TRACKER_ENA, frame, backward)) {
    flags = h.flags | kHistEnabled;
  } else {
    flags = (h.flags & kHistValid) ? kHistDisabledWithPosition : 0;
  }
  position->x = h.u;
  position->y = h.v;
  if ((flags & kHistValid) && OnOffAt(s, tracker, TRACKER_HASOFF, frame, backward) &&
      s.GetSafeType(TRACKER, tracker, TRACKER_OFFSET) == DT_LIS) {
    GenKeyTrack offset(const_cast<SceneStore&>(s), 2, TRACKER, tracker, TRACKER_OFFSET);
    offset.Reload();
    double d[2];
    offset.Eval2(frame, d);
    position->x += d[0];
    position->y += d[1];
  }
  return flags;
}

}  // namespace molt
