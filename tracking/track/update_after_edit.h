// What follows an edit of a tracker's key at a frame (dragging it in a view, a command): by the
// document's settings, keys are generated over the whole shot from the tracker's zero-weighted
// 3-D solution ("autogen_mode"), or the frames next to the edited one are tracked again in both
// directions so that key smoothing takes the new key into account ("autosmooth").
//
// Main thread, inside the caller's undo hold.
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;

void UpdateAfterEdit(SceneDocument& doc, int32_t tracker, int frame);
// Keys every TRACKER_AUTOKEY frames from the projection of the tracker's solved point, working
// outwards from its keys in its tracking direction; each new key's frame is tracked.
void AutoKeyFromZWT(SceneDocument& doc, int32_t tracker);
// Re-tracks up to TRACKER_MIX - 1 frames from `frame` in the direction `step` (-1 or +1),
// stopping at a key, a frame never tracked or a disabled one.
void UpdateMixing(SceneDocument& doc, int32_t tracker, int frame, int step, int slot_group);

}  // namespace molt
