/*
 * After an edit of a tracker's key, UpdateAfterEdit takes one of two follow-ups chosen by the
 * document's display settings, and does nothing for a locked tracker. One regenerates keys from
 * the tracker's zero-weighted solve (AutoKeyFromZWT). The other re-tracks the frames around the
 * edited one in both directions (UpdateMixing). AutoKeyFromZWT marks the tracker zero-weighted
 * while it solves and restores the old setting at the end. Every frame it keys is then tracked
 * again through TrkAxs::TrackFrame.
 */
#include "tracking/track/update_after_edit.h"

#include <vector>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

constexpr int32_t kAutogenForZwts = 1;
constexpr int32_t kAutogenForAll = 2;

int32_t ShotOfTracker(SceneDocument& doc, int32_t tracker) {
  return SafeStoreInt(doc, 0, OBJECT, doc.trackers().ObjectOf(tracker), OBJ_SHOT);
}

}  // namespace

void UpdateAfterEdit(SceneDocument& doc, int32_t tracker, int frame) {
  TrkAxs& trk = doc.trackers();
  if (trk.IsLocked(tracker)) return;
  const int32_t mode = doc.display().autogen_mode;
  const bool zwt = trk.IsZWT(tracker);
  // Auto-generation needs exactly two keys, a nonzero auto-key interval and a path history on the
  // tracker's object; otherwise control falls through to the mixing test.
  if ((mode == kAutogenForAll || (mode == kAutogenForZwts && zwt)) && trk.KeyCount(tracker) == 2 &&
      SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_AUTOKEY) != 0 &&
      doc.GetSafeCount(OBJECT, trk.ObjectOf(tracker), OBJ_PATHHIST) > 0) {
    AutoKeyFromZWT(doc, tracker);
    return;
  }
  if (doc.display().autosmooth && trk.Type(tracker) == TRK_TYPE_MATCH &&
      SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_MIX) != 0) {
    // The two passes write the same tracker's lists (auto-keys, edge switch-offs) while the
    // other reads them, so they run one after the other on this thread.
    UpdateMixing(doc, tracker, frame, -1, 0);
    // Each direction uses its own pattern cache group: 0 going backward, 2 going forward.
    UpdateMixing(doc, tracker, frame, +1, 2);
  }
}

void UpdateMixing(SceneDocument& doc, int32_t tracker, int frame, int step, int slot_group) {
  TrkAxs& trk = doc.trackers();
  int n = SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_MIX);
  const int32_t shot = ShotOfTracker(doc, tracker);
  const int first = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
  const int last = SafeStoreInt(doc, -1, SHOT, shot, SHOT_END);
  // n counts down from TRACKER_MIX and stops at 1, so a mix zone of 5 re-tracks at most 4 frames
  // per direction.
  while (n > 1) {
    frame += step;
    if (frame < first || frame > last) return;
    // A frame never visited, disabled or keyed ends the run, so tracking never spreads past a key.
    if (!(trk.FrameStatus(tracker, frame) & kHistVisited) || !trk.IsEnabledAt(tracker, frame) ||
        trk.FindKey(tracker, frame) >= 0)
      return;
    trk.TrackFrame(tracker, frame, nullptr, nullptr, slot_group);
    --n;
  }
}

void AutoKeyFromZWT(SceneDocument& doc, int32_t tracker) {
  TrkAxs& trk = doc.trackers();
  const int d = SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_AUTOKEY);
  if (d == 0 || trk.KeyCount(tracker) < 2) return;
  const bool was_zwt = trk.IsZWT(tracker);
  // The flag is set only for the duration of the solve and is put back at the end.
  if (!was_zwt) SetStoreInt(doc, 1, TRACKER, tracker, TRACKER_ISZWT);
  trk.RunZWT(tracker);
  if (SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_ISSOLVED) == 1) {
    const int32_t shot = ShotOfTracker(doc, tracker);
    const int s = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
    const int e = SafeStoreInt(doc, -1, SHOT, shot, SHOT_END);
    std::vector<int> keys;
    for (int32_t i = 0; i < trk.KeyCount(tracker); ++i) {
      const int f = trk.KeyAt(tracker, i).frame;
      // Only keys at enabled frames serve as anchors for the spacing.
      if (trk.IsEnabledAt(tracker, f)) keys.push_back(f);
    }
    auto fill = [&](int f) {
      Point p;
      // Frames that are disabled, or where the solved point does not project, get no key.
      if (!trk.IsEnabledAt(tracker, f) || !trk.ProjectSolvedAt(tracker, f, &p)) return;
      trk.SetKey(tracker, f, p, 0);
      trk.TrackFrame(tracker, f, nullptr, nullptr, 0);
    };
    const int n = static_cast<int>(keys.size());
    if (n >= 2 && d > 0) {
      if (!trk.IsBackward(tracker)) {
        // Example, forward tracking: keys at 10 and 30, d = 8, shot 0..40. Before the first key it
        // fills 2. Between the keys it fills 18 and 26. After the last key it fills 38.
        for (int f = keys[0] - d; f >= s; f -= d) fill(f);
        for (int j = 1; j < n; ++j)
          for (int f = keys[j - 1] + d; f < keys[j] && f <= e; f += d) fill(f);
        for (int f = keys[n - 1] + d; f <= e; f += d) fill(f);
      } else {
        // Backward tracking mirrors this: it works from the last key toward the end first, then
        // down between keys, then below the first.
        for (int f = keys[n - 1] + d; f <= e; f += d) fill(f);
        for (int j = n - 1; j >= 1; --j)
          for (int f = keys[j] - d; f > keys[j - 1] && f >= s; f -= d) fill(f);
        for (int f = keys[0] - d; f >= s; f -= d) fill(f);
      }
    }
  }
  if (!was_zwt) SetStoreInt(doc, 0, TRACKER, tracker, TRACKER_ISZWT);
}

}  // namespace molt
