// The tracker records of a solve: position, locks and link from the tracker's attributes, and
// the shaped observations from its per-frame track.
#include "solver/crank/crank_trk.h"

#include <algorithm>
#include <cmath>

#include "foundation/check.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/scene_store.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_lens.h"
#include "solver/crank/crank_obj.h"
#include "solver/crank/phase_view.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_records.h"

namespace molt {
namespace {

void SetColumn(Matrix& m, const Vector& v) {
  m(0) = v.x;
  m(1) = v.y;
  m(2) = v.z;
}

// A far tracker's position is a direction: the unit vector scaled to the world size (a zero
// vector stays zero).
Vector FarPosition(const Vector& v, double world_size) {
  const double len = Length(v);
  return len > 0 ? v * (world_size / len) : Vector{};
}

}  // namespace

CrankTrk::CrankTrk(const PhaseView& ph, CrankObj* own, int32_t row, int32_t nframe)
    : phase(&ph), owner(own), object(own->object), tracker(row), position(3, 1),
      savedPosition(3, 1), lockPosition(3, 1), obs(nframe) {
  ph.ItemName(TRACKER, row, &name);
  blipFlag = (static_cast<uint32_t>(ph.ItemInt(TRACKER, row, TRACKER_BLIP, -1)) >> 31) & 1;
  isFar = ph.ItemInt(TRACKER, row, TRACKER_WANTFAR, 0) ? 1 : 0;
  isSeed = ph.ItemInt(TRACKER, row, TRACKER_ISSEED, 0) ? 1 : 0;
  polar = ph.ItemInt(TRACKER, row, TRACKER_POLAR, 0);

  Vector seed = ph.ItemVector(TRACKER, row, TRACKER_SEED);
  if (isFar) seed = FarPosition(seed, owner->worldSize);
  SetColumn(position, seed);
  SetColumn(lockPosition, seed);
  const int32_t axlock = ph.ItemInt(TRACKER, row, TRACKER_AXLOCK, 0);
  lockFlags = static_cast<uint8_t>(axlock & 15);
  if (lockFlags & 8) SetColumn(lockPosition, Vector{});

  const int32_t constrain = owner->crank ? owner->crank->constrain : 0;
  ReadLink(ph, constrain);
  // Tracker locks the solve applies: pegged (bit 16) trackers with Constrain on, unless the
  // link already places them.
  const bool linked_other = linkUsable && linkObject >= 0 && linkObject != object;
  if (constrain && (axlock & 16) &&
      (!linkUsable || (linked_other && owner->mode == kModeIndirectly))) {
    activeLocks = lockFlags;
  }
  ReadObservations(ph);
  CrankLens* lens = owner->lens;
  if (lens && lens->rollingShutter != 0 && !lens->solveRolling) {
    CorrectRollingShutter(lens->rollingShutter);
  }
}

void CrankTrk::ReadLink(const PhaseView& ph, int32_t constrain) {
  const int32_t target = ph.ItemInt(TRACKER, tracker, TRACKER_LINK, -1);
  if (target < 0 || target >= ph.TrackerCount() || target == tracker) return;
  linkUsable = 1;
  const int32_t m = ph.ItemInt(TRACKER, target, TRACKER_OBJ, -1);
  linkObject = m;
  if (m != object) lockFlags = 7;
  if (m < 0 || m >= ph.ObjectCount()) return;
  if (ph.ItemInt(OBJECT, m, OBJ_SOLVEMD, 0) != kModeDisabled) return;
  // The linked object is not solved: its tracker's known position is this tracker's lock.
  Vector lock;
  if (ph.ItemInt(TRACKER, target, TRACKER_ISSOLVED, 0) != 0) {
    lock = ph.ItemVector(TRACKER, target, TRACKER_SOLVE);
  } else if (ph.ItemInt(TRACKER, target, TRACKER_ISSEED, 0) != 0) {
    lock = ph.ItemVector(TRACKER, target, TRACKER_SEED);
  } else {
    lockFlags = 0;
    linkUsable = 0;
    return;
  }
  if (isFar) lock = FarPosition(lock, owner->worldSize);
  SetColumn(lockPosition, lock);
  position.CopyFrom(lockPosition);
  lockFlags = 7;
  if (constrain || owner->mode == kModeIndirectly) solved = 1;
}

void CrankTrk::ReadObservations(const PhaseView& ph) {
  const int32_t n = static_cast<int32_t>(obs.size());
  const int32_t* frames = owner->frames;
  // One weight for the whole solve unless the weight channel is animated.
  std::vector<double> raw(n, 1.0);
  if (n > 0) {
    if (ph.ChannelKeyCount(TRACKER, tracker, TRACKER_WEIGHT) > 1) {
      ph.ReadChannelAtFrames(raw.data(), frames, n, 0, TRACKER, tracker, TRACKER_WEIGHT, 1.0);
    } else {
      double base = 1.0;
      ph.ReadChannelAtFrames(&base, frames, 1, 0, TRACKER, tracker, TRACKER_WEIGHT, 1.0);
      std::fill(raw.begin(), raw.end(), base);
    }
  }
  for (double& w : raw) w = std::max(0.0, w);
  std::vector<int32_t> status(n);
  std::vector<Point> positions(n);
  ph.ReadTrackerFrames(tracker, frames, n, status.data(), positions.data());
  for (int32_t i = 0; i < n; ++i) {
    if (!(status[i] & kHistValid)) continue;
    obs[i].x = static_cast<float>(positions[i].x);
    obs[i].y = static_cast<float>(positions[i].y);
    obs[i].weight = static_cast<float>(raw[i] * owner->weight);
  }
  CountObservations();
  if (owner->transitionFrames > 0) RampTransitions(raw, owner->transitionFrames);
}

// Weights fade in over n frames after every gap and out over n frames before every gap, but
// not at the ends of the solver range: frame k of a ramp gets (k + 1) / (n + 1) of its weight.
void CrankTrk::RampTransitions(const std::vector<double>& raw, int32_t n) {
  const double s = owner->weight / (n + 1);
  const int32_t frames = static_cast<int32_t>(obs.size());
  int32_t c = n;
  for (int32_t i = 0; i < frames; ++i) {
    if (obs[i].weight == 0) {
      c = 0;
    } else if (c < n) {
      obs[i].weight = static_cast<float>((c + 1) * s * raw[i]);
      ++c;
    }
  }
  c = n;
  for (int32_t i = frames - 1; i >= 0; --i) {
    if (obs[i].weight == 0) {
      c = 0;
    } else if (c < n) {
      obs[i].weight = std::min(obs[i].weight, static_cast<float>((c + 1) * s * raw[i]));
      ++c;
    }
  }
}

void CrankTrk::CountObservations() {
  nobs = 0;
  first = last = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(obs.size()); ++i) {
    if (obs[i].weight == 0) continue;
    ++nobs;
    if (first < 0) first = i;
    last = i;
  }
}

void CrankTrk::ReadoutCorrected(int32_t i, double r, double out[2], double by_r[2]) const {
  const int32_t n = static_cast<int32_t>(obs.size());
  const double x = obs[i].x, y = obs[i].y;
  const bool has_prev = i > 0 && obs[i - 1].weight != 0;
  const bool has_next = i + 1 < n && obs[i + 1].weight != 0;
  // The motion per frame from the neighbour on the side the row is read: below the centre row
  // the next frame first, above it the previous one first.
  double vx = 0, vy = 0;
  const bool backward_first = y < 0;
  if ((backward_first && has_prev) || (!backward_first && !has_next && has_prev)) {
    vx = x - obs[i - 1].x;
    vy = y - obs[i - 1].y;
  } else if (has_next) {
    vx = obs[i + 1].x - x;
    vy = obs[i + 1].y - y;
  }
  // The row at height y is read y * r / 2 frames after the centre row; z undoes the stretch
  // that the vertical motion adds to it.
  const double z = vy * r / 2 + 1, m = 1 / z;
  out[0] = x - vx * m * y * r / 2;
  out[1] = y - vy * m * y * r / 2;
  by_r[0] = -0.5 * y * vx / (z * z);
  by_r[1] = -0.5 * y * vy / (z * z);
}

void CrankTrk::CorrectRollingShutter(double r) {
  // Every difference uses uncorrected neighbours: correct all before writing any.
  std::vector<Obs> corrected = obs;
  for (int32_t i = 0; i < static_cast<int32_t>(obs.size()); ++i) {
    if (obs[i].weight == 0) continue;
    double out[2], by_r[2];
    ReadoutCorrected(i, r, out, by_r);
    corrected[i].x = static_cast<float>(out[0]);
    corrected[i].y = static_cast<float>(out[1]);
  }
  obs.swap(corrected);
}

CrankTrk* CrankTrk::MakeFiller(const CrankTrk& source, int32_t last_index) {
  auto* t = new CrankTrk();
  t->phase = source.phase;
  t->owner = source.owner;
  t->object = source.object;
  t->tracker = source.tracker;
  t->name.AssignText(source.name.Text());
  t->name.AppendText("Filler");
  t->filler = 1;
  t->blipFlag = source.blipFlag;
  t->position.CopyFrom(source.position);
  t->savedPosition.CopyFrom(source.savedPosition);
  t->lockPosition.CopyFrom(source.lockPosition);
  t->isFar = source.isFar;
  t->solved = source.solved;
  t->polar = source.polar;
  t->obs.assign(source.obs.size(), Obs{});
  const int32_t n = static_cast<int32_t>(source.obs.size());
  for (int32_t i = 0; i <= last_index && i < n; ++i) {
    t->obs[i] = source.obs[i];
    if (t->obs[i].weight > 0) ++t->nobs;
  }
  t->first = t->firstUsable = 0;
  t->last = last_index;
  return t;
}

}  // namespace molt
