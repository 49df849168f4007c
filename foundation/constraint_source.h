// ConstraintSource: what the coordinate-system constraint analysis (constrained_points.h)
// reads of a solve. The solver object lives far above the foundation, so it hands the
// analysis this read-only view of its per-object and per-tracker records instead; the solver
// implements it over its own records (solver/crank/crank_constraints.h) without copying them.
//
// Objects are the solve's cameras and moving objects by index; trackers are numbered per
// object, in the object's own tracker order. Frames are the object's solver frames.
#pragma once

#include <cstdint>

#include "foundation/vector.h"

namespace molt {

// The constraint-relevant state of one tracker.
struct ConstraintTracker {
  int32_t lock = 0;          // bits 1, 2, 4: x, y, z locked; 8: locked to zero
  Vector target;             // the position the locked axes hold
  int32_t link_object = -1;  // object of the tracker it is linked to; -1 none
  int32_t link_tracker = -1; // that tracker's index within its object; -1 none
  double link_distance = 0;  // distance to a linked tracker of the same object; 0 none
  int32_t far = 0;           // a direction rather than a point: ignores translation
  int32_t active = 0;        // has a 3-D position in the solve's current solution
};

class ConstraintSource {
 public:
  // Solving modes the analysis tells apart.
  static constexpr int32_t kSolvedIndirectly = 6;

  virtual ~ConstraintSource() = default;

  // Non-zero: the coordinate-system constraints are applied.
  virtual int32_t Constrain() const = 0;
  virtual int32_t ObjectCount() const = 0;

  // ---- Per object
  // 1, 2: first or second camera of a stereo pair; 0 none.
  virtual int32_t PairRole(int32_t object) const = 0;
  virtual int32_t Partner(int32_t object) const = 0;
  // Which camera of the pair leads, read from the first camera: 0, 2 the first; 1, 3 the
  // second.
  virtual int32_t StereoDominance(int32_t object) const = 0;
  // How the pair's distance is solved (0 as is, 1 known, 2 fixed, 3 varying), and the pair's
  // per-frame flags (bit 0: the distance is known on that frame); read from the first camera.
  virtual int32_t StereoDistanceMode(int32_t object) const = 0;
  virtual int32_t StereoFlagCount(int32_t object) const = 0;
  virtual int32_t StereoFlags(int32_t object, int32_t frame) const = 0;
  virtual int32_t SolvingMode(int32_t object) const = 0;
  // The position is fixed (a tripod solve): a fully locked translation and the size known.
  virtual int32_t FixedPosition(int32_t object) const = 0;
  // Half width of the random start coordinates (the object's world size).
  virtual double RandomStartScale(int32_t object) const = 0;
  virtual int32_t FrameCount(int32_t object) const = 0;
  virtual bool FrameValid(int32_t object, int32_t frame) const = 0;
  // Lock bits of the path at a frame (1, 2, 4 position axes; 8, 16, 32 rotations) and the
  // position the locked axes hold.
  virtual int32_t PathLock(int32_t object, int32_t frame) const = 0;
  virtual Vector LockedPosition(int32_t object, int32_t frame) const = 0;
  // The third rotation is held on every frame (the zero-roll lock).
  virtual int32_t WholePathLocked(int32_t object) const = 0;

  // ---- Per tracker of an object
  virtual int32_t TrackerCount(int32_t object) const = 0;
  virtual ConstraintTracker Tracker(int32_t object, int32_t index) const = 0;
  // The tracker observes the object's solver frame (a non-zero weight there).
  virtual bool TrackerValidOn(int32_t object, int32_t index, int32_t frame) const = 0;

  bool HasObject(int32_t object) const { return object >= 0 && object < ObjectCount(); }

  // Whether the object leads its stereo pair, so that the pair is handled from it: 1 yes, -1
  // the other camera leads (the first camera's dominance tells which), 0 not in a pair.
  int StereoCoupling(int32_t object) const {
    if (!HasObject(object)) return 0;
    const int32_t role = PairRole(object);
    if (role == 1) {
      const int32_t mode = StereoDominance(object);
      return mode == 0 || mode == 2 ? 1 : -1;
    }
    if (role == 2) {
      const int32_t first = Partner(object);
      if (!HasObject(first)) return -1;
      const int32_t mode = StereoDominance(first);
      return mode == 1 || mode == 3 ? 1 : -1;
    }
    return 0;
  }
};

}  // namespace molt
