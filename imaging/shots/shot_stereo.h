// The stereo geometry of a shot: the six value channels (inter-ocular distance, direction,
// elevation, vergence, tilt, roll; attributes 90 + which) and their weights (96 + which), the
// channel modes (84 + which: 0 As-Is, 1 Known, 2 Fixed Unknown, 3 Varying), and the per-frame
// axis-lock flags (attribute 102: bits 0-7 lock states, bits 16-23 mark the states keyed on
// that frame). Its creation and reset are in imaging/shot_defaults.h. Writes go through the
// store's undoable operations.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

class ShotStereo {
 public:
  explicit ShotStereo(SceneStore& scene) : scene_(scene) {}

  // The value and weight channels of `which` (0 .. 5); deletions keep one key (the default
  // at frame 0 when none would remain).
  double StereoValueAt(int32_t which, int shot, int32_t frame) const {
    return ValueAt(SHOT_STIOD_VAL + which, shot, frame);
  }
  void SetStereoValueKey(int32_t which, int shot, int32_t frame, double value) {
    SetKey(SHOT_STIOD_VAL + which, shot, frame, value);
  }
  int32_t DeleteStereoValueKeys(int32_t which, int shot, int32_t frame, int32_t flags) {
    return DeleteKeys(SHOT_STIOD_VAL + which, shot, frame, flags);
  }
  int32_t StereoValueKeyIndex(int32_t which, int shot, int32_t frame) const {
    return KeyIndex(SHOT_STIOD_VAL + which, shot, frame);
  }
  double StereoWeightAt(int32_t which, int shot, int32_t frame) const {
    return ValueAt(SHOT_STIOD_WEI + which, shot, frame);
  }
  void SetStereoWeightKey(int32_t which, int shot, int32_t frame, double value) {
    SetKey(SHOT_STIOD_WEI + which, shot, frame, value);
  }
  int32_t DeleteStereoWeightKeys(int32_t which, int shot, int32_t frame, int32_t flags) {
    return DeleteKeys(SHOT_STIOD_WEI + which, shot, frame, flags);
  }
  int32_t FindStereoWeightKey(int32_t which, int shot, int32_t frame) const {
    return KeyIndex(SHOT_STIOD_WEI + which, shot, frame);
  }

  // Whether any stereo constraint is keyed at the frame, by the channel modes, the value and
  // weight keys and the axis-lock key marks (distance bits 0 and 6, direction 1, elevation 2,
  // vergence 3 and 7, tilt 4, roll 5).
  bool StereoKeyAt(int shot, int32_t frame) const;
  // Writes the masked lock states from the frame on: the frame's states become `value` under
  // the mask (the rest carried from the frame before) and its key marks the mask; the states
  // changed are carried forward until a later frame keys them again.
  void SetAxisLockFlags(int shot, int32_t frame, int32_t value, int32_t mask);
  // Over the shot's range: the OR of the lock states, with the bits that vary marked in bits
  // 16-23; 0 for an empty list.
  int32_t AxisLockSummary(int shot) const;

 private:
  double ValueAt(int32_t attr, int shot, int32_t frame) const;
  void SetKey(int32_t attr, int shot, int32_t frame, double value);
  int32_t DeleteKeys(int32_t attr, int shot, int32_t frame, int32_t flags);
  int32_t KeyIndex(int32_t attr, int shot, int32_t frame) const;
  int32_t LockAt(int shot, int32_t frame) const;
  bool KeyOn(int shot, int32_t attr, int32_t frame) const;

  SceneStore& scene_;
};

}  // namespace molt
