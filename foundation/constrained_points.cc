/*
 * Decides which parts of one object's coordinate system (size, orientation, position) its
 * constraints leave open. The constructor and AddObject read a ConstraintSource and turn the
 * selected trackers into points and constraints; AddPathLocks adds locked path positions and
 * counts rotation locks; CountStereoDistances counts a stereo pair's known distances. Analyze then
 * places the points: random starts for trackers, known values from locks, coordinates copied along
 * link chains, a sixth coordinate from a link distance. It centres the locked coordinates and
 * takes the rank of the rigid-motion rows of every locked coordinate. All analyses draw their
 * random starts from one shared generator under a mutex.
 */
#include "foundation/constrained_points.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "foundation/check.h"
#include "foundation/matrix.h"
#include "foundation/random.h"

namespace molt {
namespace {

// Successive analyses continue one sequence, started with the default seed.
std::mutex random_mu;
// Constructed on first use; callers hold random_mu while drawing from it.
CombinedRandom& StartRandom() {
  static CombinedRandom random(0);
  return random;
}

// Axis 0 is x, 1 is y, any other value is z.
double& Coord(Vector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
double Coord(const Vector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

ConstrainedPoints::ConstrainedPoints(const ConstraintSource& crank, int object, int frame_a,
                                     int frame_b)
    : crank_(crank) {
  // A negative frame_b becomes frame_a, so Selected's second test passes for every tracker that
  // passes the first.
  if (frame_b < 0) frame_b = frame_a;
  if (!MOLT_CHECK(crank.HasObject(object))) return;
  fixed_position_ = crank.FixedPosition(object);
  random_scale_ = crank.RandomStartScale(object);
  // Objects outside a pair (0) and pairs led by the other camera (-1) are analysed alone, with
  // nothing excluded.
  if (crank.StereoCoupling(object) != 1) {
    AddObject(object, frame_a, frame_b, -1);
    return;
  }
  // A stereo pair is analysed as one rig, from its first camera.
  int first = crank.PairRole(object) == 2 ? crank.Partner(object) : object;
  if (!MOLT_CHECK(crank.HasObject(first))) return;
  int second = crank.Partner(first);
  if (!MOLT_CHECK(crank.HasObject(second))) return;
  // Each camera excludes its partner, so links between the two cameras do not count as known
  // through that link.
  AddObject(first, frame_a, frame_b, second);
  AddObject(second, frame_a, frame_b, first);
  CountStereoDistances(first, second, frame_a, frame_b);
}

// Example: frame_a 10, frame_b 12, an inactive tracker valid on 10 but not on 12 is rejected; the
// same tracker when active passes on frame_a alone.
bool ConstrainedPoints::Selected(int object, int index, const ConstraintTracker& t, int frame_a,
                                 int frame_b) const {
  bool first = frame_a == -1 ? true
                             : (frame_a == -2 ? t.active != 0
                                              : crank_.TrackerValidOn(object, index, frame_a));
  return first &&
         (frame_b == frame_a || t.active != 0 || crank_.TrackerValidOn(object, index, frame_b));
}

// A linear search keeps one point per (object, index); a repeat call returns the existing point
// and ignores its far argument.
int ConstrainedPoints::PointIndex(int object, int index, int32_t far) {
  for (int i = 0; i < points_.Count(); ++i) {
    if (points_[i].tracker_object == object && points_[i].tracker_index == index) return i;
  }
  ConstrainedPoint p;
  p.tracker_object = object;
  p.tracker_index = index;
  p.far = far;
  points_.Append(p, 16);
  return points_.Count() - 1;
}

void ConstrainedPoints::AddConstraint(const PointConstraint& c) { constraints_.Append(c, 12); }

void ConstrainedPoints::AddObject(int object, int frame_a, int frame_b, int excluded) {
  if (frame_b < 0) frame_b = frame_a;
  if (!MOLT_CHECK(crank_.HasObject(object))) return;
  // Locks take effect when the solve applies constraints or this object is solved indirectly; link
  // distances below also need Constrain() itself.
  bool applied = crank_.Constrain() != 0 ||
                 crank_.SolvingMode(object) == ConstraintSource::kSolvedIndirectly;
  int tracker_count = crank_.TrackerCount(object);
  for (int i = 0; i < tracker_count; ++i) {
    const ConstraintTracker t = crank_.Tracker(object, i);
    if (!Selected(object, i, t, frame_a, frame_b)) continue;
    int axes = t.lock & 7;
    int same = -1;  // the linked tracker, when in this object
    // A same-object link counts only when its index is in range and the linked tracker passes the
    // same selection.
    if (t.link_object == object && t.link_tracker >= 0 && t.link_tracker < tracker_count) {
      const ConstraintTracker linked = crank_.Tracker(object, t.link_tracker);
      if (Selected(object, t.link_tracker, linked, frame_a, frame_b)) same = t.link_tracker;
    }
    // A lock with no link fixes the locked axes at the tracker's target.
    if (axes != 0 && t.link_tracker < 0 && applied) {
      PointConstraint c;
      c.kind = t.lock;
      c.point = PointIndex(object, i, t.far);
      c.value = t.target;
      c.other = PointConstraint::kFixed;
      AddConstraint(c);
    }
    // A link distance is added only within the object, when positive and when not all three axes
    // are locked.
    if (same >= 0 && t.link_distance > 0 && axes != 7 && crank_.Constrain() != 0) {
      PointConstraint c;
      c.kind = PointConstraint::kDistance;
      c.point = PointIndex(object, i, t.far);
      c.other = PointIndex(object, same, crank_.Tracker(object, same).far);
      c.distance = t.link_distance;
      AddConstraint(c);
    }
    if (!applied || axes == 0) continue;
    // A same-object link becomes a link constraint whose kind carries the lock bits that
    // ResolveLinkChains copies along.
    if (same >= 0) {
      PointConstraint c;
      c.kind = t.lock;
      c.point = PointIndex(object, i, t.far);
      c.other = PointIndex(object, same, crank_.Tracker(object, same).far);
      AddConstraint(c);
    } else if (t.link_tracker >= 0 && t.link_object != object && t.link_object != excluded &&
               crank_.HasObject(t.link_object)) {
      // A link to another object's tracker makes all three axes known (kind 7), but only when that
      // tracker exists and, unless every tracker counts, is active.
      if (t.link_tracker >= crank_.TrackerCount(t.link_object)) continue;
      if (frame_a == -1 || crank_.Tracker(t.link_object, t.link_tracker).active) {
        PointConstraint c;
        c.kind = 7;
        c.point = PointIndex(object, i, t.far);
        c.other = PointConstraint::kOtherObject;
        AddConstraint(c);
      }
    }
  }
  AddPathLocks(object, frame_a, frame_b);
}

void ConstrainedPoints::AddPathLocks(int object, int frame_a, int frame_b) {
  // For a stereo pair the second camera's counts are the ones that remain.
  rotation_locks_[0] = rotation_locks_[1] = rotation_locks_[2] = 0;
  // Without applied constraints no path points are added and the rotation counts stay 0.
  if (crank_.Constrain() == 0) return;
  const int frames = crank_.FrameCount(object);
  const bool whole = crank_.WholePathLocked(object) != 0;
  for (int f = 0; f < frames; ++f) {
    // With frame_a -1 every frame counts; otherwise valid frames plus frame_a and frame_b.
    if (!(frame_a == -1 || crank_.FrameValid(object, f) || f == frame_a || f == frame_b)) continue;
    int lock = crank_.PathLock(object, f);
    // A path point keeps tracker_index -1, so Analyze leaves its locked position in place.
    if (lock & 7) {
      ConstrainedPoint p;
      p.position = crank_.LockedPosition(object, f);
      p.locked = lock & 7;
      points_.Append(p, 128);
    }
    if (lock & 8) ++rotation_locks_[0];
    if (lock & 16) ++rotation_locks_[1];
    if (lock & 32) ++rotation_locks_[2];
    // The zero-roll lock adds one third-rotation lock for each frame that counts.
    if (whole) ++rotation_locks_[2];
  }
}

void ConstrainedPoints::CountStereoDistances(int object, int partner, int frame_a,
                                             int frame_b) {
  const int frames = crank_.FrameCount(object);
  const int flag_count = crank_.StereoFlagCount(object);
  auto both_valid = [&](int f) {
    return crank_.FrameValid(object, f) && crank_.FrameValid(partner, f);
  };
  auto flagged = [&](int f) {
    return f >= 0 && f < flag_count && (crank_.StereoFlags(object, f) & 1) != 0;
  };
  int mode = crank_.StereoDistanceMode(object);
  stereo_distances_ = 0;
  // Modes 0 and 2 give no distance. Mode 1 gives one when any frame has both cameras valid, or
  // when every tracker counts. Other modes count flagged frames on which both cameras are valid,
  // or with frame_a -1 give one when any frame is flagged.
  if (mode == 0 || mode == 2) return;
  if (mode == 1) {
    bool any = frame_a == -1;
    for (int f = 0; f < frames && !any; ++f) any = both_valid(f);
    stereo_distances_ = any ? 1 : 0;
  } else if (frame_a == -2) {
    for (int f = 0; f < frames; ++f) stereo_distances_ += both_valid(f) && flagged(f);
  } else if (frame_a >= 0) {
    stereo_distances_ = (both_valid(frame_a) && flagged(frame_a)) +
                        (both_valid(frame_b) && flagged(frame_b));
  } else {
    for (int f = 0; f < flag_count; ++f) {
      if (flagged(f)) {
        stereo_distances_ = 1;
        break;
      }
    }
  }
}

// Every same-object link copies the linked point's coordinates on its axes, following the
// chain down to its last point; a chain that comes back to its start marks the axes involved
// as cycle axes, which stop later walks through that point.
void ConstrainedPoints::ResolveLinkChains() {
  // A walk visits each link at most once unless it runs into a loop that does not pass its
  // start; this bound ends such a walk instead of letting it spin.
  const int max_steps = constraints_.Count();
  for (int ci = 0; ci < constraints_.Count(); ++ci) {
    const PointConstraint& c = constraints_[ci];
    // Distances and constraints against kFixed or kOtherObject (negative other) start no chain.
    if (c.kind == PointConstraint::kDistance || c.other < 0) continue;
    ConstrainedPoint& p = points_[c.point];
    int axes = c.kind & 7;
    p.locked |= axes;
    const PointConstraint* step = &c;
    // The start point's locked axes take the next point's coordinates, step by step to the chain's
    // end.
    for (int n = 0; axes != 0 && n <= max_steps; ++n) {
      if (step->other == c.point) {
        p.cycle = axes;
        break;
      }
      const ConstrainedPoint& q = points_[step->other];
      for (int axis = 0; axis < 3; ++axis) {
        if (axes & (1 << axis)) Coord(p.position, axis) = Coord(q.position, axis);
      }
      if (q.link < 0) break;
      step = &constraints_[q.link];
      // Axes narrow at each step. Example: a first link of kind 3 (x, y) followed by one of kind 6
      // (y, z) carries only y further; the next point's cycle axes are dropped too.
      axes &= ~q.cycle & step->kind & 7;
    }
  }
}

// A link distance between two points that know five of their six coordinates gives the
// sixth.
void ConstrainedPoints::ApplyDistances() {
  for (const PointConstraint& c : constraints_) {
    if (c.kind != PointConstraint::kDistance) continue;
    ConstrainedPoint& p = points_[c.point];
    ConstrainedPoint& q = points_[c.other];
    // Five known coordinates means one point fully locked and the other locked on two axes.
    if (std::popcount(static_cast<unsigned>(p.locked & 7)) +
            std::popcount(static_cast<unsigned>(q.locked & 7)) != 5) {
      continue;
    }
    ConstrainedPoint& partial = (p.locked & 7) == 7 ? q : p;
    const ConstrainedPoint& full = (p.locked & 7) == 7 ? p : q;
    for (int axis = 0; axis < 3; ++axis) {
      if (!(partial.locked & (1 << axis))) {
        Coord(partial.position, axis) = Coord(full.position, axis) + c.distance;
      }
    }
    partial.locked = 7;
  }
}

// Far points are directions and take no part. Example: locked x values 2 and 4 become -1 and 1.
void ConstrainedPoints::CentreLockedCoordinates() {
  for (int axis = 0; axis < 3; ++axis) {
    double sum = 0;
    int count = 0;
    for (const ConstrainedPoint& p : points_) {
      if (!p.far && (p.locked & (1 << axis))) {
        sum += Coord(p.position, axis);
        ++count;
      }
    }
    if (count == 0) continue;
    double mean = sum / count;
    for (ConstrainedPoint& p : points_) {
      if (!p.far && (p.locked & (1 << axis))) Coord(p.position, axis) -= mean;
    }
  }
}

// The rigid motions (three small rotations, three translations) that move no locked
// coordinate: 6 minus the rank of the locked coordinates' motion rows.
int ConstrainedPoints::FreeMotions() const {
  int n = points_.Count();
  int rows = 3 * n + (fixed_position_ ? 3 : 0);
  // Each row removes at most one motion, so few rows need no rank. Example: one point gives 3 rows
  // and 3 free motions, whatever its locks.
  if (rows <= 5) return 6 - rows;
  Matrix a(rows, 6);
  for (int k = 0; k < n; ++k) {
    const ConstrainedPoint& p = points_[k];
    double x = p.position.x, y = p.position.y, z = p.position.z;
    // A small rotation w moves point p by w x p; row axis holds that component's coefficients of w
    // (x: w_y z - w_z y).
    const double rotation[3][3] = {{0, z, -y}, {-z, 0, x}, {y, -x, 0}};
    for (int axis = 0; axis < 3; ++axis) {
      // Unlocked axes give zero rows, which do not raise the rank.
      double w = (p.locked & (1 << axis)) ? 1.0 : 0.0;
      int row = 3 * k + axis;
      for (int j = 0; j < 3; ++j) a(row, j) = rotation[axis][j] * w;
      // Far points leave the translation columns at zero.
      if (!p.far) a(row, 3 + axis) = w;
    }
  }
  if (fixed_position_) {
    // A fixed position locks the three translations outright.
    for (int axis = 0; axis < 3; ++axis) a(3 * n + axis, 3 + axis) = 1;
  }
  return 6 - a.Rank(-1e-6);
}

int ConstrainedPoints::Analyze(int* out_flags) {
  if (out_flags) *out_flags = 0;
  {
    std::lock_guard<std::mutex> lock(random_mu);
    CombinedRandom& random = StartRandom();
    // Drawing under the mutex keeps concurrent analyses on one sequence without interleaving
    // inside one call.
    for (ConstrainedPoint& p : points_) {
      if (!p.IsTracker()) continue;  // path positions keep what the path knows
      for (int axis = 0; axis < 3; ++axis) {
        Coord(p.position, axis) = (2.0 * random.Next() / 2147483648.0 - 1.0) * random_scale_;
      }
      // Tracker points rebuild their locks and links from the constraints below; path points keep
      // the locks set when they were added.
      p.locked = 0;
      p.cycle = 0;
      p.link = -1;
    }
  }

  distances_ = 0;
  for (int ci = 0; ci < constraints_.Count(); ++ci) {
    const PointConstraint& c = constraints_[ci];
    if (c.kind == PointConstraint::kDistance) {
      ++distances_;
      continue;
    }
    ConstrainedPoint& p = points_[c.point];
    // Lock bit 8 places the locked axes at zero instead of at the target.
    if (c.other == PointConstraint::kFixed) {
      p.locked |= c.kind & 7;
      for (int axis = 0; axis < 3; ++axis) {
        if (c.kind & (1 << axis)) {
          Coord(p.position, axis) = (c.kind & 8) ? 0.0 : Coord(c.value, axis);
        }
      }
    } else if (c.other == PointConstraint::kOtherObject) {
      p.locked |= c.kind & 7;
    } else {
      // A point-index link records its constraint on its start point for the chain walk.
      p.link = ci;
    }
  }
  // Chains need the link fields and the fixed values, distances need the locks the chains add, and
  // centring and the rank need the final coordinates.
  ResolveLinkChains();
  ApplyDistances();
  CentreLockedCoordinates();
  int free = FreeMotions();

  int any_axes = 0, fully_locked = 0;
  bool spread = false;
  bool seen[3] = {false, false, false};
  double first[3] = {0, 0, 0};
  // Over non-far points: the union of locked axes, the fully locked count, and whether any axis
  // holds two different locked values.
  for (const ConstrainedPoint& p : points_) {
    if (p.far) continue;
    any_axes |= p.locked & 7;
    if ((p.locked & 7) == 7) ++fully_locked;
    for (int axis = 0; axis < 3; ++axis) {
      if (!(p.locked & (1 << axis))) continue;
      double v = Coord(p.position, axis);
      if (!seen[axis]) {
        seen[axis] = true;
        first[axis] = v;
      } else if (v != first[axis]) {
        spread = true;
      }
    }
  }

  // Each rotation count is capped at 2 and the sum at 3 and at the free motions. Example: counts
  // 5, 0, 1 with 4 free motions give rot 3 and open 1.
  int rot = std::min(rotation_locks_[0], 2) + std::min(rotation_locks_[1], 2) +
            std::min(rotation_locks_[2], 2);
  rot = std::min({rot, 3, free});
  int open = free - rot;

  int flags = 0;
  int result = kSizeOpen | kOrientationOpen;
  // Position stays open unless some point locks each axis; some but not all axes sets
  // kSomeTranslation.
  if (any_axes != 7) {
    result |= kPositionOpen;
    if (any_axes != 0) flags |= kSomeTranslation;
  }
  // No remaining motion closes the orientation; one or two set kSomeRotation.
  if (open == 0) {
    result &= ~kOrientationOpen;
  } else if (open < 3) {
    flags |= kSomeRotation;
  }
  // Size is known from two fully locked points, two different locked values on an axis once
  // the orientation is pinned, a link distance, a fixed position or a stereo distance.
  bool size_open = fully_locked < 2 && (!spread || open != 0) && distances_ == 0 &&
                   fixed_position_ == 0 && stereo_distances_ == 0;
  if (!size_open) result &= ~kSizeOpen;
  if (out_flags) *out_flags = flags;
  return result;
}

}  // namespace molt
