// A tracker's position keys (TRACKER_KEY) and per-frame records (TRACKER_HIST).
//
// The record readers are the per-tracker, per-frame hot path of views and solvers. Each call
// walks to the tracker once; loops over many frames build a TrackerFrames view
// (tracking/tracker_frames.h) instead, which answers the same from pointers bound once.
#include <algorithm>

#include "foundation/check.h"
#include "panels/warn_locked.h"
#include "scene/store_values.h"
#include "tracking/bin_key_track.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_frames.h"
#include "tracking/trk_axs.h"
#include "tracking/trk_nodes.h"

namespace molt {
namespace {

const ListHdr* KeyList(const NodeTab* row) {
  return trk::List(row, TRACKER_KEY, DT_TRACKERKEY, sizeof(TrackerKey));
}

const ListHdr* HistList(const NodeTab* row) {
  return trk::List(row, TRACKER_HIST, DT_TRACKERHIST, sizeof(TrackerHist));
}

bool OnAt(const NodeTab* row, int32_t attr, int frame, int32_t backward) {
  const ListHdr* list = trk::List(row, attr, DT_ENABLEKEY, 4);
  return BinKeyTrack::StateAt(trk::Elems<int32_t>(list), trk::Count(list), frame, backward);
}

bool OnAt(const NodeTab* row, int32_t attr, int frame) {
  return OnAt(row, attr, frame, trk::Int(row, TRACKER_BWD, 0));
}

// Index of the key at the frame (found = true), or where one would be inserted.
int32_t SearchKeys(const TrackerKey* keys, int32_t n, int frame, bool* found) {
  const TrackerKey* at =
      std::partition_point(keys, keys + n, [&](const TrackerKey& k) { return k.frame < frame; });
  *found = at != keys + n && at->frame == frame;
  return static_cast<int32_t>(at - keys);
}

}  // namespace

// ---- Position keys

int32_t TrkAxs::KeyCount(int32_t tracker) const {
  return trk::Count(KeyList(trk::Row(*scene_, TRACKER, tracker)));
}

TrackerKey TrkAxs::KeyAt(int32_t tracker, int32_t index) const {
  const ListHdr* list = KeyList(trk::Row(*scene_, TRACKER, tracker));
  if (!list) return TrackerKey{-1, 0, 0};
  return trk::Elem<TrackerKey>(list, index);
}

int32_t TrkAxs::FindKey(int32_t tracker, int frame) const {
  const ListHdr* list = KeyList(trk::Row(*scene_, TRACKER, tracker));
  bool found;
  const int32_t i = SearchKeys(trk::Elems<TrackerKey>(list), trk::Count(list), frame, &found);
  return found ? i : -1;
}

bool TrkAxs::IsKeyed(int32_t tracker, int frame) const {
  return FindKey(tracker, frame) >= 0 && IsEnabledAt(tracker, frame);
}

Point TrkAxs::KeyPos(int32_t tracker, int32_t index, int raw) const {
  const TrackerKey key = KeyAt(tracker, index);
  Point p{key.u, key.v};
  if (!raw && key.frame >= 0 && IsOffsetActiveAt(tracker, key.frame))
    p = p + OffsetAt(tracker, key.frame);
  return p;
}

void TrkAxs::SetKey(int32_t tracker, int frame, const Point& pos, int raw) {
  if (!MOLT_CHECK(frame >= 0)) return;
  if (Refuses(tracker)) return;
  Point p = pos;
  if (!raw && IsOffsetActiveAt(tracker, frame)) p = p - OffsetAt(tracker, frame);
  const TrackerKey key{frame, static_cast<float>(p.x), static_cast<float>(p.y)};
  const ListHdr* list = KeyList(trk::Row(*scene_, TRACKER, tracker));
  if (!list) return;
  bool found;
  const int32_t n = list->Count();
  const int32_t i = SearchKeys(trk::Elems<TrackerKey>(list), n, frame, &found);
  if (!found && i < n) scene_->Insert(1, TRACKER, tracker, TRACKER_KEY, i);
  scene_->Set(DT_TRACKERKEY, &key, sizeof(key), TRACKER, tracker, TRACKER_KEY, i);
  HandInterpolate(tracker, frame, 0);
}

void TrkAxs::DeleteKey(int32_t tracker, int32_t index) {
  if (Refuses(tracker)) return;
  if (index < 0 || index >= KeyCount(tracker)) return;
  scene_->Delete(1, TRACKER, tracker, TRACKER_KEY, index);
}

void TrkAxs::DeleteKeyRange(int32_t tracker, int first, int last) {
  if (Refuses(tracker)) return;
  const ListHdr* list = KeyList(trk::Row(*scene_, TRACKER, tracker));
  const TrackerKey* keys = trk::Elems<TrackerKey>(list);
  const int32_t n = trk::Count(list);
  bool found;
  const int32_t from = SearchKeys(keys, n, first, &found);
  int32_t to = from;
  Tab<int32_t> frames;
  while (to < n && keys[to].frame <= last) frames.Append(keys[to++].frame);
  if (to > from) scene_->Delete(to - from, TRACKER, tracker, TRACKER_KEY, from);
  const int32_t records = HistCount(tracker);
  for (int32_t f : frames) {
    if (f < 0 || f >= records) continue;
    TrackerHist h = StoredHistAt(tracker, f);
    if (!(h.flags & kHistKey)) continue;
    h.flags &= ~kHistKey;
    scene_->Set(DT_TRACKERHIST, &h, sizeof(h), TRACKER, tracker, TRACKER_HIST, f);
  }
}

// ---- Per-frame records

int32_t TrkAxs::HistCount(int32_t tracker) const {
  return trk::Count(HistList(trk::Row(*scene_, TRACKER, tracker)));
}

TrackerHist TrkAxs::StoredHistAt(int32_t tracker, int frame) const {
  return trk::Elem<TrackerHist>(HistList(trk::Row(*scene_, TRACKER, tracker)), frame);
}

int32_t TrkAxs::FrameStatus(int32_t tracker, int frame) const {
  const NodeTab* row = trk::Row(*scene_, TRACKER, tracker);
  const bool locked = trk::Int(row, TRACKER_DONE, 0) != 0;
  return FrameStatusOf(locked, !locked && OnAt(row, TRACKER_ENA, frame),
                       trk::Elem<TrackerHist>(HistList(row), frame).flags);
}

// One frame through one walk to the tracker; loops over frames use a TrackerFrames view,
// which binds the tracker once.
int32_t TrkAxs::HistAt(int32_t tracker, int frame, Point* pos, double* merit, int raw) const {
  const NodeTab* row = trk::Row(*scene_, TRACKER, tracker);
  const TrackerHist h = trk::Elem<TrackerHist>(HistList(row), frame);
  const int32_t backward = trk::Int(row, TRACKER_BWD, 0);  // read once for both tracks
  if (merit) *merit = h.merit;
  if (pos) {
    *pos = Point{h.u, h.v};
    if (!raw && (h.flags & kHistValid) && OnAt(row, TRACKER_HASOFF, frame, backward))
      *pos = *pos + OffsetAt(tracker, frame);
  }
  const bool locked = trk::Int(row, TRACKER_DONE, 0) != 0;
  return FrameStatusOf(locked, !locked && OnAt(row, TRACKER_ENA, frame, backward), h.flags);
}

Point TrkAxs::PosAt(int32_t tracker, int frame, int raw) const {
  Point p;
  HistAt(tracker, frame, &p, nullptr, raw);
  return p;
}

void TrkAxs::SetHistAt(int32_t tracker, int frame, int32_t flags, const Point& pos,
                       double merit, int raw) {
  if (!MOLT_CHECK(frame >= 0)) return;
  // One walk to the tracker answers the lock and the offset state (tracking passes write
  // every tracker once per frame). No view: one frame's state is all a write needs, and a view
  // of a tracker with an offset would evaluate the offset at every record.
  const NodeTab* row = trk::Row(*scene_, TRACKER, tracker);
  // The record's line is fetched while the lock and offset are read and the store walks to
  // it again: passes write one frame of many trackers, and each record is a cache miss.
  if (const ListHdr* records = HistList(row); records && frame < records->Count())
    __builtin_prefetch(records->Data() + static_cast<int64_t>(frame) * sizeof(TrackerHist), 1);
  if (trk::Int(row, TRACKER_DONE, 0) != 0) {
    WarnLocked();
    return;
  }
  Point p = pos;
  if (!raw && (flags & kHistValid) && OnAt(row, TRACKER_HASOFF, frame)) p = p - OffsetAt(tracker, frame);
  const TrackerHist h{flags, static_cast<float>(p.x), static_cast<float>(p.y),
                      static_cast<float>(merit)};
  scene_->Set(DT_TRACKERHIST, &h, sizeof(h), TRACKER, tracker, TRACKER_HIST, frame);
}

void TrkAxs::ClearTrack(int32_t tracker) {
  if (Refuses(tracker)) return;
  const int32_t n = HistCount(tracker);
  if (n > 0) scene_->Delete(n, TRACKER, tracker, TRACKER_HIST, 0);
}

void TrkAxs::InvalidateRecords(int32_t tracker, int after, int before) {
  const int32_t n = HistCount(tracker);
  const int32_t from = after + 1 > 0 ? after + 1 : 0;
  const int32_t to = before < n ? before : n;
  for (int32_t f = from; f < to; ++f) {
    TrackerHist h = StoredHistAt(tracker, f);
    if (!(h.flags & kHistValid)) continue;
    h.flags &= ~(kHistValid | kHistEnabled);
    scene_->Set(DT_TRACKERHIST, &h, sizeof(h), TRACKER, tracker, TRACKER_HIST, f);
  }
}

}  // namespace molt
