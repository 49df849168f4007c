// Moving everything that is keyed on the frames of one shot by n frames: a positive n moves
// the animation later, a negative n earlier. Per-frame lists gain or lose elements at their
// front, key lists have their frames changed, single frame numbers are clamped. Callers open
// and accept the undo unit ("Time shift").
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;
class SceneStore;

// Nothing when n is 0.
void TimeShiftShot(SceneDocument& doc, int32_t shot, int32_t n);

// The component operations (paths end at the list: kind, row, attribute).
// Per-frame list: n < 0 deletes min(-n, count) elements from the front; n > 0 inserts n
// default elements at the front of a list that has elements.
void ShiftFrameList(SceneStore& s, int32_t n, int a0, int a1, int a2);
// GenKey list: frames move by n (not below 0); a key at frame 0 stays there with a moving
// copy when n > 0; when n < 0 the keys that fall before 0 go and frame 0 gets a key holding
// the channel's old value at frame -n.
void ShiftKeyList(SceneStore& s, int a0, int a1, int a2, int32_t n);
// On/off key track read forward or backward: frames move by n, and a forward track keeps its
// state at the new frame 0 as an entry there.
void ShiftOnOffTrack(SceneStore& s, int a0, int a1, int a2, int32_t n, bool backward);
// Axis-lock flags per frame (low 12 bits state, bits 12-23 key mask).
void ShiftAxisLockFlags(SceneStore& s, int a0, int a1, int a2, int32_t n);

}  // namespace molt
