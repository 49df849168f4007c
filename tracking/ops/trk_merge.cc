// Merging one tracker (the source) into another (the target): the target keeps its identity,
// name and settings, takes the source's constraints and flags where it has none of its own,
// and its per-frame positions become the mean of both trackers' positions. The source is not
// changed.
//
// The merged positions are those the two trackers show, offsets included. They are written
// into the target as they are and the target's offset keys are removed afterwards, so that
// the target shows them unchanged: writing them through the offset rule would take the
// target's old offset off positions that then no longer carry it.
#include <algorithm>
#include <vector>

#include "graph/key_channels.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/ops/merged_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {

void TrkAxs::MergeTracker(int32_t source, int32_t target) {
  SceneStore& s = *scene_;
  const int32_t shot = SafeStoreInt(s, -1, OBJECT, *active_object_, OBJ_SHOT);
  const int32_t start = SafeStoreInt(s, 0, SHOT, shot, SHOT_START);
  const int32_t end = SafeStoreInt(s, -1, SHOT, shot, SHOT_END);
  auto get = [&](int32_t t, int32_t attr, int32_t fallback) {
    return SafeStoreInt(s, fallback, TRACKER, t, attr);
  };
  auto vec = [&](int32_t t, int32_t attr) {
    return SafeStoreValue<Vector>(s, DT_VECTOR, Vector{}, TRACKER, t, attr);
  };

  SetStoreInt(s, 0, TRACKER, target, TRACKER_DONE);
  if (get(source, TRACKER_EXPORTABLE, 1)) SetStoreInt(s, 1, TRACKER, target, TRACKER_EXPORTABLE);
  if (get(source, TRACKER_BLIP, -1) < 0) ClearBlipLink(target);
  if (get(source, TRACKER_SHOWN, 1)) SetStoreInt(s, 1, TRACKER, target, TRACKER_SHOWN);
  for (int32_t attr : {TRACKER_COLOR, TRACKER_ALTCOLOR}) {
    const int32_t color = get(source, attr, kNoChosenColor);
    if (color != kNoChosenColor && get(target, attr, kNoChosenColor) == kNoChosenColor)
      SetStoreInt(s, color, TRACKER, target, attr);
  }
  const int32_t source_locks = get(source, TRACKER_AXLOCK, 0);
  if ((source_locks & kAxisLockMask) && !(get(target, TRACKER_AXLOCK, 0) & kAxisLockMask)) {
    SetAxisLocks(target, source_locks & kAxisLockMask);
    SetStoreVector(s, vec(source, TRACKER_SEED), TRACKER, target, TRACKER_SEED);
    SetPegged(target, source_locks & kAxisPegged);
    SetStoreInt(s, get(source, TRACKER_ISSEED, 0), TRACKER, target, TRACKER_ISSEED);
    SetStoreInt(s, get(source, TRACKER_LINK, -1), TRACKER, target, TRACKER_LINK);
    SetStoreDouble(s, SafeStoreDouble(s, 0.0, TRACKER, source, TRACKER_DIST), TRACKER, target,
                   TRACKER_DIST);
  }
  if (get(source, TRACKER_POLAR, 0) && !get(target, TRACKER_POLAR, 0))
    SetStoreInt(s, get(source, TRACKER_POLAR, 0), TRACKER, target, TRACKER_POLAR);
  if (get(source, TRACKER_GOTFAR, 0) == get(target, TRACKER_GOTFAR, 0)) {
    Vector sum;
    int count = 0;
    for (int32_t t : {source, target}) {
      if (get(t, TRACKER_ISSOLVED, 0) != 1) continue;
      sum += vec(t, TRACKER_SOLVE);
      ++count;
    }
    if (count > 0) SetSolved(target, sum * (1.0 / count), 1);
  }

  // Weights: the target's channel is read whole before any key changes it.
  const int32_t frames = end >= start ? end - start + 1 : 0;
  std::vector<double> target_weight(frames);
  for (int32_t i = 0; i < frames; ++i) target_weight[i] = WeightAt(target, start + i);
  for (int32_t i = 0; i < frames; ++i) {
    const int f = start + i;
    if (FindWeightKey(source, f) < 0 && FindWeightKey(target, f) < 0) continue;
    SetWeightKey(target, f, std::min(target_weight[i], std::max(WeightAt(source, f), 0.0)));
  }
  SetStoreInt(s, get(source, TRACKER_ISZWT, 0) && get(target, TRACKER_ISZWT, 0) ? 1 : 0, TRACKER,
              target, TRACKER_ISZWT);

  std::vector<TrackerHist> merged(frames);
  for (int32_t i = 0; i < frames; ++i) {
    const int f = start + i;
    Point ps, pt;
    double ms, mt;
    const int32_t fs = HistAt(source, f, &ps, &ms, 0);
    const int32_t ft = HistAt(target, f, &pt, &mt, 0);
    TrackerHist& h = merged[i];
    h = TrackerHist{(fs | ft) & (kHistVisited | kHistEnabled), 0, 0, 0};
    int count = 0;
    Point sum;
    double merit = 0;
    int32_t flags = 0;
    if (fs & kHistValid) sum = sum + ps, merit += ms, flags |= fs, ++count;
    if (ft & kHistValid) sum = sum + pt, merit += mt, flags |= ft, ++count;
    if (count > 0)
      h = TrackerHist{flags, static_cast<float>(sum.x / count), static_cast<float>(sum.y / count),
                      static_cast<float>(merit / count)};
  }
  WriteMergedTrack(*this, target, start, merged, 1);
  DeleteOffsetKeys(target, 0, kDeleteAllKeys);
  SetStoreInt(s, 1, TRACKER, target, TRACKER_DONE);
}

}  // namespace molt
