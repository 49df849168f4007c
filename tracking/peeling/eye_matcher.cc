/*
 * Carries one eye's candidates through the frames for the stereo vote count. The constructor sorts
 * the candidates by first frame, so the window [first_open_, first_waiting_) only ever advances.
 * AdvanceFrame moves the window and seeds candidates that start on the frame. FollowLinks steps
 * each active candidate's blip along its link, IndexBlips maps the frame's blips back to the
 * candidates holding them, and CountPairs reads the shot's cross index for the frame and tallies
 * votes against the other eye's blip map. Frames must come in increasing order, because neither
 * window index moves back.
 */
#include "tracking/peeling/eye_matcher.h"

#include <algorithm>

#include "scene/datum_types.h"
#include "scene/document/scene_document.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/linking/frame_blips.h"

namespace molt {
namespace {

constexpr int32_t kInitialMapSize = 20000;

}  // namespace

// cands_ refers to the context's own vector, so this sort reorders the context's candidates too.
EyeMatcher::EyeMatcher(PeelContext& ctx) : ctx_(ctx), cands_(ctx.candidates()) {
  std::stable_sort(cands_.begin(), cands_.end(), [](const PeelCandidate* a, const PeelCandidate* b) {
    return a->first_frame != b->first_frame ? a->first_frame < b->first_frame
                                            : a->last_frame < b->last_frame;
  });
  pairs_.resize(cands_.size());
  current_.assign(cands_.size(), -1);
  cluster_of_.assign(cands_.size(), -1);
  map_.reserve(kInitialMapSize);
}

bool EyeMatcher::AdvanceFrame(int32_t frame) {
  if (IsSkippedFrame(ctx_.doc(), ctx_.shot(), frame)) return false;
  const int32_t n = static_cast<int32_t>(cands_.size());
  while (first_open_ < n && cands_[first_open_]->last_frame < frame) ++first_open_;
  while (first_waiting_ < n && cands_[first_waiting_]->first_frame <= frame) {
    // A candidate whose first frame was skipped is passed over with its blip left at -1.
    if (cands_[first_waiting_]->first_frame == frame)
      current_[first_waiting_] = cands_[first_waiting_]->first_blip;
    ++first_waiting_;
  }
  return true;
}

void EyeMatcher::FollowLinks(int32_t frame) {
  const BlipSpan blips = ReadFrameBlips(ctx_.doc(), ctx_.shot(), frame);
  for (int32_t i = first_open_; i < first_waiting_; ++i)
    if (Active(i, frame) && blips.Has(current_[i])) current_[i] = blips[current_[i]].following;
}

void EyeMatcher::IndexBlips(int32_t frame) {
  const int32_t n = ReadFrameBlips(ctx_.doc(), ctx_.shot(), frame).count;
  // Reserves half again as much, so 30000 blips reserve 45000.
  if (n > static_cast<int32_t>(map_.capacity())) map_.reserve(n + n / 2);
  map_.assign(n, -1);
  for (int32_t i = first_open_; i < first_waiting_; ++i)
    if (Active(i, frame) && current_[i] >= 0 && current_[i] < n) map_[current_[i]] = i;
}

void EyeMatcher::CountPairs(int32_t frame, const std::vector<int32_t>& other_map) {
  const SceneStore& s = ctx_.doc();
  const int32_t shot = ctx_.shot();
  if (s.GetSafeType(SHOT, shot, SHOT_XBINDEX) != DT_NOD) return;
  if (s.GetSafeType(SHOT, shot, SHOT_XBINDEX, frame) != DT_INTARRAY) return;
  const int32_t bytes = s.GetLen(SHOT, shot, SHOT_XBINDEX, frame);
  const int32_t len = bytes / 4;
  if (len < 1) return;
  const auto* cross =
      static_cast<const int32_t*>(s.DatumPtr(DT_INTARRAY, bytes, SHOT, shot, SHOT_XBINDEX, frame));
  if (!cross) return;
  const int32_t others = static_cast<int32_t>(other_map.size());
  for (int32_t i = first_open_; i < first_waiting_; ++i) {
    if (!Active(i, frame)) continue;
    // A cross index made before the blips were found again may point anywhere: only indexes
    // inside both eyes' present lists count.
    const int32_t b = current_[i];
    if (b < 0 || b >= len) continue;
    const int32_t e = cross[b];
    if (e < 0 || e >= others) continue;
    const int32_t o = other_map[e];
    if (o < 0) continue;
    auto& table = pairs_[i];
    auto it = std::find_if(table.begin(), table.end(), [&](const auto& p) { return p.second == o; });
    if (it != table.end()) {
      ++it->first;
    } else {
      table.emplace_back(1, o);
      ++pair_entries_;
    }
  }
}

}  // namespace molt
