// Combining the selected trackers of the active object, meant to follow one feature, into one
// new tracker: it takes its settings from the best of them (the primary), the constraints of
// all of them when they agree, and per frame the positions of all of them averaged by their
// solver weights; then it replaces them, locked and selected.
//
// Everything goes through the store inside the caller's undo hold, which the command cancels
// when the result is not 1, so a refused combine leaves no trace.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/key_channels.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/things/item_things.h"
#include "tracking/ops/merged_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// A selected tracker paired with its score; the list is sorted by falling score so its first entry
// becomes the primary and its order drives the conflict checks and the channel merge.
struct Candidate {
  int32_t tracker;
  double score;
};

// Kinds that may be combined with each other only: far, individually solved, other.
int32_t KindOf(const SceneStore& s, int32_t t) {
  // Far wins over individually solved: a tracker that wants far counts as kind 1 even if it is
  // also individually solved.
  if (SafeStoreInt(s, 0, TRACKER, t, TRACKER_WANTFAR)) return 1;
  if (SafeStoreInt(s, 0, TRACKER, t, TRACKER_ISSOLVED) == kIndividSolved) return 2;
  return 0;
}

// Copies the first two components of a channel's default element.
void CopyChannelDefault(SceneStore& s, int32_t from, int32_t to, int32_t attr) {
  // Both trackers must hold the channel as a list; otherwise nothing is copied. Only v[0] and v[1]
  // are replaced, so the rest of the destination's default stays as it was.
  if (s.GetSafeType(TRACKER, from, attr) != DT_LIS || s.GetSafeType(TRACKER, to, attr) != DT_LIS)
    return;
  GenKey src{}, dst{};
  s.GetListDefault(DT_GENKEY, &src, sizeof(src), TRACKER, from, attr);
  s.GetListDefault(DT_GENKEY, &dst, sizeof(dst), TRACKER, to, attr);
  dst.v[0] = src.v[0];
  dst.v[1] = src.v[1];
  s.SetListDefault(DT_GENKEY, &dst, sizeof(dst), TRACKER, to, attr);
}

// The user attributes (name, value) pairs of one tracker onto another: names are texts,
// values numbers or texts. False, with nothing more copied, at an entry of any other kind.
bool CopyUserAttributes(SceneStore& s, int32_t from, int32_t to) {
  // A source without a user-attribute table has nothing to copy, which counts as success.
  if (s.GetSafeType(TRACKER, from, TRACKER_UATTR) != DT_NOD) return true;
  if (s.GetSafeType(TRACKER, to, TRACKER_UATTR) != DT_NOD) s.NewNodeTab(TRACKER, to, TRACKER_UATTR);
  const int32_t n = s.GetCount(TRACKER, from, TRACKER_UATTR);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = s.GetSafeType(TRACKER, from, TRACKER_UATTR, i);
    // Null entries are skipped, leaving the destination's entry at that index untouched.
    if (type == DT_NUL) continue;
    if (type == DT_STR) {
      StringBuf text;
      GetStoreText(s, &text, TRACKER, from, TRACKER_UATTR, i);
      SetStoreText(s, text.Text(), TRACKER, to, TRACKER_UATTR, i);
    } else if (type == DT_DBL && (i & 1)) {
      SetStoreDouble(s, GetStoreDouble(s, TRACKER, from, TRACKER_UATTR, i), TRACKER, to,
                     TRACKER_UATTR, i);
    } else {
      return false;
    }
  }
  return true;
}

// Merges a key channel: the primary's keys all arrive; the others only fill frames still
// without a key, each with the value and key type of its own channel there.
void MergeChannel(SceneStore& s, const std::vector<Candidate>& sorted, int32_t to, int32_t attr) {
  // Candidate 0 is the primary, whose keys overwrite; later candidates only fill frames still
  // free.
  for (size_t c = 0; c < sorted.size(); ++c) {
    GenKeyTrack from(s, 2, TRACKER, sorted[c].tracker, attr);
    std::vector<GenKey> keys(from.keys(), from.keys() + from.count());
    for (const GenKey& key : keys) {
      // Reopened for each key so the frame check sees keys written in earlier iterations,
      // including those from earlier candidates.
      GenKeyTrack into(s, 2, TRACKER, to, attr);
      bool has = false;
      for (int32_t i = 0; i < into.count(); ++i) has = has || into.keys()[i].frame == key.frame;
      if (c > 0 && has) continue;
      double v[2];
      // The value is evaluated from the source channel at the key's frame, then the source key's
      // type is written onto the stored key at the index SetKey2 returned.
      from.Eval2(key.frame, v);
      const int index = into.SetKey2(key.frame, v);
      GenKey stored = into.keys()[index];
      stored.type = key.type;
      s.Set(DT_GENKEY, &stored, sizeof(stored), TRACKER, to, attr, index);
    }
  }
}

}  // namespace

// Turns a CombineTrackers result code into the text shown to the user; codes not listed get the
// generic message.
const char* CombineResultMessage(int result) {
  switch (result) {
    case kCombineTooFew:
      return "Select several trackers to be combined";
    case kCombineMixedKinds:
      return "Trackers must be of similar types to be combined";
    case kCombineConflictingLocks:
      return "Conflicting constraints can not be combined";
    case kCombineConflictingDistances:
      return "Conflicting distance constraints";
    case kCombineConflictingLinks:
      return "Conflicting links";
    case kCombineUnknownUserAttribute:
      return "A tracker's user attributes hold a value of an unknown kind; the trackers can not "
             "be combined";
    default:
      return "Combine could not be executed";
  }
}

int TrkAxs::CombineTrackers() {
  // Without a document the combine is refused as if too few were selected.
  if (!doc_) return kCombineTooFew;
  SceneStore& s = *scene_;
  const int32_t selected = SelectedCount();
  if (selected < 2) return kCombineTooFew;
  const int32_t active = *active_object_;
  const int32_t shot = SafeStoreInt(s, -1, OBJECT, active, OBJ_SHOT);
  const int32_t start = SafeStoreInt(s, 0, SHOT, shot, SHOT_START);
  const int32_t end = SafeStoreInt(s, -1, SHOT, shot, SHOT_END);
  // With no valid shot, start 0 and end -1 give zero frames, so the score and per-frame loops do
  // nothing.
  const int32_t frames = end >= start ? end - start + 1 : 0;
  // The colour attribute checked in scoring follows the alternate-colour display flag.
  const bool alternate = taffy_flags_ && (*taffy_flags_ & kTaffyAltTrackerColor);
  auto get = [&](int32_t t, int32_t attr, int32_t fallback) {
    return SafeStoreInt(s, fallback, TRACKER, t, attr);
  };
  auto getd = [&](int32_t t, int32_t attr) { return SafeStoreDouble(s, 0.0, TRACKER, t, attr); };

  std::vector<Candidate> sorted;
  int32_t kind = -1;
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t t = SelectedAt(i);
    double score = 0;
    const int32_t locks = get(t, TRACKER_AXLOCK, 0);
    // A missing blip link (100000) outweighs everything else; pegging, an axis lock and a link add
    // 10000 each. Example: a locked, exportable tracker with 30 valid frames scores 10000 + 200 +
    // 30 = 10230 and beats an unlocked, exportable one with 500 valid frames at 200 + 500 = 700.
    if (get(t, TRACKER_BLIP, -1) < 0) score += 100000;
    if (locks & kAxisPegged) score += 10000;
    if (locks & kAxisLockMask) score += 10000;
    if (get(t, TRACKER_LINK, -1) >= 0) score += 10000;
    if (get(t, TRACKER_ISZWT, 0)) score -= 1000;
    if (get(t, TRACKER_ISSOLVED, 0)) score += 1000;
    if (get(t, TRACKER_EXPORTABLE, 1)) score += 200;
    if (get(t, TRACKER_ISSEED, 0)) score += 200;
    if (get(t, alternate ? TRACKER_ALTCOLOR : TRACKER_COLOR, kNoChosenColor) != kNoChosenColor)
      score += 200;
    for (int32_t f = start; f <= end; ++f)
      if (HistAt(t, f, nullptr, nullptr, 0) & kHistValid) score += 1;
    const int32_t k = KindOf(s, t);
    // Each tracker is compared with the one before, so all must share one kind; the refusal comes
    // before any new tracker exists.
    if (i > 0 && k != kind) return kCombineMixedKinds;
    kind = k;
    sorted.push_back({t, score});
  }
  // Stable, so trackers with equal scores keep their selection order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  const int32_t primary = sorted[0].tracker;

  const int32_t c = NewTracker(active);
  StringBuf name;
  GetName(primary, &name);
  SetName(c, name.Text());
  PutBackwardFlag(c, IsBackward(primary));
  SetType(c, Type(primary));
  CopyChannelDefault(s, primary, c, TRACKER_SIZE);
  CopyChannelDefault(s, primary, c, TRACKER_XSRCH);
  SetStoreDouble(s, getd(primary, TRACKER_GAIN), TRACKER, c, TRACKER_GAIN);
  SetStoreDouble(s, getd(primary, TRACKER_BRITE), TRACKER, c, TRACKER_BRITE);
  SetMix(c, get(primary, TRACKER_MIX, 0));
  SetStoreInt(s, get(primary, TRACKER_AUTOKEY, 0), TRACKER, c, TRACKER_AUTOKEY);
  SetStoreInt(s, get(primary, TRACKER_COLOR, kNoChosenColor), TRACKER, c, TRACKER_COLOR);
  SetStoreInt(s, get(primary, TRACKER_ALTCOLOR, kNoChosenColor), TRACKER, c, TRACKER_ALTCOLOR);
  if (get(primary, TRACKER_BLIP, -1) < 0) ClearBlipLink(c);
  if (get(primary, TRACKER_WANTFAR, 0)) SetStoreInt(s, 1, TRACKER, c, TRACKER_WANTFAR);
  if (!CopyUserAttributes(s, primary, c)) return kCombineUnknownUserAttribute;

  // Exportable, seed, pegged and polar become the OR over all trackers; axis locks must agree on
  // their values.
  int32_t exportable = 0, seed = 0, pegged = 0, polar = 0, lock_bits = 0, zwts = 0;
  double lock_value[3] = {0, 0, 0};
  Vector near_sum, far_sum;
  int near_count = 0, far_count = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const int32_t t = sorted[i].tracker;
    const int32_t locks = get(t, TRACKER_AXLOCK, 0);
    exportable |= get(t, TRACKER_EXPORTABLE, 1) ? 1 : 0;
    seed |= get(t, TRACKER_ISSEED, 0) ? 1 : 0;
    pegged |= (locks & kAxisPegged) ? 1 : 0;
    polar |= get(t, TRACKER_POLAR, 0);
    const Vector p = SafeStoreValue<Vector>(s, DT_VECTOR, Vector{}, TRACKER, t, TRACKER_SEED);
    const double value[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      // Bit a of the locks marks axis a as locked. With kAxisLockAtZero the locked value is 0
      // instead of the seed's component.
      if (!(locks & (1 << a))) continue;
      const double v = (locks & kAxisLockAtZero) ? 0 : value[a];
      // A conflict only when an earlier tracker already locked this axis: one locking x at a seed
      // of 2 and another locking x at zero refuse the combine.
      if ((lock_bits & (1 << a)) && lock_value[a] != v) return kCombineConflictingLocks;
      lock_value[a] = v;
    }
    lock_bits |= locks & kAxisLockXYZ;
    // Distances and links are compared only with the previous tracker in score order, and only
    // when that one has a non-zero distance or a link.
    if (i > 0) {
      const int32_t prev = sorted[i - 1].tracker;
      const double prev_dist = getd(prev, TRACKER_DIST);
      if (prev_dist != 0 && getd(t, TRACKER_DIST) != prev_dist) return kCombineConflictingDistances;
      const int32_t prev_link = get(prev, TRACKER_LINK, -1);
      if (prev_link >= 0 && get(t, TRACKER_LINK, -1) != prev_link) return kCombineConflictingLinks;
    }
    // Only a solve state of exactly 1 contributes; far solves are collected as directions, near
    // ones as points.
    if (get(t, TRACKER_ISSOLVED, 0) == 1) {
      const Vector solve =
          SafeStoreValue<Vector>(s, DT_VECTOR, Vector{}, TRACKER, t, TRACKER_SOLVE);
      if (get(t, TRACKER_GOTFAR, 0)) {
        far_sum += solve;
        ++far_count;
      } else {
        near_sum += solve;
        ++near_count;
      }
    }
    if (get(t, TRACKER_ISZWT, 0)) ++zwts;
  }

  SetStoreInt(s, exportable, TRACKER, c, TRACKER_EXPORTABLE);
  SetStoreInt(s, seed, TRACKER, c, TRACKER_ISSEED);
  SetPegged(c, pegged);
  // The seed carries the agreed lock values, with 0 on axes no tracker locked.
  if (lock_bits) {
    SetAxisLocks(c, lock_bits);
    SetStoreVector(s, Vector{lock_value[0], lock_value[1], lock_value[2]}, TRACKER, c,
                   TRACKER_SEED);
  }
  // The link and distance come from the lowest-scoring tracker, and only if it has a link.
  const int32_t last = sorted.back().tracker;
  if (get(last, TRACKER_LINK, -1) >= 0) {
    SetStoreInt(s, get(last, TRACKER_LINK, -1), TRACKER, c, TRACKER_LINK);
    SetStoreDouble(s, getd(last, TRACKER_DIST), TRACKER, c, TRACKER_DIST);
  }
  // Near solves are averaged unless the new tracker wants far; otherwise far directions are summed
  // and normalized, so (1,0,0) and (0,1,0) give about (0.707, 0.707, 0).
  if (near_count > 0 && !get(c, TRACKER_WANTFAR, 0)) {
    SetStoreVector(s, near_sum * (1.0 / near_count), TRACKER, c, TRACKER_SOLVE);
    SetStoreInt(s, 1, TRACKER, c, TRACKER_ISSOLVED);
    SetStoreInt(s, 0, TRACKER, c, TRACKER_GOTFAR);
  } else if (far_count > 0) {
    SetStoreVector(s, NormalizeVector(far_sum), TRACKER, c, TRACKER_SOLVE);
    SetStoreInt(s, 1, TRACKER, c, TRACKER_ISSOLVED);
    SetStoreInt(s, 1, TRACKER, c, TRACKER_GOTFAR);
  }
  // The result is a ZWT only when every combined tracker was one.
  if (zwts == static_cast<int>(sorted.size())) SetStoreInt(s, 1, TRACKER, c, TRACKER_ISZWT);
  // Polar bits together with the bit four places above them contradict each other.
  SetStoreInt(s, (polar & (polar >> 4)) ? 0 : polar, TRACKER, c, TRACKER_POLAR);

  MergeChannel(s, sorted, c, TRACKER_SIZE);
  MergeChannel(s, sorted, c, TRACKER_XSRCH);

  // Per frame: the weighted mean of the positions not on a search border, else the plain
  // mean of every position, else no position.
  std::vector<TrackerHist> merged(frames);
  // Builds one history entry per frame of the shot, indexed from the shot's start.
  for (int32_t i = 0; i < frames; ++i) {
    const int f = start + i;
    int32_t any_flags = 0, valid_flags = 0, weighted_flags = 0, valid = 0, key_weights = 0;
    double sx = 0, sy = 0, sfom = 0, wsum = 0, wx = 0, wy = 0, wfom = 0, key_weight_sum = 0;
    for (const Candidate& cand : sorted) {
      double w = WeightAt(cand.tracker, f);
      // Zero, negative and NaN weights all count as 0, since NaN fails the comparison.
      if (!(w > 0)) w = 0;
      Point p;
      double fom;
      const int32_t flags = HistAt(cand.tracker, f, &p, &fom, 0);
      any_flags |= flags & (kHistVisited | kHistEnabled);
      if (flags & kHistValid) {
        ++valid;
        sx += p.x;
        sy += p.y;
        sfom += fom;
        valid_flags |= flags;
        // Positions flagged as on a search border, or with bit 32, are left out of the weighted
        // mean but still count toward the plain mean.
        if (!(flags & (kHistBorder | 32))) {
          wsum += w;
          wx += w * p.x;
          wy += w * p.y;
          wfom += fom;
          weighted_flags |= flags;
        }
      }
      if (FindWeightKey(cand.tracker, f) >= 0) {
        key_weight_sum += w;
        ++key_weights;
      }
    }
    // The new weight key is the mean weight of the trackers keyed at this frame.
    if (key_weights > 0) SetWeightKey(c, f, key_weight_sum / key_weights);
    TrackerHist& h = merged[i];
    // Example: valid positions x = 0.2 with weight 1 and x = 0.5 with weight 3 give (0.2 + 1.5) /
    // 4 = 0.425; if both weights were 0, the plain mean 0.35 would be used instead.
    if (wsum != 0)
      h = TrackerHist{weighted_flags, static_cast<float>(wx / wsum), static_cast<float>(wy / wsum),
                      static_cast<float>(wfom / wsum)};
    else if (valid > 0)
      h = TrackerHist{valid_flags, static_cast<float>(sx / valid), static_cast<float>(sy / valid),
                      static_cast<float>(sfom / valid)};
    else
      h = TrackerHist{any_flags, 0, 0, 0};
  }
  // The merged entries are written starting at the shot's first frame.
  WriteMergedTrack(*this, c, start, merged, 0);

  // Marks the new tracker as done (locked) before the originals are removed.
  SetStoreInt(s, 1, TRACKER, c, TRACKER_DONE);
  // The selected trackers go (those of every object); the combined tracker is then the last
  // row.
  Tab<int32_t> doomed;
  // Gathers the selected trackers of every object, not only the active one.
  for (int32_t t = 0; t < TrackerCount(); ++t)
    if (IsSelected(t)) doomed.Append(t);
  DeleteTrackersThroughHook(*doc_, doomed.Data(), doomed.Count());
  // Relies on the deletion leaving the new tracker as the last row, as the comment above states.
  const int32_t combined = TrackerCount() - 1;
  SetSelected(combined, 1);
  // Refreshes the selection state after selecting the combined tracker, so it is the one left
  // selected.
  RefreshSelected();
  return kCombineDone;
}

}  // namespace molt
