/*
 * Answers the constraint analysis's questions from a Crank's object, lens and tracker records,
 * mapping each query onto the field that holds it: pair role onto the object's stereo eye, fixed
 * position onto tripod, random start scale onto worldSize, and whole-path lock onto rollZeroed.
 * Per-frame queries return 0, false or an empty vector outside the recorded range instead of
 * reading past a vector. Object and tracker indices are not checked, so callers must pass indices
 * in range. Stereo distance mode and flags come only from a lens whose stereo set-up made it a
 * pair; otherwise the defaults are returned.
 */
#include "solver/crank/crank_constraints.h"

#include "solver/crank/crank.h"

namespace molt {
namespace {

// The stereo settings live on the lens of the pair's first camera.
const CrankStereo* StereoOf(const Crank& crank, int32_t object) {
  // stereoPair is set by SetupStereo only for a lens with a left eye and some channel not as-is or
  // a non-zero identical weight, so any other lens gives null here.
  const CrankLens* lens = crank.Obj(object).lens;
  return lens && lens->stereo.stereoPair ? &lens->stereo : nullptr;
}

}  // namespace

int32_t CrankConstraints::Constrain() const { return crank_.constrainActive; }
int32_t CrankConstraints::ObjectCount() const { return crank_.objectCount; }
int32_t CrankConstraints::PairRole(int32_t o) const { return crank_.Obj(o).stereo; }
int32_t CrankConstraints::Partner(int32_t o) const { return crank_.Obj(o).partner; }

// Dominance is read from the object's own lens even when that lens is not a stereo pair; an object
// without a lens gives 0.
int32_t CrankConstraints::StereoDominance(int32_t o) const {
  const CrankLens* lens = crank_.Obj(o).lens;
  return lens ? lens->stereo.dominance : 0;
}

int32_t CrankConstraints::StereoDistanceMode(int32_t o) const {
  const CrankStereo* st = StereoOf(crank_, o);
  // Channel 0 is the distance channel, the one SetupStereo derives iodScale from.
  return st ? st->channelModes[0] : kStereoAsIs;
}

int32_t CrankConstraints::StereoFlagCount(int32_t o) const {
  const CrankStereo* st = StereoOf(crank_, o);
  // The flags exist only when some stereo channel varies, and then there is one per lens frame;
  // otherwise the count is 0.
  return st ? static_cast<int32_t>(st->axisLockBits.size()) : 0;
}

int32_t CrankConstraints::StereoFlags(int32_t o, int32_t f) const {
  const CrankStereo* st = StereoOf(crank_, o);
  return st && f >= 0 && f < static_cast<int32_t>(st->axisLockBits.size()) ? st->axisLockBits[f]
                                                                            : 0;
}

int32_t CrankConstraints::SolvingMode(int32_t o) const { return crank_.Obj(o).mode; }
int32_t CrankConstraints::FixedPosition(int32_t o) const { return crank_.Obj(o).tripod; }
double CrankConstraints::RandomStartScale(int32_t o) const { return crank_.Obj(o).worldSize; }
int32_t CrankConstraints::FrameCount(int32_t o) const { return crank_.Obj(o).nframe; }

bool CrankConstraints::FrameValid(int32_t o, int32_t f) const {
  const CrankObj& obj = crank_.Obj(o);
  // The frame is the object's own frame index, bounded by nframe rather than by the size of
  // camValid.
  return f >= 0 && f < obj.nframe && obj.camValid[f] != 0;
}

int32_t CrankConstraints::PathLock(int32_t o, int32_t f) const {
  const CrankObj& obj = crank_.Obj(o);
  // PathLock and LockedPosition each bound f by their own vector, pathIsLocked and pathLock
  // respectively.
  return f >= 0 && f < static_cast<int32_t>(obj.pathIsLocked.size()) ? obj.pathIsLocked[f] : 0;
}

Vector CrankConstraints::LockedPosition(int32_t o, int32_t f) const {
  const CrankObj& obj = crank_.Obj(o);
  return f >= 0 && f < static_cast<int32_t>(obj.pathLock.size()) ? obj.pathLock[f] : Vector{};
}

int32_t CrankConstraints::WholePathLocked(int32_t o) const { return crank_.Obj(o).rollZeroed; }

int32_t CrankConstraints::TrackerCount(int32_t o) const {
  return static_cast<int32_t>(crank_.Obj(o).trk.size());
}

ConstraintTracker CrankConstraints::Tracker(int32_t o, int32_t i) const {
  const CrankTrk& t = *crank_.Obj(o).trk[i];
  // The link indices are filled only when the tracker has a link record; otherwise they keep
  // ConstraintTracker's own defaults.
  ConstraintTracker c;
  c.lock = t.lockFlags;
  c.target = Vector::FromMatrix(t.lockPosition);
  if (t.link) {
    c.link_object = t.link->object;
    c.link_tracker = t.link->index;
  }
  c.link_distance = t.linkDistance;
  c.far = t.isFar;
  c.active = t.solved;
  return c;
}

bool CrankConstraints::TrackerValidOn(int32_t o, int32_t i, int32_t f) const {
  return crank_.Obj(o).trk[i]->WeightedAt(f);
}

}  // namespace molt
