// Two repairs of one tracker's track: splitting it in two at a frame, and deglitching one bad
// frame (switching off the first or last frame of an enabled stretch, or keying a frame inside
// a stretch at the midpoint of its neighbours). Every changed frame is tracked again, so that
// its record follows the new keys and enable state.
#include <cmath>

#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {

int32_t TrkAxs::SplitTracker(int32_t tracker, int frame) {
  const int backward = IsBackward(tracker);
  const int32_t solved = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED);
  const int32_t zwt = IsZWT(tracker);
  const int32_t clone = CloneTracker(tracker, "split", 1);
  if (clone < 0) return -1;
  const int cut = backward ? frame - 1 : frame;
  Point p;
  if (HistAt(tracker, cut, &p, nullptr, 0) & kHistValid) SetKey(clone, cut, p, 0);

  // The tracker keeps the frames before the cut in its direction, the clone the rest.
  const int32_t start = ShotStart(tracker), end = ShotEnd(tracker);
  auto switch_off = [&](int32_t t, int f) {
    if (IsEnabledAt(t, f)) SetEnableKey(t, f, 0);
    TrackFrame(t, f);
  };
  if (!backward) {
    for (int f = cut; f <= end; ++f) switch_off(tracker, f);
    for (int f = start; f <= cut - 1; ++f) switch_off(clone, f);
  } else {
    for (int f = cut; f >= start; --f) switch_off(tracker, f);
    for (int f = end; f >= cut + 1; --f) switch_off(clone, f);
  }
  if (cut >= 0) SetEnableKey(clone, cut, 1);

  if (solved == 1) {
    // Both halves get their own 3-D positions from their tracks, through the zero-weighted
    // solve, which only zero-weighted trackers run.
    if (!zwt) {
      SetStoreInt(*scene_, 1, TRACKER, tracker, TRACKER_ISZWT);
      SetStoreInt(*scene_, 1, TRACKER, clone, TRACKER_ISZWT);
    }
    RunZWT(tracker);
    RunZWT(clone);
    if (!zwt) {
      SetStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISZWT);
      SetStoreInt(*scene_, 0, TRACKER, clone, TRACKER_ISZWT);
    }
  }
  return clone;
}

int TrkAxs::Deglitch(int32_t tracker, int frame) {
  if (tracker < 0) return 1;
  const int32_t start = ShotStart(tracker), end = ShotEnd(tracker);
  if (frame < start || frame > end) return 1;
  const bool backward = IsBackward(tracker) != 0;
  auto valid = [&](int f, Point* p) { return (HistAt(tracker, f, p, nullptr, 0) & kHistValid) != 0; };
  Point before, after;
  const bool valid_before = frame > start && valid(frame - 1, &before);
  const bool valid_after = frame < end && valid(frame + 1, &after);
  const bool on = IsEnabledAt(tracker, frame);
  const bool first_of_stretch = (frame == start || !valid_before) && on && frame < end &&
                                IsEnabledAt(tracker, frame + 1);
  const bool last_of_stretch = !first_of_stretch && (frame == end || !valid_after) && on &&
                               frame > start && IsEnabledAt(tracker, frame - 1);
  const bool inside = !first_of_stretch && !last_of_stretch && valid_before && valid_after;
  if (!first_of_stretch && !last_of_stretch && !inside) return 0;

  // A locked tracker is changed unlocked and locked again.
  const bool locked = IsLocked(tracker) != 0;
  if (locked) SetStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_DONE);
  if (first_of_stretch || last_of_stretch) {
    // The neighbour that becomes the stretch's new end in the tracking direction needs a key
    // to start from.
    const bool moves_start = first_of_stretch ? !backward : backward;
    const int next = first_of_stretch ? frame + 1 : frame - 1;
    if (moves_start) {
      Point p;
      if (!IsKeyed(tracker, next) && valid(next, &p)) {
        SetKey(tracker, next, p, 0);
        TrackFrame(tracker, next);
      }
      SetEnableKey(tracker, frame, 0);
      SetEnableKey(tracker, next, 1);
    } else {
      SetEnableKey(tracker, frame, 0);
    }
  } else {
    if (!on) SetEnableKey(tracker, frame, 1);
    SetKey(tracker, frame, (before + after) * 0.5, 0);
  }
  TrackFrame(tracker, frame);
  if (locked) SetStoreInt(*scene_, 1, TRACKER, tracker, TRACKER_DONE);
  return 1;
}

int TrkAxs::VelocityAt(int32_t tracker, int frame, int component, double* velocity) const {
  if (frame <= ShotStart(tracker) || frame > ShotEnd(tracker)) return 0;
  Point a, b;
  if (!(HistAt(tracker, frame - 1, &a, nullptr, 0) & kHistValid)) return 0;
  if (!(HistAt(tracker, frame, &b, nullptr, 0) & kHistValid)) return 0;
  *velocity = component == 0 ? b.x - a.x : b.y - a.y;
  return 1;
}

int TrkAxs::DeglitchByVelocity(int32_t tracker, int frame, int component) {
  double vp = 0, vc = 0, vn = 0;
  if (!VelocityAt(tracker, frame, component, &vc)) return 1;
  const bool has_prior = VelocityAt(tracker, frame - 1, component, &vp) != 0;
  const bool has_next = VelocityAt(tracker, frame + 1, component, &vn) != 0;
  if (has_next && !has_prior) return Deglitch(tracker, frame - 1);
  if (has_prior && !has_next) return Deglitch(tracker, frame);
  if (!has_prior && !has_next) return Deglitch(tracker, frame);  // a stretch of two frames
  // The frame whose velocity jump is the larger one is the glitch.
  const double l = vc >= 0 ? vc - vp : vp - vc;
  const double m = vc >= 0 ? vc - vn : vn - vc;
  return Deglitch(tracker, l > m ? frame - 1 : frame);
}

}  // namespace molt
