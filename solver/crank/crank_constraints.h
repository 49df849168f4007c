// The solve's records as the coordinate-system constraint analysis reads them
// (foundation/constrained_points.h): a read-only view over a Crank, built on the stack for one
// analysis, copying nothing.
#pragma once

#include "foundation/constraint_source.h"

namespace molt {

// A forward declaration is enough, because only a reference is held.
class Crank;

// Adapts a Crank to ConstraintSource by forwarding each query to the Crank's records. Object
// indices are object rows, and tracker indices are positions in that object's tracker list.
class CrankConstraints : public ConstraintSource {
 public:
  // Holds a reference only, so the Crank must outlive the view.
  explicit CrankConstraints(const Crank& crank) : crank_(crank) {}

  int32_t Constrain() const override;
  int32_t ObjectCount() const override;
  int32_t PairRole(int32_t object) const override;
  int32_t Partner(int32_t object) const override;
  int32_t StereoDominance(int32_t object) const override;
  int32_t StereoDistanceMode(int32_t object) const override;
  int32_t StereoFlagCount(int32_t object) const override;
  int32_t StereoFlags(int32_t object, int32_t frame) const override;
  int32_t SolvingMode(int32_t object) const override;
  int32_t FixedPosition(int32_t object) const override;
  double RandomStartScale(int32_t object) const override;
  int32_t FrameCount(int32_t object) const override;
  bool FrameValid(int32_t object, int32_t frame) const override;
  int32_t PathLock(int32_t object, int32_t frame) const override;
  Vector LockedPosition(int32_t object, int32_t frame) const override;
  int32_t WholePathLocked(int32_t object) const override;
  int32_t TrackerCount(int32_t object) const override;
  ConstraintTracker Tracker(int32_t object, int32_t index) const override;
  bool TrackerValidOn(int32_t object, int32_t index, int32_t frame) const override;

 private:
  // Read through const accessors only; the view never changes the solve.
  const Crank& crank_;
};

}  // namespace molt
