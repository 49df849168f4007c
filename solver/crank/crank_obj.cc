// The per-object records of a solve: settings, trackers and hold regions read through the
// phase; the snapshot the bundle adjustment rolls back to.
#include "solver/crank/crank_obj.h"

#include <algorithm>

#include "foundation/check.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_store.h"
#include "scene/shot_attr_numbers.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_lens.h"
#include "solver/crank/phase_view.h"

namespace molt {
namespace {

// Read into glitchMode; the constructor clears the value 1 for the two refine modes.
constexpr int32_t kObjGlitchModeAttr = 135;
// Lock-word bits read here.
constexpr int32_t kLockHoldBit = 0x100;
constexpr int32_t kLockZeroWeightBit = 0x200;

// The order of an object's tracker table: by the middle of their weighted span, then by its
// start.
bool CompareTrackerSpan(const std::unique_ptr<CrankTrk>& a, const std::unique_ptr<CrankTrk>& b) {
  // Comparing first + last avoids halving. Example: spans 10-20 (sum 30) and 0-40 (sum 40) put the
  // first one ahead; on equal sums the earlier start goes first.
  const int32_t ma = a->first + a->last, mb = b->first + b->last;
  if (ma != mb) return ma < mb;
  return a->first < b->first;
}

}  // namespace

// Steps run in this order: settings, trackers, locks, holds, then the usable count. Holds must
// follow ReadTrackers because TaperWeights edits the tracker table. The count must follow the
// holds because tapering drops observations.
CrankObj::CrankObj(const PhaseView& phase, Crank* owner, int32_t row, int32_t lens_index,
                   CrankLens* camera_lens)
    : crank(owner), object(row), lensIndex(lens_index), lens(camera_lens) {
  phase.ItemName(OBJECT, object, &name);
  worldSize = origWorldSize = phase.ItemDouble(OBJECT, object, OBJ_WLDSZ, 1.0);
  weight = phase.ItemDouble(OBJECT, object, OBJ_WEIGHT, 1.0);
  mode = origMode = phase.ItemInt(OBJECT, object, OBJ_SOLVEMD, kModeAuto);
  noFarConvert = phase.ItemInt(OBJECT, object, OBJ_NO_FAR_CONVERT, 0);
  transitionFrames = phase.ItemInt(OBJECT, object, OBJ_TRANSIT, 0);
  independent = phase.ItemInt(OBJECT, object, kObjIndependentAttr, 0);
  glitchMode = phase.ItemInt(OBJECT, object, kObjGlitchModeAttr, 0);
  // Glitch mode 1 is dropped for Refine and Refine Tripod.
  if (glitchMode == 1 && (mode == kModeRefine || mode == kModeRefineTripod)) glitchMode = 0;
  tripod = mode == kModeTripod || mode == kModeRefineTripod ? 1 : 0;
  ignore = origIgnore = IsIgnoredMode(mode) ? 1 : 0;

  const int32_t parent = phase.ItemInt(OBJECT, object, OBJ_PARENT, object);
  // An object that is its own parent is a camera. With the parent default set to the object's own
  // row, a missing parent also makes a camera.
  is_object = parent != object ? OBJ_IN_CAM : OBJ_CAMERA;
  if (is_object == OBJ_CAMERA && lens) lens->cameraObj = this;

  partner = phase.StereoPartner(object);
  const int32_t shot = phase.ItemInt(OBJECT, object, OBJ_SHOT, 0);
  const int32_t eye = phase.ItemInt(SHOT, shot, SHOT_STEREO, 0);
  // stereo stays 0 unless a partner exists and the shot names this eye as left or right.
  if (partner >= 0 && (eye == CRSTEREO_LEFT || eye == CRSTEREO_RIGHT)) stereo = eye;
  lockSource = object;
  if (is_object != OBJ_CAMERA && partner >= 0 && stereo != 0) {
    // The pair's locks and seed path belong to its dominant object.
    const int32_t dominance = phase.ItemInt(SHOT, shot, SHOT_STDOMIN, 0);
    // Dominance 1 or 3 gives the pair's locks to the right object; any other value gives them to
    // the left. Cameras keep their own row as lockSource.
    const bool right_dominant = dominance == 1 || dominance == 3;
    const int32_t left = stereo == CRSTEREO_LEFT ? object : partner;
    const int32_t right = stereo == CRSTEREO_LEFT ? partner : object;
    lockSource = right_dominant ? right : left;
  }

  nframe = lens ? lens->nframe : 0;
  // frames points into the lens's vector, so that vector must not be resized while this object
  // uses it. Without a lens there are no frames and nframe is 0.
  frames = lens ? lens->frames.data() : nullptr;
  if (nframe > 0) {
    XformKey key;
    // seedStart stays the identity unless the seed path has a value at the first solver frame.
    if (phase.XformAt(object, frames[0], &key, kPathSeed) != kNoValue) seedStart = key.xform;
  }
  // Current and saved poses are made 3 x 3 and 3 x 1 up front, so Snapshot and Restore copy
  // between matrices of matching shape.
  rot.reserve(nframe);
  pos.reserve(nframe);
  savedRot.reserve(nframe);
  savedPos.reserve(nframe);
  for (int32_t i = 0; i < nframe; ++i) {
    rot.emplace_back(3, 3);
    pos.emplace_back(3, 1);
    savedRot.emplace_back(3, 3);
    savedPos.emplace_back(3, 1);
  }
  // Every frame starts unsolved, which matches validCount of 0. SetCamValid keeps the two in step.
  camValid.assign(nframe, 0);

  // Ignored modes read no trackers, so hasTrackers stays 0.
  if (!IsIgnoredMode(mode)) {
    ReadTrackers(phase);
    hasTrackers = 1;
  }
  SetupPathLocks(phase);
  SetupDistanceLocks(phase);
  // The summary word is tested first, so the per-frame words are read only when some frame of the
  // lock source carries the bit.
  if (phase.AxisLockSummary(lockSource) & kLockZeroWeightBit) {
    zeroWeightFrames.assign(nframe, 0);
    for (int32_t i = 0; i < nframe; ++i) {
      const int32_t word = phase.AxisLockWord(lockSource, frames[i]);
      zeroWeightFrames[i] = (word & kLockZeroWeightBit) ? 1 : 0;
    }
  }
  // Holds come from the object's own lock words, not the lock source's, and are never built for
  // tripod solves.
  if (!tripod && (phase.AxisLockSummary(object) & kLockHoldBit)) BuildHolds(phase);

  usableCount = 0;
  for (const auto& t : trk) usableCount += t->nobs;
  // An object left with no observations, including one whose observations were all dropped inside
  // holds, is demoted. origMode and origIgnore are overwritten too, so resetting to the original
  // settings keeps it disabled.
  if (usableCount == 0 && !ignore) {
    if (crank) {
      crank->Printf("%s: *** No usable trackers, please fix or set its solving mode to Disabled",
                    name.Text());
    }
    ignore = origIgnore = 1;
    mode = origMode = kModeDisabled;
  }
}

CrankObj::~CrankObj() = default;

void CrankObj::ReadTrackers(const PhaseView& phase) {
  Tab<int32_t> rows;
  phase.ObjectTrackers(object, &rows);
  const int32_t count = phase.TrackerCount();
  std::vector<uint8_t> seen(count, 0);
  for (int32_t k = 0; k < rows.Count(); ++k) {
    const int32_t row = rows[k];
    // A damaged list may name a tracker that is gone, one of another object, or one twice:
    // each tracker has one record, under its own object.
    if (row < 0 || row >= count || seen[row]) continue;
    if (phase.ItemInt(TRACKER, row, TRACKER_OBJ, -1) != object) continue;
    seen[row] = 1;
    // A tracker with TRACKER_ISZWT set counts as seen but gets no record.
    if (phase.ItemInt(TRACKER, row, TRACKER_ISZWT, 0)) continue;
    trk.push_back(std::make_unique<CrankTrk>(phase, this, row, nframe));
  }
  // The stable sort keeps list order for equal keys. index is renumbered afterwards so it always
  // equals the tracker's position in trk.
  std::stable_sort(trk.begin(), trk.end(), CompareTrackerSpan);
  for (size_t k = 0; k < trk.size(); ++k) trk[k]->index = static_cast<int32_t>(k);
}

void CrankObj::BuildHolds(const PhaseView& phase) {
  holdFlags.assign(nframe, 0);
  holdIndex.assign(nframe, -1);
  for (int32_t i = 0; i < nframe; ++i) {
    holdFlags[i] = (phase.AxisLockWord(object, frames[i]) & kLockHoldBit) ? 1 : 0;
  }
  // Each maximal run of flagged frames becomes one hold. Example: flags 0 1 1 0 1 give holds [1,3)
  // and [4,5), and holdIndex -1 0 0 -1 1.
  for (int32_t i = 0; i < nframe;) {
    if (!holdFlags[i]) {
      ++i;
      continue;
    }
    auto hold = std::make_unique<CrankHold>();
    hold->owner = this;
    hold->first = i;
    while (i < nframe && holdFlags[i]) holdIndex[i++] = static_cast<int32_t>(holds.size());
    hold->end = i;
    hold->mean = Matrix(3, 1);
    hold->savedMean = Matrix(3, 1);
    holds.push_back(std::move(hold));
  }
  // Tapering waits until every hold exists.
  for (auto& hold : holds) hold->TaperWeights();
}

void CrankObj::SetCamValid(int32_t i, int32_t v) {
  // An out-of-range index fails the check and changes nothing.
  if (!MOLT_CHECK(i >= 0 && i < nframe)) return;
  const int32_t was = camValid[i] ? 1 : 0;
  camValid[i] = v ? 1 : 0;
  // The count moves only on a real change: setting a valid frame valid again adds 0.
  validCount += (v ? 1 : 0) - was;
}

void CrankObj::Snapshot() {
  for (int32_t i = 0; i < nframe; ++i) {
    savedRot[i].CopyFrom(rot[i]);
    savedPos[i].CopyFrom(pos[i]);
  }
  savedAngles = angles;
  for (auto& t : trk) t->savedPosition.CopyFrom(t->position);
  for (auto& h : holds) h->savedMean.CopyFrom(h->mean);
}

void CrankObj::Restore() {
  for (int32_t i = 0; i < nframe; ++i) {
    rot[i].CopyFrom(savedRot[i]);
    pos[i].CopyFrom(savedPos[i]);
  }
  angles = savedAngles;
  for (auto& t : trk) t->position.CopyFrom(t->savedPosition);
  for (auto& h : holds) h->mean.CopyFrom(h->savedMean);
}

void CrankObj::TrackerFrameRange(int32_t i, int32_t* lo, int32_t* hi) const {
  *lo = *hi = i;
  for (const auto& t : trk) {
    if (!t->WeightedAt(i)) continue;
    *lo = std::min(*lo, t->first);
    *hi = std::max(*hi, t->last);
  }
}

// Example: valid positions (0,0,0) and (2,0,0) give a mean of (1,0,0). A frame with no camera or
// lens solution keeps its own position.
int32_t CrankHold::AveragePosition() {
  const CrankLens* lens = owner->lens;
  double sum[3] = {0, 0, 0};
  int32_t count = 0;
  for (int32_t i = first; i < end; ++i) {
    if (!owner->camValid[i] || !lens->lensValid[i]) continue;
    for (int k = 0; k < 3; ++k) sum[k] += owner->pos[i](k);
    ++count;
  }
  // With no usable frame, mean keeps its previous value.
  if (count == 0) return 0;
  for (int k = 0; k < 3; ++k) mean(k) = sum[k] / count;
  for (int32_t i = first; i < end; ++i) {
    if (owner->camValid[i] && lens->lensValid[i]) owner->pos[i].CopyFrom(mean);
  }
  return count;
}

void CrankHold::TaperWeights() {
  const int32_t n = owner->transitionFrames;
  const int32_t frames = owner->nframe;
  for (auto& t : owner->trk) {
    if (t->isFar) continue;  // only far trackers constrain a camera that holds its position
    std::vector<CrankTrk::Obs>& obs = t->obs;
    int32_t d = 0;
    // A region that starts at frame 0 has no leading taper, so d = 0. Example: first 10, n 3 gives
    // d 13, and frames 10, 11, 12 are scaled by 3/4, 2/4, 1/4. Scaling happens only when both ends
    // of that window are still weighted.
    if (first > 0) {
      d = std::min(first + n, frames);
      if (obs[first].weight != 0 && obs[d - 1].weight != 0) {
        for (int32_t k = first; k < d; ++k) {
          obs[k].weight *= static_cast<float>(static_cast<double>(d - k) / (d - first + 1));
        }
      }
    }
    int32_t e = end;
    // The mirror case for a region that ends at the last frame: e = end. Example: end 20, n 3
    // gives e 17, and frames 17, 18, 19 are scaled by 1/4, 2/4, 3/4.
    if (end != frames) {
      e = std::max(end - n, 0);
      if (obs[e].weight != 0 && obs[end - 1].weight != 0) {
        for (int32_t k = e; k < end; ++k) {
          obs[k].weight *= static_cast<float>(static_cast<double>(k - e + 1) / (end - e + 1));
        }
      }
    }
    // Frames between the two tapers lose their weight and are taken off nobs, which the usable
    // count later sums. When d >= e, nothing is dropped.
    for (int32_t k = d; k < e; ++k) {
      if (obs[k].weight == 0) continue;
      obs[k].weight = 0;
      --t->nobs;
    }
  }
}

}  // namespace molt
