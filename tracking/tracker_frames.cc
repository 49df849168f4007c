/*
 * Builds the TrackerFrames view from the tracker's row: the records, lock and direction, and the
 * enable and offset-active key lists. When the offset-active track has any key that turns it on,
 * the offset channel is evaluated once per record here, so reading a frame later costs no call.
 */
#include "tracking/tracker_frames.h"

#include "graph/key_channels.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"
#include "tracking/trk_nodes.h"

namespace molt {

TrackerFrames::TrackerFrames(const TrkAxs& trackers, int32_t tracker)
    : trackers_(&trackers), tracker_(tracker) {
  const NodeTab* row = trk::Row(trackers.scene(), TRACKER, tracker);
  if (!row) return;
  const ListHdr* records = trk::List(row, TRACKER_HIST, DT_TRACKERHIST, sizeof(TrackerHist));
  records_ = trk::Elems<TrackerHist>(records);
  count_ = records_ ? records->Count() : 0;
  locked_ = trk::Int(row, TRACKER_DONE, 0);
  backward_ = trk::Int(row, TRACKER_BWD, 0);
  const ListHdr* ena = trk::List(row, TRACKER_ENA, DT_ENABLEKEY, 4);
  enabled_.keys = trk::Elems<int32_t>(ena);
  enabled_.count = trk::Count(ena);
  const ListHdr* hasoff = trk::List(row, TRACKER_HASOFF, DT_ENABLEKEY, 4);
  offset_active_.keys = trk::Elems<int32_t>(hasoff);
  offset_active_.count = trk::Count(hasoff);
  bool ever_active = false;
  for (int32_t i = 0; i < offset_active_.count; ++i)
    ever_active = ever_active || BinKeyTrack::KeyIsOn(offset_active_.keys[i]);
  // With no "on" key or no records, offsets_ stays empty.
  if (!ever_active || count_ == 0) return;
  offsets_.assign(static_cast<size_t>(count_), Point{});
  // If the offset channel is not a list, the records keep the zero offsets assigned just above.
  if (trackers.scene().GetSafeType(TRACKER, tracker, TRACKER_OFFSET) != DT_LIS) return;
  GenKeyTrack offset(trackers.scene(), 2, TRACKER, tracker, TRACKER_OFFSET);
  for (int32_t f = 0; f < count_; ++f) {
    // Frames whose offset is inactive keep a zero entry, which HistAt never adds.
    if (!IsOffsetActiveAt(f)) continue;
    double v[2];
    offset.Eval2(f, v);
    offsets_[f] = Point{v[0], v[1]};
  }
}

}  // namespace molt
