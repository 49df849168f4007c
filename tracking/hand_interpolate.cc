// Hand interpolation: over a stretch of frames the user marks as hand-animated (the on/off
// track TRACKER_HANDANIM), a tracker is not tracked. Its records there follow a natural cubic
// spline in frame time through the keys inside the stretch and the nearest key or tracked
// position on each side (the anchors).
//
// Knots and written records are in stored coordinates, without the offset channel: keys are
// stored that way, and an anchor taken from a tracked record is read raw as well, so that a
// stretch next to frames with an active offset does not carry the offset into its records
// (readers add it again).
#include "foundation/tab.h"
#include "panels/warn_locked.h"
#include "solver/natural_spline.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// The tracker's keys on frames where it is enabled, in frame order.
struct EnabledKeyList {
  Tab<int32_t> frame;
  Tab<Point> pos;

  // Index of the entry at the frame, or -1.
  int32_t At(int f) const {
    for (int32_t i = 0; i < frame.Count(); ++i)
      if (frame[i] == f) return i;
    return -1;
  }
  // The frame of the first entry after f (the last before f when `before`), or f.
  int32_t Next(int f, bool before) const {
    if (before) {
      for (int32_t i = frame.Count() - 1; i >= 0; --i)
        if (frame[i] < f) return frame[i];
    } else {
      for (int32_t i = 0; i < frame.Count(); ++i)
        if (frame[i] > f) return frame[i];
    }
    return f;
  }
};

struct Anchor {
  bool found = false;
  int32_t frame = 0;
  Point pos;
};

}  // namespace

int TrkAxs::HandInterpolate(int32_t tracker, int frame, int mode) {
  BinKeyTrack hand(*scene_, TRACKER, tracker, TRACKER_HANDANIM);
  if (hand.count() == 0) return 0;
  if (mode == -1) {
    Tab<int32_t> on_frames;
    for (int32_t i = 0; i < hand.count(); ++i)
      if (BinKeyTrack::KeyIsOn(hand.keys()[i]))
        on_frames.Append(BinKeyTrack::KeyFrame(hand.keys()[i]));
    for (int32_t f : on_frames) HandInterpolate(tracker, f, 0);
    return 0;
  }
  const int backward = IsBackward(tracker);
  const int32_t start = ShotStart(tracker), end = ShotEnd(tracker);

  EnabledKeyList keys;
  const int32_t nkeys = KeyCount(tracker);
  for (int32_t i = 0; i < nkeys; ++i) {
    const TrackerKey k = KeyAt(tracker, i);
    if (!IsEnabledAt(tracker, k.frame)) continue;
    keys.frame.Append(k.frame);
    keys.pos.Append(Point{k.u, k.v});
  }

  if (!hand.IsOn(frame, backward)) {
    if (mode == 1) return 0;
    if (frame - 1 >= start && hand.IsOn(frame - 1, backward))
      HandInterpolate(tracker, frame - 1, 0);
    if (frame + 1 <= end && hand.IsOn(frame + 1, backward))
      HandInterpolate(tracker, frame + 1, 0);
    return 0;
  }

  // An anchor search walks from `from` towards `to` and stops at the first frame with an
  // enabled key or a tracked position.
  auto search = [&](int from, int to) {
    Anchor a;
    const int step = to >= from ? 1 : -1;
    for (int f = from; step > 0 ? f <= to : f >= to; f += step) {
      const int32_t k = keys.At(f);
      if (k >= 0) return Anchor{true, f, keys.pos[k]};
      Point p;
      if (HistAt(tracker, f, &p, nullptr, 1) & kHistValid) return Anchor{true, f, p};
    }
    return a;
  };

  const int32_t n = hand.count();
  const int32_t* hk = hand.keys();
  const int32_t exact = hand.Find(frame);
  Anchor left, right;
  int32_t s, e;
  if (!backward) {
    int32_t g = exact >= 0 ? exact : BinKeyTrack::Governing(hk, n, frame, 0);
    while (g > 0 && BinKeyTrack::KeyIsOn(hk[g - 1])) --g;
    s = BinKeyTrack::KeyFrame(hk[g]);
    left = search(s - 1, start);
    int32_t j = exact >= 0 ? exact : BinKeyTrack::Governing(hk, n, frame + 1, 1);
    while (j < n && BinKeyTrack::KeyIsOn(hk[j])) ++j;
    if (j < n) {
      const int32_t o = BinKeyTrack::KeyFrame(hk[j]);
      e = o - 1;
      right = search(o, end);
    } else {
      e = keys.Next(frame, false);
    }
  } else {
    int32_t g = exact >= 0 ? exact : BinKeyTrack::Governing(hk, n, frame, 1);
    while (g + 1 < n && BinKeyTrack::KeyIsOn(hk[g + 1])) ++g;
    e = BinKeyTrack::KeyFrame(hk[g]);
    right = search(e + 1, end);
    int32_t j = exact >= 0 ? exact : BinKeyTrack::Governing(hk, n, frame - 1, 0);
    while (j >= 0 && BinKeyTrack::KeyIsOn(hk[j])) --j;
    if (j >= 0) {
      const int32_t o = BinKeyTrack::KeyFrame(hk[j]);
      s = o + 1;
      left = search(o, start);
    } else {
      s = keys.Next(frame, true);
    }
  }

  Tab<double> kf, kx, ky;
  auto knot = [&](int32_t f, const Point& p) {
    kf.Append(f);
    kx.Append(p.x);
    ky.Append(p.y);
  };
  if (left.found) knot(left.frame, left.pos);
  for (int32_t i = 0; i < keys.frame.Count(); ++i)
    if (keys.frame[i] >= s && keys.frame[i] <= e) knot(keys.frame[i], keys.pos[i]);
  if (right.found) knot(right.frame, right.pos);
  const int32_t nk = kf.Count();
  Tab<double> dx, dy;
  dx.SetCount(nk);
  dy.SetCount(nk);
  if (nk > 0) {
    NaturalSplineSetup(kf.Data(), kx.Data(), nk, dx.Data());
    NaturalSplineSetup(kf.Data(), ky.Data(), nk, dy.Data());
  }

  const int32_t from = mode == 1 ? frame : s;
  const int32_t to = mode == 1 ? frame : e;
  if (from > to) return 0;
  if (IsLocked(tracker)) {
    WarnLocked();
    return 0;
  }
  for (int32_t f = from < 0 ? 0 : from; f <= to; ++f) {
    TrackerHist h{kHistVisited, 0, 0, 0};
    if (IsEnabledAt(tracker, f)) {
      const int32_t k = keys.At(f);
      if (k >= 0) {
        h = TrackerHist{kHistVisited | kHistEnabled | kHistValid | kHistKey,
                        static_cast<float>(keys.pos[k].x), static_cast<float>(keys.pos[k].y), 0};
      } else {
        h.flags = kHistVisited | kHistEnabled | kHistValid;
        if (nk > 0) {
          h.u = static_cast<float>(CubicSplineAt(kf.Data(), kx.Data(), dx.Data(), nk, f));
          h.v = static_cast<float>(CubicSplineAt(kf.Data(), ky.Data(), dy.Data(), nk, f));
        }
      }
    }
    scene_->Set(DT_TRACKERHIST, &h, sizeof(h), TRACKER, tracker, TRACKER_HIST, f);
  }
  return 0;
}

}  // namespace molt
