/*
 * Re-tracks a set of trackers frame by frame over a shot. When the key-spacing setting is above 1,
 * FineTune clears each tracker's done flag and makes it a match tracker with size and search keys
 * from the scene settings. It then thins the keys to the spacing and runs the trackers on every
 * frame, with the shot's handheld mode set to predict from the recorded position. Afterwards it
 * restores the mode and sets done again. RefineKeys instead moves each valid keyed frame to the
 * spot LocateSpot finds, in parallel when workers exist. Both passes report progress and stop at
 * the next frame once cancel is nonzero.
 */
#include "tracking/track/fine_tune.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/track/match_feature.h"
#include "tracking/track/run_trackers.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

constexpr int32_t kRetrackAtExisting = 3;  // prediction: the position already recorded
constexpr int kDeleteAllKeys = 8;

struct FineTuneSettings {
  int32_t spacing;
  double size, aspect, u_search, v_search;
};

// Each value has a default for when the scene lacks it: spacing 1, size 0.02, aspect 1.0 and both
// searches 0.02.
FineTuneSettings ReadSettings(const SceneDocument& doc) {
  return {SafeStoreInt(doc, 1, SCENE, SCENE_FTUNE_KSPACE),
          SafeStoreDouble(doc, 0.02, SCENE, SCENE_FTUNE_TSIZE),
          SafeStoreDouble(doc, 1.0, SCENE, SCENE_FTUNE_TASP),
          SafeStoreDouble(doc, 0.02, SCENE, SCENE_FTUNE_USRCH),
          SafeStoreDouble(doc, 0.02, SCENE, SCENE_FTUNE_VSRCH)};
}

// The trackers and the shot of a pass.
int32_t CollectTrackers(SceneDocument& doc, int32_t object, int selected_only, Tab<int32_t>* out) {
  TrkAxs& trk = doc.trackers();
  if (selected_only) {
    const int32_t n = trk.SelectedCount();  // rebuilt first when out of date
    for (int32_t i = 0; i < n; ++i) out->Append(trk.SelectedAt(i));
    // Selected trackers use the active shot; otherwise the object's own shot is used.
    return doc.active_shot();
  }
  const int32_t n = trk.ObjectTrackerCount(object);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = trk.ObjectTrackerAt(object, i);
    // Indices outside the tracker table are skipped.
    if (t >= 0 && t < trk.TrackerCount()) out->Append(t);
  }
  return SafeStoreInt(doc, 0, OBJECT, object, OBJ_SHOT);
}

// One size key and one search key at frame 0 from the settings.
void ResetSizeAndSearch(TrkAxs& trk, int32_t t, const FineTuneSettings& s) {
  // Deleting first leaves exactly one size key and one search key, both at frame 0.
  trk.DeleteSizeKeys(t, 0, kDeleteAllKeys);
  trk.SetSizeAspectAt(t, 0, s.size, s.aspect);
  trk.DeleteSearchKeys(t, 0, kDeleteAllKeys);
  trk.PutSearchKey(t, 0, Point{s.u_search, s.v_search});
}

// Keeps every `spacing`-th key of each fully keyed stretch (its first and its last stay).
void ThinKeys(TrkAxs& trk, int32_t t, int first, int last, int spacing) {
  int k = first;
  while (k <= last) {
    if (trk.FindKey(t, k) < 0) {
      ++k;
      continue;
    }
    // Take spacing 3 with keys at every frame 10..20. The first step finds keys 10..13, deletes
    // 11..12 and resumes at 13. The same repeats until only 10, 13, 16, 19 and 20 (the last of the
    // stretch) are left.
    const int limit = std::min(k + spacing, last);
    int i = k + 1;
    while (i <= limit && trk.FindKey(t, i) >= 0) ++i;
    if (i - 1 - k >= 2) trk.DeleteKeyRange(t, k + 1, i - 2);
    // The max keeps k moving when the key has no keyed neighbour, that is when i equals k + 1.
    k = std::max(k + 1, i - 1);
  }
}

void Progress(std::atomic<double>* progress, int f, int first, int last) {
  // For example, first 0, last 99 and f 33 give 33.3. A one-frame shot reports 100 instead of
  // dividing by zero.
  if (progress) progress->store(last > first ? 100.0 * (f - first) / (last - first) : 100.0);
}

bool Cancelled(const std::atomic<int>* cancel) { return cancel && cancel->load() != 0; }

}  // namespace

int FineTune(SceneDocument& doc, int32_t object, int selected_only, int make_gold,
             std::atomic<double>* progress, const std::atomic<int>* cancel) {
  const FineTuneSettings s = ReadSettings(doc);
  // With a spacing of 1 or less, thinning is skipped and the keys are refined in place.
  if (s.spacing <= 1) return RefineKeys(doc, object, selected_only, progress, cancel);
  TrkAxs& trk = doc.trackers();
  Tab<int32_t> list;
  const int32_t shot = CollectTrackers(doc, object, selected_only, &list);
  const int first = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
  // With no stored end, last is -1 and the frame loops do not run.
  const int last = SafeStoreInt(doc, -1, SHOT, shot, SHOT_END);
  for (int32_t t : list) {
    // Clearing done first unlocks the tracker, so the setters below are not refused.
    SetStoreInt(doc, 0, TRACKER, t, TRACKER_DONE);
    if (make_gold) trk.ClearBlipLink(t);
    trk.SetType(t, TRK_TYPE_MATCH);
    ResetSizeAndSearch(trk, t, s);
    trk.SetMix(t, s.spacing);
    SetStoreInt(doc, 0, TRACKER, t, TRACKER_AUTOKEY);
    ThinKeys(trk, t, first, last, s.spacing);
  }
  const int32_t mode = SafeStoreInt(doc, 1, SHOT, shot, SHOT_HANDHELD);
  // The handheld mode is saved and restored after the loop, even when the pass is cancelled. While
  // it is set, the pass predicts each frame from the position already recorded.
  SetStoreInt(doc, kRetrackAtExisting, SHOT, shot, SHOT_HANDHELD);
  for (int f = first; f <= last && !Cancelled(cancel); ++f) {
    RunTrackers(doc, kRunEither, f, &list);
    Progress(progress, f, first, last);
  }
  SetStoreInt(doc, mode, SHOT, shot, SHOT_HANDHELD);
  for (int32_t t : list) {
    SetStoreInt(doc, s.spacing, TRACKER, t, TRACKER_AUTOKEY);
    // Each tracker ends locked again, with its autokey set to the spacing.
    SetStoreInt(doc, 1, TRACKER, t, TRACKER_DONE);
  }
  return 0;
}

int RefineKeys(SceneDocument& doc, int32_t object, int selected_only,
               std::atomic<double>* progress, const std::atomic<int>* cancel) {
  const FineTuneSettings s = ReadSettings(doc);
  TrkAxs& trk = doc.trackers();
  Tab<int32_t> list;
  const int32_t shot = CollectTrackers(doc, object, selected_only, &list);
  const int first = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
  const int last = SafeStoreInt(doc, -1, SHOT, shot, SHOT_END);
  for (int32_t t : list) {
    SetStoreInt(doc, 0, TRACKER, t, TRACKER_DONE);
    ResetSizeAndSearch(trk, t, s);
  }
  for (int f = first; f <= last && !Cancelled(cancel); ++f) {
    RefineTrackerTask task(doc, f, list);
    // With workers, the list is split across them one tracker per chunk; otherwise a single call
    // covers the whole list on this thread.
    if (PoolWorkerCount() > 0) {
      ParallelFor(task, 0, list.Count(), 1);
    } else {
      task.Run(0, list.Count(), 0);
    }
    Progress(progress, f, first, last);
  }
  for (int32_t t : list) SetStoreInt(doc, 1, TRACKER, t, TRACKER_DONE);
  return 0;
}

void RefineTrackerTask::Run(int32_t start, int32_t count, int32_t) {
  TrkAxs& trk = doc_.trackers();
  for (int32_t i = start; i < start + count; ++i) {
    const int32_t t = list_[i];
    Point pos;
    double merit = 0;
    const int32_t flags = trk.HistAt(t, frame_, &pos, &merit, 0);
    // Only frames with both the valid and the key bits are refined; all others are left as they
    // are.
    if ((flags & (kHistValid | kHistKey)) != (kHistValid | kHistKey)) continue;
    // When LocateSpot finds no match, the existing key stays.
    if (LocateSpot(trk, t, frame_, search_pixels_, &pos, &merit) == kNoMatch) continue;
    // The spot search runs without the lock; only the two writes are serialized across workers.
    std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
    trk.SetKey(t, frame_, pos, 0);
    // The record keeps its original flags, key bit included.
    trk.SetHistAt(t, frame_, flags, pos, merit, 0);
  }
}

}  // namespace molt
