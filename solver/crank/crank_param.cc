// The lens parameter tracks of a solve.
//
// Modes the solver gives no meaning of their own ("none", and any value outside the table)
// hold the channel's value, as a track that is never an unknown, so that every track has a
// value on every frame. Driven tracks follow the natural cubic spline through their keys; the
// value that drives the spline is the driver track's, which is the frame's shot frame number
// (the knots' abscissae are key frames): a driven track is the smooth curve through its keys
// over time and is not an unknown itself.
#include "solver/crank/crank_param.h"

#include <algorithm>

#include "foundation/check.h"
#include "foundation/matrix.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_store.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_lens.h"
#include "solver/crank/phase_view.h"
#include "solver/cubic_spline.h"

namespace molt {
namespace {

// A frame whose blend toward the next key passes this fraction activates that key first.
constexpr float kRightKeyFraction = 0.55f;
constexpr float kLeftKeyFraction = 0.45f;
constexpr float kNearerKeyFraction = 0.5f;
// Marked frames after which an interval's other key joins the solve whatever their positions.
constexpr int32_t kMarksForBothKeys = 4;

int32_t ChannelAttribute(int32_t param) {
  return param == kParamAnamorphicDistance ? kObjAnaDistAttr : kObjLensParamAttr0 + param;
}

// The frames of the channel's keys, kept only while they increase strictly: a damaged list's
// out-of-order keys would give intervals of no width.
std::vector<int32_t> OrderedKeyFrames(const PhaseView& phase, int32_t kind, int32_t row,
                                      int32_t attribute, int32_t n) {
  std::vector<int32_t> frames;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t f = phase.ChannelKeyFrame(kind, row, attribute, k);
    if (frames.empty() || f > frames.back()) frames.push_back(f);
  }
  return frames;
}

}  // namespace

CrankParam::CrankParam(const PhaseView& phase, CrankLens* owner, int32_t which,
                       int32_t track_mode)
    : crank(owner->crank), lens(owner), camera(owner->camera), shot(owner->shot),
      mode(track_mode), param(which), nframe(owner->nframe) {
  if (!MOLT_CHECK(param >= kParamAnamorphicDistance)) {
    mode = ALPMODE_NONE;
    keyCount = 1;
    keys.resize(1);
    return;
  }
  const int32_t attribute = ChannelAttribute(param);
  const int32_t zero = 0;
  double b = 0;
  phase.ReadChannelAtFrames(&b, &zero, 1, 0, OBJECT, camera, attribute, 0.0);
  const int32_t n = phase.ChannelKeyCount(OBJECT, camera, attribute);
  keyCount = n;

  if (mode == ALPMODE_BYFRAME) {
    keyCount = 0;
    std::vector<double> values(nframe);
    phase.ReadChannelAtFrames(values.data(), lens->frames.data(), nframe, 0, OBJECT, camera,
                              attribute, b);
    table.resize(nframe);
    for (int32_t i = 0; i < nframe; ++i) table[i].value = table[i].saved = values[i];
    return;
  }
  if (mode == ALPMODE_DRIVEN) {
    BuildKnots(phase, OBJECT, camera, attribute, n, b);
    return;
  }
  if ((mode == ALPMODE_MANUAL || mode == ALPMODE_ATKEYS) && n > 0) {
    BuildKeys(phase, OBJECT, camera, attribute, n, b);
  } else {
    // Calculate, a channel without keys, and the modes without a meaning of their own: one
    // constant, the channel's value.
    if (mode != ALPMODE_CALCULATE && mode != ALPMODE_MANUAL && mode != ALPMODE_ATKEYS &&
        mode != ALPMODE_NONE && crank) {
      crank->Printf("*** Lens parameter %d has solve mode %d, which the solver does not know; "
                    "its value is held.", param, mode);
    }
    if (mode != ALPMODE_CALCULATE && mode != ALPMODE_ATKEYS) mode = ALPMODE_MANUAL;
    keyCount = 1;
    keys.resize(1);
    keys[0].value = keys[0].saved = b;
  }
  if (mode == ALPMODE_ATKEYS && keyCount == 1) mode = ALPMODE_CALCULATE;
  if ((mode == ALPMODE_MANUAL || mode == ALPMODE_ATKEYS) && keyCount >= 2) BuildFrameMap();
}

CrankParam* CrankParam::NewDriver(CrankLens* owner) {
  auto* d = new CrankParam();
  d->crank = owner->crank;
  d->lens = owner;
  d->camera = owner->camera;
  d->shot = owner->shot;
  d->mode = ALPMODE_MANUAL;
  d->param = kParamDriver;
  d->nframe = owner->nframe;
  d->table.resize(d->nframe);
  for (int32_t i = 0; i < d->nframe; ++i) {
    d->table[i].value = d->table[i].saved = static_cast<double>(owner->frames[i]);
  }
  return d;
}

void CrankParam::BuildKeys(const PhaseView& phase, int32_t kind, int32_t row,
                           int32_t attribute, int32_t n, double first_value) {
  const std::vector<int32_t> key_frames = OrderedKeyFrames(phase, kind, row, attribute, n);
  std::vector<double> values(key_frames.size(), first_value);
  phase.ReadChannelAtFrames(values.data(), key_frames.data(),
                            static_cast<int32_t>(key_frames.size()), 0, kind, row, attribute,
                            first_value);
  keys.resize(key_frames.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    keys[k].frame = key_frames[k];
    keys[k].value = keys[k].saved = values[k];
  }
  keyCount = static_cast<int32_t>(keys.size());
}

void CrankParam::BuildKnots(const PhaseView& phase, int32_t kind, int32_t row,
                            int32_t attribute, int32_t n, double first_value) {
  const std::vector<int32_t> key_frames = OrderedKeyFrames(phase, kind, row, attribute, n);
  keyCount = 0;
  knotCount = static_cast<int32_t>(key_frames.size());
  if (knotCount == 0) {
    // No keys: the channel's constant value.
    knotCount = 1;
    knotX.assign(1, 0.0);
    knotY.assign(1, first_value);
  } else {
    knotY.assign(knotCount, first_value);
    phase.ReadChannelAtFrames(knotY.data(), key_frames.data(), knotCount, 0, kind, row,
                              attribute, first_value);
    knotX.assign(key_frames.begin(), key_frames.end());
  }
  if (knotCount >= 2) {
    knotOffset = knotX[0];
    knotRange = knotX[knotCount - 1] - knotX[0];  // positive: the frames ascend strictly
    for (double& x : knotX) x = (x - knotOffset) / knotRange;
  }
  knotY2.assign(knotCount, 0.0);
  NaturalSplineSetup(knotX.data(), knotY.data(), knotCount, knotY2.data());
}

void CrankParam::BuildFrameMap() {
  frameMap.resize(nframe);
  for (int32_t i = 0; i < nframe; ++i) {
    const int32_t f = lens->frames[i];
    FrameMapEntry& e = frameMap[i];
    if (f <= keys[0].frame) {
      e = {0, 0.0f};
      continue;
    }
    if (f >= keys[keyCount - 1].frame) {
      e = {keyCount - 1, 0.0f};
      continue;
    }
    // The key at or before f: the last key whose frame does not exceed it.
    int32_t k = 0;
    while (k + 1 < keyCount && keys[k + 1].frame <= f) ++k;
    if (keys[k].frame == f) {
      e = {k, 0.0f};
    } else {
      const double span = keys[k + 1].frame - keys[k].frame;
      e = {k, static_cast<float>((f - keys[k].frame) / span)};
    }
  }
}

double CrankParam::DrivenAbscissa(int32_t i) const {
  return (driver->ValueAt(i) - knotOffset) / knotRange;
}

double CrankParam::ValueAt(int32_t i) const {
  if (!table.empty()) return table[i].value;
  if (mode == ALPMODE_DRIVEN) {
    // Without a driver (never built so) the first knot's value holds.
    if (!driver) return knotY.empty() ? 0.0 : knotY[0];
    return CubicSplineAt(knotX.data(), knotY.data(), knotY2.data(), knotCount,
                         DrivenAbscissa(i));
  }
  if (frameMap.empty()) return keys.empty() ? 0.0 : keys[0].value;
  const FrameMapEntry& e = frameMap[i];
  if (e.fraction > 0) {
    return e.fraction * keys[e.key + 1].value + (1 - e.fraction) * keys[e.key].value;
  }
  return keys[e.key].value;
}

void CrankParam::MarkFrameUsed(int32_t i) {
  if (mode == ALPMODE_MANUAL || mode == ALPMODE_DRIVEN || mode == ALPMODE_NONE) return;
  if (!table.empty()) {
    // A frame joining the solve starts from the most recently marked frame's value.
    if (lastMarked >= 0) table[i].value = table[lastMarked].value;
    table[i].active = 1;
    lastMarked = i;
    return;
  }
  if (keys.empty()) return;
  if (frameMap.empty()) {
    keys[0].active = 1;
    return;
  }
  const FrameMapEntry& e = frameMap[i];
  if (e.fraction == 0) {
    keys[e.key].active = 1;
    return;
  }
  Key& left = keys[e.key];
  Key& right = keys[e.key + 1];
  if (left.active && right.active) return;
  const int32_t m = ++left.marks;
  if (left.active) {
    if (m >= kMarksForBothKeys || e.fraction > kRightKeyFraction) right.active = 1;
  } else if (right.active) {
    if (m >= kMarksForBothKeys || e.fraction < kLeftKeyFraction) left.active = 1;
  } else if (e.fraction > kNearerKeyFraction) {
    right.active = 1;
  } else {
    left.active = 1;
  }
}

void CrankParam::AddKeyPartials(int32_t i, const Matrix& d, int32_t c, Matrix& J) const {
  double s = 1;
  const CrankParam* track = this;
  if (mode == ALPMODE_DRIVEN) {
    if (!driver) return;
    double value = 0, slope = 0;
    const int inside = CubicSplineAtSlope(knotX.data(), knotY.data(), knotY2.data(), knotCount,
                                          DrivenAbscissa(i), &value, &slope);
    // The abscissa was normalised by the knot range: its derivative carries 1 / range.
    s = inside == 1 ? slope / knotRange : 0.0;
    track = driver;
  }
  int32_t k = 0;
  double x = 0;
  if (track->mode == ALPMODE_ATKEYS) {
    if (track->frameMap.empty()) return;
    k = track->frameMap[i].key;
    x = track->frameMap[i].fraction;
  } else if (track->mode != ALPMODE_CALCULATE) {
    return;
  }
  if (track->keys.empty()) return;
  for (int r = 0; r < 2; ++r) {
    const double dv = s * d(r, c);
    if (track->keys[k].column >= 0) J(r, track->keys[k].column) += (1 - x) * dv;
    if (x > 0 && track->keys[k + 1].column >= 0) J(r, track->keys[k + 1].column) += x * dv;
  }
}

void CrankParam::AddFramePartials(int32_t, const Matrix& d, int32_t c, Matrix& F) const {
  if (frameColumn < 0) return;
  for (int r = 0; r < 2; ++r) F(r, frameColumn) += d(r, c);
}

void CrankParam::Snapshot() {
  for (Key& k : keys) k.saved = k.value;
  for (FrameValue& v : table) v.saved = v.value;
}

void CrankParam::Restore() {
  for (Key& k : keys) k.value = k.saved;
  for (FrameValue& v : table) v.value = v.saved;
}

}  // namespace molt
