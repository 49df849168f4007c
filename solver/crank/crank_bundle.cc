// The bundle adjustment's unknown layout over the solve's records: what the layout reads of
// the lenses, objects and trackers is copied into its small records (solver/bundle_layout.h),
// the layout is built, and the columns it gives trackers and lens keys are written back into
// the records the derivative code reads.
//
// Indices match the Crank's: bundleProblem.objects[o] is object row o, lenses[l] is lenses[l],
// and objects[o].trackers[k] is the object's trk[k].
#include "foundation/check.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// A parameter track as a source of lens unknowns: its mode and one value per key, calculated
// when the key takes part in the solve.
LayoutSource SourceOf(const CrankParam* track) {
  LayoutSource s;
  if (!track) return s;
  s.mode = track->mode;
  for (const CrankParam::Key& k : track->keys) s.calculate.push_back(k.active ? 1 : 0);
  return s;
}

void TakeKeyColumns(CrankParam* track, const LayoutSource& s) {
  if (!track) return;
  for (size_t k = 0; k < track->keys.size(); ++k) {
    track->keys[k].column = k < s.offset.size() ? s.offset[k] : -1;
  }
}

LayoutObject ObjectRecord(CrankObj& obj) {
  LayoutObject lo;
  lo.lens = obj.lensIndex;
  lo.is_object = obj.is_object;
  lo.rotation_only = obj.tripod != 0;
  lo.ignore = obj.ignore != 0;
  lo.stereo = obj.stereo;
  lo.partner = obj.partner;
  lo.solved_frames = obj.validCount;
  lo.valid = obj.camValid;
  for (const auto& t : obj.trk) {
    LayoutTracker lt;
    lt.solving = t->solved && !t->dropped;
    lt.weight.resize(t->obs.size());
    for (size_t i = 0; i < t->obs.size(); ++i) lt.weight[i] = t->obs[i].weight;
    if (t->link) {
      lt.link_object = t->link->object;
      lt.link_tracker = t->link->index;
    }
    lo.trackers.push_back(std::move(lt));
  }
  for (const auto& h : obj.holds) {
    LayoutSharedPosition sp;
    sp.first = h->first;
    sp.last = h->end - 1;
    sp.count = h->AveragePosition();
    lo.shared.push_back(sp);
  }
  return lo;
}

LayoutLens LensRecordOf(const CrankLens& l) {
  LayoutLens ll;
  ll.valid = l.lensValid;
  // The camera first, then the moving objects it films.
  if (l.cameraObj) ll.objects.push_back(l.cameraObj->object);
  for (const CrankObj* o : l.objects) {
    if (o != l.cameraObj) ll.objects.push_back(o->object);
  }
  ll.fov_mode = l.lensMode;
  ll.frame_lens_unknowns = l.byFrameCount;
  ll.partner = l.partnerLens;
  ll.stereo_role = l.stereoEye == CRSTEREO_LEFT ? 1 : 0;
  ll.identical_fov_weight = l.stereo.identicalWeight;
  ll.image_width = l.imageWidth;
  ll.kind = l.lens.kind;
  // Calculate bits 0-6: quadratic, cubic, quartic, centre, eccentricity, squash slope, squash
  // field of view.
  ll.classic_calculate[kP0] = static_cast<uint8_t>(l.classicSolve[0]);
  ll.classic_calculate[kP1] = static_cast<uint8_t>(l.classicSolve[1]);
  ll.classic_calculate[kP2] = static_cast<uint8_t>(l.classicSolve[2]);
  ll.classic_calculate[kP3P4] = static_cast<uint8_t>(l.classicSolve[3]);
  ll.classic_calculate[kP5] = static_cast<uint8_t>(l.classicSolve[4]);
  ll.classic_calculate[kP7] = static_cast<uint8_t>(l.classicSolve[5]);
  ll.classic_calculate[kP6] = static_cast<uint8_t>(l.classicSolve[6]);
  ll.auxiliary[0] = SourceOf(l.anaTrack.get());
  ll.auxiliary[1] = SourceOf(l.driverTrack.get());
  for (const auto& t : l.tracks) ll.sources.push_back(SourceOf(t.get()));
  ll.rolling_shutter_calculate = l.solveRolling != 0;
  if (l.stereo.stereoPair) {
    for (int k = 0; k < kStereoChannels; ++k) {
      ll.stereo_value_state[k] = l.stereo.channelModes[k] == kStereoFixed ? 2 : 0;
    }
    for (int t = 0; t < 2; ++t) {
      for (const CrankSpan& span : l.stereo.spans[t]) {
        ll.ranged_stereo_counts[t].push_back(span.count);
      }
    }
  }
  return ll;
}

}  // namespace

void Crank::BuildBundleLayout() {
  BundleProblem& p = bundleProblem;
  p = BundleProblem();
  p.cutset = cutset;
  bundleLayout = BundleLayout();
  // Without a camera there is nothing to lay out (and an object of a damaged scene whose
  // parent chain reaches no camera has no lens to name).
  if (lensCount == 0) return;
  for (auto& o : objects) {
    LayoutObject lo = ObjectRecord(*o);
    if (lo.lens < 0) {
      lo.lens = 0;
      lo.ignore = true;
      lo.valid.clear();
      lo.solved_frames = 0;
    }
    p.objects.push_back(std::move(lo));
  }
  for (auto& l : lenses) p.lenses.push_back(LensRecordOf(*l));
  molt::BuildBundleLayout(p, bundleLayout);
  for (auto& o : objects) {
    const LayoutObject& lo = p.objects[o->object];
    for (size_t k = 0; k < o->trk.size(); ++k) o->trk[k]->column = lo.trackers[k].column;
  }
  for (int32_t i = 0; i < lensCount; ++i) {
    CrankLens& l = *lenses[i];
    const LayoutLens& ll = p.lenses[i];
    TakeKeyColumns(l.anaTrack.get(), ll.auxiliary[0]);
    TakeKeyColumns(l.driverTrack.get(), ll.auxiliary[1]);
    for (size_t k = 0; k < l.tracks.size(); ++k) TakeKeyColumns(l.tracks[k].get(), ll.sources[k]);
  }
}

}  // namespace molt
