// The tracking step; see tracking_step.h.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "scene/document/scene_document.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/track/match_feature.h"
#include "tracking/track/track_images.h"
#include "tracking/track/track_request.h"
#include "tracking/track/tracking_step.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// History flag sets written by the tracking step for a key, a tracked frame and a frame where
// matching was tried and lost; kHistBorder may be OR-ed onto kTracked.
constexpr int32_t kKeyed = kHistVisited | kHistEnabled | kHistValid | kHistKey;  // 15
constexpr int32_t kTracked = kHistVisited | kHistEnabled | kHistValid;           // 7
constexpr int32_t kLost = kHistVisited | kHistEnabled;                           // 3

// The frame size and the valid area the edge test uses.
struct FrameGeometry {
  int32_t width = 0, height = 0;
  double bounds[4] = {0, 0, 0, 0};
};

// With a context, the size and bounds come from it, and the partner shot gets its own bounds;
// without one, both are read from the document on every call.
FrameGeometry GeometryFor(TrkAxs& trk, int32_t shot, int frame, const TrackFrameContext* ctx) {
  FrameGeometry g;
  if (ctx) {
    g.width = ctx->width;
    g.height = ctx->height;
    const double* b = shot == ctx->partner_shot ? ctx->partner_bounds : ctx->bounds;
    for (int i = 0; i < 4; ++i) g.bounds[i] = b[i];
    return g;
  }
  TrackFrameSize(trk.doc(), shot, &g.width, &g.height);
  TrackImageBounds(trk.doc(), shot, frame, g.bounds);
  return g;
}

// The pattern box of half-size `size` at `pos` comes within 1.5 pixels of the valid area.
bool NearEdge(const FrameGeometry& g, const Point& pos, const Point& size) {
  // The margin is normalised. With bounds[0] = -0.9995 and mx = 0.0016, a box whose left side
  // pos.x - size.x is -0.998 counts as near, because -0.9979 > -0.998; any one side suffices.
  const double mx = 3.0 / g.width, my = 3.0 / g.height;
  return g.bounds[0] + mx > pos.x - size.x || pos.x + size.x > g.bounds[2] - mx ||
         g.bounds[1] + my > pos.y - size.y || pos.y + size.y > g.bounds[3] - my;
}

bool Finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A position the matchers can take: finite and within two frame widths of the frame (farther
// ones, from a damaged scene, would overflow the pixel arithmetic).
bool Usable(const Point& p) { return Finite(p) && std::fabs(p.x) <= 4 && std::fabs(p.y) <= 4; }

// A pattern half-size or search margin as the matchers can use it: a damaged scene's negative,
// huge or not-a-number value becomes 0 or the whole frame (2 units), never a pixel count that
// overflows.
Point SaneExtent(const Point& p) {
  // isfinite is tested first because std::clamp would pass not-a-number through; infinities also
  // become 0, not 2.
  auto one = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 2.0) : 0.0; };
  return Point{one(p.x), one(p.y)};
}

// The feature's position in the reference frame, as stored. A key whose frame has not been
// tracked yet has no record: its key position stands for it.
Point ReferencePos(TrkAxs& trk, int32_t tracker, int ref_frame) {
  // A valid stored record wins over the key, so a key frame already tracked gives its recorded
  // position; with neither, the record's u, v are returned as they are and callers test them with
  // Usable.
  const TrackerHist h = trk.StoredHistAt(tracker, ref_frame);
  if (h.flags & kHistValid) return Point{h.u, h.v};
  const int32_t key = trk.FindKey(tracker, ref_frame);
  if (key >= 0) {
    const TrackerKey k = trk.KeyAt(tracker, key);
    return Point{k.u, k.v};
  }
  return Point{h.u, h.v};
}

int RecordOutcome(TrkAxs& trk, int32_t tracker, int frame, int32_t outcome) {
  // The flags are written under the recursive write lock with an empty position and zero merit.
  std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
  trk.SetHistAt(tracker, frame, outcome, Point{}, 0, 0);
  return outcome;
}

// Blends the match towards the match against the next key over the mixing zone; returns
// whether it did.
bool MixTowardsNextKey(TrkAxs& trk, const TrackRequest& first_request, int first_result,
                       bool offset_active, Point* pos, double* merit) {
  const int32_t tracker = first_request.tracker;
  // TRACKER_MIX is the mixing zone in frames; zero or less, or a tracker type other than a match,
  // turns mixing off.
  const int32_t m = SafeStoreInt(trk.scene(), 0, TRACKER, tracker, TRACKER_MIX);
  if (first_request.type != TRK_TYPE_MATCH || m <= 0) return false;
  const int frame = first_request.frame;
  const int32_t next = trk.ReferenceKey(tracker, frame, 1);
  if (next < 0) return false;
  // Example: frame 10, next key 13, mix 5, reference key 4 gives d = 3, span = min(6, 9) = 6 and w
  // = 0.5, halfway between the two matches. At the next key itself d = 0, so the second match
  // alone is used.
  const int d = std::abs(frame - next);
  if (d > m) return false;
  if (trk.IsOffsetActiveAt(tracker, next) != offset_active) return false;
  const int span = std::min(m + 1, std::abs(next - first_request.ref_frame));
  double w = span > 0 ? double(d) / span : 0;
  TrackRequest second = first_request;
  second.ref_frame = next;
  const Point ref = ReferencePos(trk, tracker, next);
  if (!Usable(ref)) return false;
  second.ref_x = ref.x;
  second.ref_y = ref.y;
  second.slot_group = first_request.slot_group + 1;
  Point p2;
  double m2 = 0;
  // Only a refined second match is blended; a border or failed one leaves the first match as it is
  // and returns false.
  if (MatchFeature(trk, second, &p2, &m2) != kMatchRefined) return false;
  // A first match at the border takes the second match in full.
  if (first_result == kMatchBorder) w = 0;
  *pos = Point{(pos->x - p2.x) * w + p2.x, (pos->y - p2.y) * w + p2.y};
  *merit = (*merit - m2) * w + m2;
  return true;
}

int TrackFrameInner(TrkAxs& trk, int32_t tracker, int frame, int* keys_made,
                    TrackFrameContext* ctx, int slot_group) {
  // The order matters: a disabled frame records only kHistVisited even when it holds a key, and an
  // enabled key records its key position as kKeyed without any matching.
  const int32_t key = trk.FindKey(tracker, frame);
  if (!trk.IsEnabledAt(tracker, frame)) return RecordOutcome(trk, tracker, frame, kHistVisited);
  if (key >= 0) {
    const TrackerKey k = trk.KeyAt(tracker, key);
    std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
    trk.SetHistAt(tracker, frame, kKeyed, Point{k.u, k.v}, 0, 1);
    return kKeyed;
  }
  SceneStore& scene = trk.scene();
  const int32_t shot = trk.ShotOf(tracker);
  const Point size = SaneExtent(trk.SizeRawAt(tracker, frame));
  const Point search = SaneExtent(trk.SearchAt(tracker, frame));
  const int32_t ref_frame = trk.ReferenceKey(tracker, frame, 0);
  Point pred;
  // Without a prediction, a reference key or a finite prediction, the frame is recorded as lost.
  if (!trk.PredictPos(tracker, frame, &pred) || ref_frame < 0 || !Finite(pred))
    return RecordOutcome(trk, tracker, frame, kLost);
  const Point ref = ReferencePos(trk, tracker, ref_frame);
  if (!Usable(ref)) return RecordOutcome(trk, tracker, frame, kLost);
  const bool offset_active = trk.IsOffsetActiveAt(tracker, frame);
  if (offset_active) pred = pred - trk.OffsetAt(tracker, frame);
  if (!Usable(pred)) return RecordOutcome(trk, tracker, frame, kLost);

  const FrameGeometry g = GeometryFor(trk, shot, frame, ctx);
  // Unless TRACKER_CLIFF is set, a pattern box near the valid area's edge sets an off enable key
  // at this frame and records the frame as visited only.
  if (!SafeStoreInt(scene, 0, TRACKER, tracker, TRACKER_CLIFF) && NearEdge(g, pred, size)) {
    std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
    trk.SetEnableKey(tracker, frame, 0);
    trk.SetHistAt(tracker, frame, kHistVisited, Point{}, 0, 0);
    return kHistVisited;
  }

  TrackRequest q;
  q.tracker = tracker;
  q.type = trk.Type(tracker);
  q.light_invariant = SafeStoreInt(scene, 0, SHOT, shot, kShotLightInvariantAttr);
  q.filter = SafeStoreInt(scene, 0, SHOT, shot, SHOT_SUPVFILT);
  q.hirez = UsableHirez(SafeStoreInt(scene, 1, SHOT, shot, SHOT_HIREZ));
  q.frame = frame;
  q.shot = shot;
  q.width = g.width;
  q.height = g.height;
  q.ref_frame = ref_frame;
  q.ref_x = ref.x;
  q.ref_y = ref.y;
  q.pred_x = pred.x;
  q.pred_y = pred.y;
  q.size_x = size.x;
  q.size_y = size.y;
  q.search_x = search.x;
  q.search_y = search.y;
  q.slot_group = slot_group;
  q.channel = SafeStoreInt(scene, 0, TRACKER, tracker, TRACKER_CHANNEL);
  q.context = ctx;
  Point pos;
  double merit = 0;
  // kNoMatch records a loss. Any other result is a position, possibly blended toward the next key,
  // and its kMatchBorder bit adds kHistBorder to the record.
  const int found = MatchFeature(trk, q, &pos, &merit);
  if (found == kNoMatch) return RecordOutcome(trk, tracker, frame, kLost);
  MixTowardsNextKey(trk, q, found, offset_active, &pos, &merit);
  const int32_t status = (found & kMatchBorder) ? kTracked | kHistBorder : kTracked;

  // With TRACKER_AUTOKEY k > 0, a frame at least k frames from its reference key becomes a key.
  // For example, k = 10, reference 20 and frame 30 give a key at the matched position with zero
  // merit, and keys_made, when given, counts it.
  const int32_t k = SafeStoreInt(scene, 0, TRACKER, tracker, TRACKER_AUTOKEY);
  // The lock is taken only after matching, so the writes are serialised but the image work is not.
  std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
  if (k > 0 && std::abs(frame - ref_frame) >= k) {
    trk.SetHistAt(tracker, frame, kKeyed, pos, 0, 1);
    trk.SetKey(tracker, frame, pos, 1);
    if (keys_made) ++*keys_made;
    return kKeyed;
  }
  trk.SetHistAt(tracker, frame, status, pos, merit, 1);
  return status;
}

}  // namespace

int TrackFrameStep(TrkAxs& trk, int32_t tracker, int frame, int* keys_made,
                   TrackFrameContext* ctx, int slot_group) {
  // Locked and planar trackers are not matched; the frame's recorded flags are returned unchanged.
  if (trk.IsLocked(tracker)) return trk.HistAt(tracker, frame, nullptr, nullptr, 0);
  // Planar trackers follow their corners in planar tracking; what is recorded stands.
  if (trk.Type(tracker) == TRK_TYPE_PLANAR) return trk.HistAt(tracker, frame, nullptr, nullptr, 0);
  int result;
  // A hand-animated frame is interpolated under the write lock, and the flags of the record this
  // produces are returned.
  if (trk.IsHandAnimatedAt(tracker, frame)) {
    {
      std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
      trk.HandInterpolate(tracker, frame, 1);
    }
    result = trk.HistAt(tracker, frame, nullptr, nullptr, 0);
  } else {
    result = TrackFrameInner(trk, tracker, frame, keys_made, ctx, slot_group);
  }
  // RunZWT follows every step of a tracker for which IsZWT holds, whatever the outcome.
  if (trk.IsZWT(tracker)) trk.RunZWT(tracker);
  return result;
}

// Applies the tracking step's edge test to the document's geometry and the raw pattern size;
// without a finite prediction it answers false.
bool WouldLeaveImage(TrkAxs& trk, int32_t tracker, int frame) {
  Point pred;
  if (!trk.PredictPos(tracker, frame, &pred) || !Finite(pred)) return false;
  if (trk.IsOffsetActiveAt(tracker, frame)) pred = pred - trk.OffsetAt(tracker, frame);
  const FrameGeometry g = GeometryFor(trk, trk.ShotOf(tracker), frame, nullptr);
  return NearEdge(g, pred, trk.SizeRawAt(tracker, frame));
}

void ClearHistAt(TrkAxs& trk, int32_t tracker, int frame) {
  std::lock_guard<std::recursive_mutex> lock(trk.write_lock());
  // Zero flags leave the frame without kHistVisited, so it reads as never visited.
  trk.SetHistAt(tracker, frame, 0, Point{}, 0, 0);
}

}  // namespace molt
