// The per-camera lens state of a solve: built from the camera's shot and lens attributes
// through the phase, before the objects that share it.
#include "solver/crank/crank_lens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/check.h"
#include "lens/lens_kinds.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/scene_store.h"
#include "scene/shot_attr_numbers.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_obj.h"
#include "solver/crank/phase_view.h"
#include "solver/crank/stereo_geometry.h"

namespace molt {
namespace {

// Shot attributes known by number.
constexpr int32_t kShotSurveyAttr = 106;
constexpr int32_t kShotEnableRollingAttr = 107;
constexpr int32_t kShotRollingAttr = 108;
constexpr int32_t kShotDecimateAttr = 122;
// The field of view assumed where a lens mode needs one and the seed has none: 45 degrees.
constexpr double kDefaultFov = std::numbers::pi / 4;

// Example: a field of view of pi / 2 gives 1 / tan(pi / 4) = 1, and the default pi / 4 gives about
// 2.414.
double FocalFromFov(double fov) { return 1.0 / std::tan(fov / 2); }

// A field of view a focal factor can be made of; a scene read from a damaged file may hold
// anything, and a factor of infinity or NaN would poison every projection of the solve.
bool UsableFov(double fov) { return fov > 0 && fov < std::numbers::pi; }

}  // namespace

// The shot, the lens mode and the frame list come first because the lens record, the tracks and
// the focal factors read them. The focal factors come last because their vectors are sized by
// nframe.
CrankLens::CrankLens(const PhaseView& phase, Crank* owner, int32_t camera_row)
    : crank(owner), camera(camera_row) {
  shot = phase.ItemInt(OBJECT, camera, OBJ_SHOT, 0);
  lensMode = phase.ItemInt(OBJECT, camera, OBJ_LENSMODE, kLensKnown);
  imageWidth = phase.ImageWidth(shot);
  imageHeight = phase.ImageHeight(shot);
  isSurvey = phase.ItemInt(SHOT, shot, kShotSurveyAttr, 0);
  isVR = phase.ItemInt(SHOT, shot, kShotVrModeAttr, 0) & 1;
  if (isVR) lensMode = kLensKnown;  // a 360-degree shot has no field of view to solve
  origLensMode = lensMode;
  zooming = lensMode == kLensZooming ? 1 : 0;

  BuildFrames(phase);
  aspect = phase.ItemDouble(SHOT, shot, SHOT_ASPECT, 1.0);
  const int32_t kind = phase.ItemInt(OBJECT, camera, kObjLensKindAttr, LENSTYPE_PERSP);
  // A 360-degree shot also gets no calculate bits, so neither a classic term nor the rolling
  // shutter is solved for it.
  const int32_t calc_bits = isVR ? 0 : phase.ItemInt(OBJECT, camera, OBJ_CALCLD, 0);
  lens = LensRecord();
  // An unknown kind falls back to perspective.
  lens.kind = IsLensKind(static_cast<uint32_t>(kind)) ? kind : LENSTYPE_PERSP;
  lens.squeeze = phase.ItemDouble(SHOT, shot, SHOT_SQEZ, 1.0);
  // A perspective lens keeps its distortion in classic coefficients; every other kind gets one
  // parameter track per parameter.
  if (lens.kind == LENSTYPE_PERSP) {
    ReadClassic(phase, calc_bits);
  } else {
    BuildTracks(phase);
  }

  // A shot-wide rolling shutter is a fixed value. Otherwise the camera's own value is used, and it
  // is solved when its calculate bit is set.
  if (phase.ItemInt(SHOT, shot, kShotEnableRollingAttr, 0)) {
    rollingShutter = phase.ItemDouble(SHOT, shot, kShotRollingAttr, 0.0);
    solveRolling = 0;
  } else {
    rollingShutter = phase.ItemDouble(OBJECT, camera, kObjRollingAttr, 0.0);
    solveRolling = (calc_bits & kCalcRolling) ? 1 : 0;
  }
  ReadFocalFactors(phase);
  saved_.lens = lens;
  saved_.rollingShutter = rollingShutter;
}

CrankLens::~CrankLens() = default;

void CrankLens::BuildFrames(const PhaseView& phase) {
  const int32_t start = phase.ItemInt(SHOT, shot, SHOT_START, 0);
  const int32_t end = phase.ItemInt(SHOT, shot, SHOT_END, -1);
  // A decimation below 1 (a damaged or hand-edited scene) takes every frame.
  const int32_t step = std::max(1, phase.ItemInt(SHOT, shot, kShotDecimateAttr, 1));
  // f is 64-bit so that stepping past an end near the int32 limit cannot wrap. Example: start 10,
  // end 20 and step 3 give frames 10, 13, 16 and 19, less any skipped frames. The list is
  // ascending, which FrameIndexOf relies on.
  for (int64_t f = start; f <= end; f += step) {
    if (phase.ItemListByte(SHOT, shot, SHOT_SKIPFRAME, static_cast<int32_t>(f), 0) != 0) continue;
    frames.push_back(static_cast<int32_t>(f));
  }
  nframe = static_cast<int32_t>(frames.size());
  // A factor of 1.0 is neutral until ReadFocalFactors sets the known frames, and every frame
  // starts without lens validity.
  focal.assign(nframe, 1.0);
  savedFocal.assign(nframe, 1.0);
  lensValid.assign(nframe, 0);
  for (std::vector<int32_t>& t : bundleFrameTables) t.assign(nframe, -1);
}

void CrankLens::ReadClassic(const PhaseView& phase, int32_t calc_bits) {
  // Bits 0-6 of the calculate word pick which classic terms are solved, and the zooming bit
  // becomes lens.zoom.
  for (int b = 0; b < 7; ++b) classicSolve[b] = (calc_bits >> b) & 1;
  calcBit8 = (calc_bits & kCalcZooming) ? 1 : 0;
  lens.zoom = calcBit8;
  lens.k2 = phase.ItemDouble(OBJECT, camera, OBJ_DISTORT, 0.0);
  lens.k3 = phase.ItemDouble(OBJECT, camera, kObjCubicAttr, 0.0);
  lens.k4 = phase.ItemDouble(OBJECT, camera, kObjQuarticAttr, 0.0);
  const Point centre = phase.ItemPoint(OBJECT, camera, kObjLensCentreAttr);
  lens.cx = centre.x;
  lens.cy = centre.y;
  const double e = phase.ItemDouble(OBJECT, camera, kObjEccentricityAttr, 1.0);
  // e x |e| squares the eccentricity but keeps its sign: e = -2 gives -4.
  lens.ecc2 = e * std::fabs(e);
  const double squash_fov = phase.ItemDouble(OBJECT, camera, kObjSquashFovAttr, 0.0);
  // An unusable squash field of view leaves fref at the record's default.
  if (UsableFov(squash_fov)) lens.fref = FocalFromFov(squash_fov);
  lens.slope = phase.ItemDouble(OBJECT, camera, kObjSquashSlopeAttr, 1.0);
}

void CrankLens::AddByFrame(CrankParam* track, int32_t index) {
  byFrameList.push_back(index);
  // By-frame columns are numbered in the order the tracks are added, and byFrameList maps each
  // column back to its parameter index.
  track->frameColumn = byFrameCount++;
}

void CrankLens::BuildTracks(const PhaseView& phase) {
  const uint32_t kind = static_cast<uint32_t>(lens.kind);
  const int32_t count = LensParamCount(kind);
  int32_t driven = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t mode = phase.ItemListByte(OBJECT, camera, kObjLensModesAttr, i, 0);
    auto track = std::make_unique<CrankParam>(phase, this, i, mode);
    if (track->IsByFrame()) AddByFrame(track.get(), i);
    if (track->mode == ALPMODE_DRIVEN) ++driven;
    const bool manual_with_keys =
        track->mode == ALPMODE_MANUAL &&
        phase.ChannelKeyCount(OBJECT, camera, kObjLensParamAttr0 + i) > 0;
    // A manual parameter with keys starts from its first key's value; the others start from the
    // kind's default.
    baseValues[i] = manual_with_keys ? track->keys[0].value : LensParamDefault(kind, i);
    tracks.push_back(std::move(track));
  }
  // The six-parameter anamorphic kinds get an extra track for the anamorphic distance.
  if (kind == LENSTYPE_ANAMORPH6 || kind == LENSTYPE_ANAMERGED6 || kind == LENSTYPE_STDANAMORPH6 ||
      kind == LENSTYPE_STDANAMERGED6) {
    const int32_t mode = phase.ItemInt(OBJECT, camera, kObjAnaDistModeAttr, 0);
    anaTrack = std::make_unique<CrankParam>(phase, this, kParamAnamorphicDistance, mode);
    if (anaTrack->IsByFrame()) AddByFrame(anaTrack.get(), kParamAnamorphicDistance);
    if (anaTrack->mode == ALPMODE_DRIVEN) ++driven;
    // A manual distance of 0 is no anamorphic distance at all.
    if (anaTrack->mode == ALPMODE_MANUAL && anaTrack->NumKeys() == 1 &&
        anaTrack->keys[0].value == 0) {
      anaTrack.reset();
    }
  }
  // A single driver track is shared by every driven track, and dependants counts them.
  if (driven > 0) {
    driverTrack.reset(CrankParam::NewDriver(this));
    for (auto& t : tracks) {
      if (t->mode != ALPMODE_DRIVEN) continue;
      t->driver = driverTrack.get();
      ++driverTrack->dependants;
    }
    if (anaTrack && anaTrack->mode == ALPMODE_DRIVEN) {
      anaTrack->driver = driverTrack.get();
      ++driverTrack->dependants;
    }
  }
  // anyVarying is set when any track, the anamorphic one included, varies.
  for (const auto& t : tracks) anyVarying |= t->Varies() ? 1 : 0;
  if (anaTrack) anyVarying |= anaTrack->Varies() ? 1 : 0;
}

void CrankLens::ReadFocalFactors(const PhaseView& phase) {
  if (lensMode == kLensKnown) {
    // In known mode each frame with a usable seed gets its focal factor and becomes lens-valid;
    // the other frames keep 1.0 and stay invalid.
    for (int32_t i = 0; i < nframe; ++i) {
      double fov = 0;
      if (phase.FovSeedAt(camera, frames[i], &fov) == 0 || !UsableFov(fov)) continue;
      focal[i] = FocalFromFov(fov);
      SetLensValid(i, 1);
    }
  }
  if (lensMode == kLensFixedEstimate) {
    // Fixed-estimate mode uses the first frame's seed, or 45 degrees (a factor of about 2.414)
    // when there is no frame or no usable seed.
    double fov = kDefaultFov;
    if (nframe == 0 || phase.FovSeedAt(camera, frames[0], &fov) == 0 || !UsableFov(fov)) {
      fov = kDefaultFov;
    }
    estimateFocal = FocalFromFov(fov);
  }
  // Zooming with the field of view locked somewhere: frames whose own lock word holds the
  // field-of-view bit get a seed focal factor and its linear weight, and all other frames keep a
  // factor and weight of 0.
  if (lensMode == kLensZooming && (phase.AxisLockSummary(camera) & kLockFov)) {
    zoomSeedFocal.assign(nframe, 0.0);
    zoomSeedWeight.assign(nframe, 0.0);
    std::vector<double> weights(nframe, 0.0);
    phase.ReadChannelAtFrames(weights.data(), frames.data(), nframe, kChannelWeights, OBJECT,
                              camera, OBJ_SOFT_FWEI, 0.0);
    for (int32_t i = 0; i < nframe; ++i) {
      if (!(phase.AxisLockWord(camera, frames[i]) & kLockFov)) continue;
      double fov = 0;
      if (phase.FovSeedAt(camera, frames[i], &fov) == 0 || !UsableFov(fov)) continue;
      zoomSeedFocal[i] = FocalFromFov(fov);
      zoomSeedWeight[i] = weights[i];
    }
  }
}

void CrankLens::SetLensValid(int32_t i, int32_t v) {
  // An index outside the frames fails the check and changes nothing.
  if (!MOLT_CHECK(i >= 0 && i < nframe)) return;
  const int32_t was = lensValid[i] ? 1 : 0;
  lensValid[i] = v ? 1 : 0;
  // validCount moves by the change only, so setting a frame valid twice counts it once.
  validCount += (v ? 1 : 0) - was;
  // Clearing a frame leaves the tracks' frame marks as they were.
  if (!v) return;
  for (auto& t : tracks) t->MarkFrameUsed(i);
  if (anaTrack) anaTrack->MarkFrameUsed(i);
  if (driverTrack) driverTrack->MarkFrameUsed(i);
}

int32_t CrankLens::FrameIndexOf(int32_t frame) const {
  // A binary search over the ascending frames: with frames 10, 13 and 16, frame 13 gives 1, and
  // frame 14, decimated or skipped, gives -1.
  const auto it = std::lower_bound(frames.begin(), frames.end(), frame);
  return it != frames.end() && *it == frame ? static_cast<int32_t>(it - frames.begin()) : -1;
}

void CrankLens::FillLensRecord(int32_t i, LensRecord* record) const {
  *record = lens;
  // params[k] takes track k's value at frame index i; a lens without tracks keeps the record's
  // fixed values.
  for (size_t k = 0; k < tracks.size(); ++k) record->params[k] = tracks[k]->ValueAt(i);
}

void CrankLens::SetupStereo(const PhaseView& phase) {
  CrankStereo& st = stereo;
  st.dominance = phase.ItemInt(SHOT, shot, SHOT_STDOMIN, 0);
  // Each left eye among the lens's objects adds its own row and its partner's row, at the same
  // index in the two lists.
  for (CrankObj* o : objects) {
    if (o->stereo != CRSTEREO_LEFT) continue;
    st.leftObjects.push_back(o->object);
    st.rightObjects.push_back(o->partner);
  }
  if (st.leftObjects.empty()) return;
  st.identicalWeight = LinearWeight(phase.ItemDouble(OBJECT, camera, OBJ_IDENTIWEI, 0.0));
  bool all_as_is = true;
  bool varying = false;
  for (int c = 0; c < kStereoChannels; ++c) {
    st.channelModes[c] = phase.ItemInt(SHOT, shot, SHOT_STIOD_MD + c, kStereoAsIs);
    all_as_is &= st.channelModes[c] == kStereoAsIs;
    varying |= st.channelModes[c] == kStereoVarying;
  }
  // The lens becomes a stereo pair only when some channel is not as-is or the identical weight is
  // non-zero; otherwise none of the per-frame stereo data below is read.
  if (all_as_is && st.identicalWeight == 0) return;
  st.stereoPair = 1;
  // Per-frame lock bits are read only when some channel varies, and axisLockOr collects every bit
  // used.
  if (varying) {
    st.axisLockBits.assign(nframe, 0);
    for (int32_t i = 0; i < nframe; ++i) {
      st.axisLockBits[i] = phase.ItemListInt(SHOT, shot, SHOT_STAXIS_LOCK, frames[i], 0);
      st.axisLockOr |= st.axisLockBits[i];
    }
    // Runs of consecutive frames whose bits hold 64 (distance) and 128 (vergence).
    const int32_t span_bits[2] = {64, 128};
    for (int t = 0; t < 2; ++t) {
      st.spanIndex[t].assign(nframe, -1);
      for (int32_t i = 0; i < nframe; ++i) {
        if (!(st.axisLockBits[i] & span_bits[t])) continue;
        // A frame with the bit opens a span unless the previous frame had it too. Example with the
        // distance bit on frames 0, 1 and 3: the spans are [0, 2) and [3, 4), and spanIndex is 0,
        // 0, -1, 1.
        if (i == 0 || !(st.axisLockBits[i - 1] & span_bits[t])) {
          CrankSpan span;
          span.owner = this;
          span.first = i;
          st.spans[t].push_back(span);
        }
        st.spans[t].back().end = i + 1;
        st.spanIndex[t][i] = static_cast<int32_t>(st.spans[t].size()) - 1;
      }
    }
  }
  for (int c = 0; c < kStereoChannels; ++c) {
    const int32_t mode = st.channelModes[c];
    // Values are read for known and varying channels, and weights for every channel that is not
    // as-is.
    if (mode == kStereoKnown || mode == kStereoVarying) {
      st.values[c].assign(nframe, 0.0);
      phase.ReadChannelAtFrames(st.values[c].data(), frames.data(), nframe, 0, SHOT, shot,
                                SHOT_STIOD_VAL + c, 0.0);
    }
    if (mode != kStereoAsIs) {
      st.weights[c].assign(nframe, 0.0);
      phase.ReadChannelAtFrames(st.weights[c].data(), frames.data(), nframe, kChannelWeights,
                                SHOT, shot, SHOT_STIOD_WEI + c, 0.0);
    }
  }
  double largest = 0;
  const int32_t distance_mode = st.channelModes[0];
  if (distance_mode == kStereoKnown || distance_mode == kStereoVarying) {
    for (int32_t i = 0; i < nframe; ++i) {
      if (distance_mode == kStereoVarying && !(st.axisLockBits[i] & 1)) continue;
      largest = std::max(largest, st.values[0][i]);
    }
  }
  // iodScale is the largest distance value, counted only on frames with bit 1 when the distance
  // varies; with no such value it is 1.0.
  st.iodScale = largest != 0 ? largest : 1.0;
}

void CrankLens::UpdateStereoGeometry(CrankObj& right) {
  if (!cameraObj) return;
  CrankObj& c = *cameraObj;
  CrankStereo& st = stereo;
  if (!c.hasTrackers || !right.hasTrackers || stereoEye != CRSTEREO_LEFT) {
    c.stereoValid = 0;
    return;
  }
  std::vector<int32_t> both;
  // The two eyes' records are compared frame index by frame index, up to the shorter of the two.
  const int32_t frames_both = std::min(c.nframe, right.nframe);
  for (int32_t i = 0; i < frames_both; ++i) {
    if (c.camValid[i] && right.camValid[i]) both.push_back(i);
  }
  if (both.empty()) {
    c.stereoValid = 0;
    return;
  }
  c.stereoValid = 1;
  bool any_fixed = false;
  for (int k = 0; k < kStereoChannels; ++k) any_fixed |= st.channelModes[k] == kStereoFixed;
  const bool any_spans = !st.spans[0].empty() || !st.spans[1].empty();
  // With no fixed channel and no spans, only stereoValid is updated.
  if (!any_fixed && !any_spans) return;
  double sums[kStereoChannels] = {};
  int32_t count = 0;
  // Each update accumulates into the spans afresh, so that a span's value is the mean of the
  // frames of the current solution.
  for (auto& table : st.spans) {
    for (CrankSpan& span : table) {
      span.value = 0;
      span.count = 0;
    }
  }
  for (int32_t i : both) {
    double v[kStereoChannels];
    StereoGeometryAt(c, right, i, st.dominance, v);
    if (any_fixed) {
      for (int k = 0; k < kStereoChannels; ++k) sums[k] += v[k];
      ++count;
    }
    for (int t = 0; t < 2; ++t) {
      if (st.spanIndex[t].empty() || st.spanIndex[t][i] < 0) continue;
      CrankSpan& span = st.spans[t][st.spanIndex[t][i]];
      // Distance spans take channel 0, and vergence spans take channel 3.
      span.value += t == 0 ? v[0] : v[3];
      ++span.count;
    }
  }
  if (any_fixed && count > 0) {
    for (int k = 0; k < kStereoChannels; ++k) st.averaged[k] = sums[k] / count;
    // iodScale takes the fixed average first; any distance span with frames then overwrites it,
    // and the last such span wins.
    st.iodScale = st.averaged[0];
  }
  for (int t = 0; t < 2; ++t) {
    for (CrankSpan& span : st.spans[t]) {
      if (span.count == 0) continue;
      span.value /= span.count;
      if (t == 0) st.iodScale = span.value;
    }
  }
}

// Snapshot and Restore mirror each other field for field. Ignored objects are skipped, and the
// stereo averages and span values are copied only while the camera's stereoValid is set, a flag
// Restore checks again when it runs.
void CrankLens::Snapshot() {
  saved_.lens = lens;
  std::copy(std::begin(baseValues), std::end(baseValues), saved_.baseValues);
  saved_.rollingShutter = rollingShutter;
  saved_.focalScale = focalScale;
  savedFocal = focal;
  for (CrankObj* o : objects) {
    if (!o->ignore) o->Snapshot();
  }
  for (auto& t : tracks) t->Snapshot();
  if (anaTrack) anaTrack->Snapshot();
  if (driverTrack) driverTrack->Snapshot();
  if (cameraObj && cameraObj->stereoValid) {
    std::copy(std::begin(stereo.averaged), std::end(stereo.averaged), stereo.savedAveraged);
    for (auto& table : stereo.spans) {
      for (CrankSpan& span : table) span.saved = span.value;
    }
  }
}

void CrankLens::Restore() {
  lens = saved_.lens;
  std::copy(std::begin(saved_.baseValues), std::end(saved_.baseValues), baseValues);
  rollingShutter = saved_.rollingShutter;
  focalScale = saved_.focalScale;
  focal = savedFocal;
  for (CrankObj* o : objects) {
    if (!o->ignore) o->Restore();
  }
  for (auto& t : tracks) t->Restore();
  if (anaTrack) anaTrack->Restore();
  if (driverTrack) driverTrack->Restore();
  if (cameraObj && cameraObj->stereoValid) {
    std::copy(std::begin(stereo.savedAveraged), std::end(stereo.savedAveraged),
              stereo.averaged);
    for (auto& table : stereo.spans) {
      for (CrankSpan& span : table) span.value = span.saved;
    }
  }
}

}  // namespace molt
