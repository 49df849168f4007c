// One eye's side of the stereo peel's vote count. Walking the frames in order, the matcher
// keeps a window over the eye's candidates sorted by first frame, follows each active
// candidate's trail one blip per frame, maps the frame's blips to the candidates holding
// them, and counts, per candidate, the frames on which the stereo linking matched its blip to
// a blip held by a candidate of the other eye.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tracking/peeling/peel_context.h"

namespace molt {

class EyeMatcher {
 public:
  // Sorts the context's candidates by first frame, then last frame.
  explicit EyeMatcher(PeelContext& ctx);

  // False on a skipped frame; otherwise moves the window to the frame and gives candidates
  // that start there their first blip.
  bool AdvanceFrame(int32_t frame);
  // Moves every active candidate on to the blip its current blip links to.
  void FollowLinks(int32_t frame);
  // Maps the frame's blips to the active candidates holding them.
  void IndexBlips(int32_t frame);
  // Counts a vote for each active candidate whose blip the stereo linking matched to a blip of
  // the other eye held by one of its candidates.
  void CountPairs(int32_t frame, const std::vector<int32_t>& other_map);

  PeelContext& ctx() const { return ctx_; }
  const std::vector<PeelCandidate*>& candidates() const { return cands_; }
  const std::vector<int32_t>& blip_map() const { return map_; }
  // {votes, other eye's candidate} per candidate.
  const std::vector<std::vector<std::pair<int32_t, int32_t>>>& pairs() const { return pairs_; }
  int32_t pair_entries() const { return pair_entries_; }
  bool AllEnded() const { return first_open_ >= static_cast<int32_t>(cands_.size()); }
  std::vector<int32_t>& cluster_of() { return cluster_of_; }

 private:
  bool Active(int32_t i, int32_t frame) const {
    return cands_[i]->first_frame <= frame && frame <= cands_[i]->last_frame;
  }

  PeelContext& ctx_;
  std::vector<PeelCandidate*>& cands_;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> pairs_;
  std::vector<int32_t> current_;
  int32_t first_open_ = 0;     // the first candidate not yet known to have ended
  int32_t first_waiting_ = 0;  // the first candidate not yet started
  std::vector<int32_t> map_;
  int32_t pair_entries_ = 0;
  std::vector<int32_t> cluster_of_;
};

}  // namespace molt
