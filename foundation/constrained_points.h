// ConstrainedPoints: do the coordinate-system constraints of one camera or moving object
// (tracker position locks, tracker-to-tracker links, link distances, locks on the camera path,
// a known stereo distance) pin down its position, orientation and size, and if not, which of
// them stay open? The constrained trackers become a point set: what the locks know is placed,
// the rest gets random coordinates, and the rank of the rigid motions that leave every locked
// coordinate in place tells how many of the six degrees of freedom remain.
//
// Callers build the set, run Analyze once and drop the set; the coordinates serve only the
// analysis.
#pragma once

#include <cstdint>

#include "foundation/constraint_source.h"
#include "foundation/tab.h"
#include "foundation/vector.h"

namespace molt {

// One constrained tracker, or one locked camera-path position (no tracker).
struct ConstrainedPoint {
  Vector position;
  int32_t tracker_object = -1;  // the tracker's object and index; -1, -1 for a path position
  int32_t tracker_index = -1;
  int32_t locked = 0;  // axes known: 1 x, 2 y, 4 z
  int32_t far = 0;     // a direction: translation does not apply
  int32_t cycle = 0;   // axes of a link chain that returns to this point
  int32_t link = -1;   // the same-object link constraint that starts here; -1 none

  bool IsTracker() const { return tracker_index >= 0; }
};

// One constraint between points. `other` tells the kind apart: kFixed (coordinates known),
// kOtherObject (linked to another object's tracker, so fully known), or a point index (a link
// within the object, or with kind kDistance a link distance).
struct PointConstraint {
  static constexpr int32_t kDistance = -2;     // kind
  static constexpr int32_t kOtherObject = -1;  // other
  static constexpr int32_t kFixed = -3;        // other

  int32_t kind = 0;  // lock bits (1, 2, 4 axes; 8 locked to zero), or kDistance
  int32_t point = 0;
  Vector value;
  int32_t other = 0;
  double distance = 0;
};

class ConstrainedPoints {
 public:
  // Analyze result bits, each set when that part stays open.
  static constexpr int kSizeOpen = 1;
  static constexpr int kOrientationOpen = 2;
  static constexpr int kPositionOpen = 4;
  // Analyze out-flags: some but not all axes constrained.
  static constexpr int kSomeTranslation = 4;
  static constexpr int kSomeRotation = 2;

  // Collects the constraints of `object` in the solve. frame_a selects the trackers that
  // count: -1 every constrained tracker, -2 those active in the current solution, a frame
  // number those valid on it. frame_b (frame_a when negative) is a frame that a tracker must
  // also be valid on, unless it is active or frame_b equals frame_a.
  ConstrainedPoints(const ConstraintSource& crank, int object, int frame_a, int frame_b);

  // The collection step for one object; trackers linked to `excluded` (the other camera of a
  // stereo pair, -1 none) do not count as known through that link.
  void AddObject(int object, int frame_a, int frame_b, int excluded);

  // Returns the open bits (0: fully constrained). out_flags, when given, receives the
  // partial-constraint flags.
  int Analyze(int* out_flags = nullptr);

  const Tab<ConstrainedPoint>& Points() const { return points_; }
  const Tab<PointConstraint>& Constraints() const { return constraints_; }
  int StereoDistanceCount() const { return stereo_distances_; }
  int DistanceCount() const { return distances_; }

 private:
  int PointIndex(int object, int index, int32_t far);
  void AddConstraint(const PointConstraint& c);
  bool Selected(int object, int index, const ConstraintTracker& t, int frame_a,
                int frame_b) const;
  void CountStereoDistances(int object, int partner, int frame_a, int frame_b);
  void AddPathLocks(int object, int frame_a, int frame_b);
  void ResolveLinkChains();
  void ApplyDistances();
  void CentreLockedCoordinates();
  int FreeMotions() const;

  const ConstraintSource& crank_;
  int32_t fixed_position_ = 0;
  double random_scale_ = 1;
  Tab<ConstrainedPoint> points_;
  Tab<PointConstraint> constraints_;
  int32_t stereo_distances_ = 0;
  int32_t distances_ = 0;
  int32_t rotation_locks_[3] = {0, 0, 0};  // path frames with rotation-lock bits 8, 16, 32
};

}  // namespace molt
