// Operations that rewrite several of a tracker's tracks at once: locking, reversing the
// tracking direction and baking the offset into the keys.
#include "graph/key_channels.h"
#include "scene/store_values.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// The search margin an automatic tracker gets when it is locked or unlocked with none.
constexpr double kDefaultSearchU = 0.015;
constexpr double kDefaultSearchV = 0.02;

// A run of tracked frames gets a key after this many frames without one, so that the reversed
// tracker has a reference pattern to start from.
constexpr int kFramesBetweenNewKeys = 8;
constexpr int kNoRecentKey = 16;

}  // namespace

void TrkAxs::SetDone(int32_t tracker, int32_t locked) {
  const int32_t n = HistCount(tracker);
  if (locked && n > 0) {
    // A locked tracker's stored flags answer for it from now on, so positions on frames where
    // it was disabled must go.
    Tab<int32_t> spans;
    EnableSpans(tracker, 0, n - 1, &spans);
    int32_t after = -1;
    for (int32_t i = 0; i + 1 < spans.Count(); i += 2) {
      InvalidateRecords(tracker, after, spans[i]);
      after = spans[i + 1];
    }
    InvalidateRecords(tracker, after, n);
  }
  SetStoreInt(*scene_, locked, TRACKER, tracker, TRACKER_DONE);
  if (SafeStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_BLIP) >= 0) ClearBlipLink(tracker);
  const Point search = SearchDefault(tracker);
  if (search.x == 0 && search.y == 0 &&
      scene_->GetSafeType(TRACKER, tracker, TRACKER_XSRCH) == DT_LIS)
    SetSearchDefault(tracker, Point{kDefaultSearchU, kDefaultSearchV});
}

void TrkAxs::SetBackward(int32_t tracker, int32_t backward) {
  if (Refuses(tracker)) return;
  backward = backward ? 1 : 0;
  if (IsBackward(tracker) == backward) return;
  const int32_t n = HistCount(tracker);
  bool run = false;
  int c = kNoRecentKey;
  int32_t first_anchor = -1, last_anchor = -1;
  const int step = backward ? -1 : 1;
  for (int32_t l = backward ? n - 1 : 0; l >= 0 && l < n; l += step) {
    Point pos;
    const int32_t status = HistAt(tracker, l, &pos, nullptr, 0);
    if (status & kHistKey) {
      run = true;
      c = 0;
    } else if (status & kHistValid) {
      if ((!run && c >= kFramesBetweenNewKeys) || FindOffsetKey(tracker, l) >= 0) {
        SetKey(tracker, l, pos, 0);
        TrackFrame(tracker, l);
        c = 0;
      }
      run = true;
    } else {
      run = false;
    }
    if (status & (kHistKey | kHistValid)) {
      last_anchor = l;
      if (first_anchor < 0) first_anchor = l;
    }
    ++c;
    if (FindOffsetActiveKey(tracker, l) >= 0) {
      c = kNoRecentKey;
      run = false;
    }
  }
  for (int32_t attr : {TRACKER_ENA, TRACKER_HASOFF, TRACKER_HANDANIM})
    BinKeyTrack(*scene_, TRACKER, tracker, attr).Reverse(backward, first_anchor, last_anchor);
  PutBackwardFlag(tracker, backward);
}

void TrkAxs::BakeOutOffset(int32_t tracker) {
  if (Refuses(tracker)) return;
  if (!HasOffsetActiveKeys(tracker)) return;
  const int32_t start = ShotStart(tracker), end = ShotEnd(tracker);
  Tab<int32_t> marked;
  for (int32_t j = start; j <= end; ++j) {
    if (!IsOffsetActiveAt(tracker, j)) continue;
    if (!(FrameStatus(tracker, j) & kHistValid)) continue;
    const TrackerHist h = StoredHistAt(tracker, j);
    SetKey(tracker, j, Point{h.u, h.v} + OffsetAt(tracker, j), 1);
    marked.Append(j);
  }
  DeleteOffsetKeys(tracker, 0, kDeleteAllKeys);
  DeleteOffsetActiveKeys(tracker, 0, kDeleteAllKeys);
  for (int32_t j : marked) TrackFrame(tracker, j);
}

}  // namespace molt
