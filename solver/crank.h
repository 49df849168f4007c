// Crank: the state of one solve, as far as the constraint analysis of the foundation
// (foundation/constrained_points.h) reads it. The solve orchestration fills it in; the fields
// here are the ones that analysis combines, and stay plain data so that it can read them
// without linking the solver.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/matrix.h"

namespace molt {

// The solver's record of one tracker.
struct SolverTrackerRecord {
  uint8_t lock = 0;      // bits 1, 2, 4: x, y, z locked; 8: locked to zero
  Matrix target;         // 3x1 target position of the locked axes
  int32_t link_tracker = -1;  // tracker it is linked to, in the list of link_object; -1 none
  int32_t link_object = -1;   // object of the linked tracker; -1 none
  double link_distance = 0;
  uint8_t far = 0;       // a direction rather than a point: ignores translation
  uint8_t active = 0;    // active in the solve's current solution
  std::vector<float> weight;  // per frame; non-zero where the tracker is valid

  bool ValidOn(int frame) const {
    return frame >= 0 && frame < static_cast<int>(weight.size()) && weight[frame] != 0;
  }
};

// The settings the solve takes from an object's shot.
struct CrankShotSettings {
  int32_t stereo_mode = 0;  // which camera of a stereo pair leads: 0, 2 the first; 1, 3 the second
  int32_t stereo_distance_mode = 0;      // how the stereo pair's distance is solved
  std::vector<uint16_t> stereo_flags;    // per frame; bit 0: distance known on that frame
};

// The per-object solve state of a camera or moving object.
struct CrankObj {
  int32_t pair_role = 0;  // 1, 2: first or second camera of a stereo pair
  int32_t partner = -1;   // the other camera of the pair
  int32_t solving_mode = 0;  // 4 seed points, 6 solved indirectly
  int32_t fixed_position = 0;
  double random_start_scale = 1;
  std::vector<SolverTrackerRecord> trackers;
  int32_t frame_count = 0;
  std::vector<uint8_t> frame_valid;     // per frame
  std::vector<uint8_t> path_lock;       // per frame: bits 1, 2, 4 position; 8, 16, 32 rotation
  std::vector<Matrix> locked_position;  // per frame, 3x1
  int32_t whole_path_locked = 0;
  CrankShotSettings shot;

  bool FrameValid(int frame) const {
    return frame >= 0 && frame < static_cast<int>(frame_valid.size()) && frame_valid[frame];
  }
};

struct Crank {
  static constexpr int32_t kSeedPoints = 4;
  static constexpr int32_t kSolvedIndirectly = 6;

  int32_t constrain = 0;  // non-zero: coordinate-system constraints are applied
  std::vector<CrankObj> objects;

  bool HasObject(int i) const { return i >= 0 && i < static_cast<int>(objects.size()); }

  // Whether the object leads its stereo pair, so that the pair is handled from it: 1 yes, -1
  // the other camera leads (the first camera's shot settings tell which), 0 not in a pair.
  int StereoCoupling(int i) const {
    if (!HasObject(i)) return 0;
    const CrankObj& obj = objects[i];
    if (obj.pair_role == 1) {
      int mode = obj.shot.stereo_mode;
      return mode == 0 || mode == 2 ? 1 : -1;
    }
    if (obj.pair_role == 2) {
      if (!HasObject(obj.partner)) return -1;
      int mode = objects[obj.partner].shot.stereo_mode;
      return mode == 1 || mode == 3 ? 1 : -1;
    }
    return 0;
  }
};

}  // namespace molt
