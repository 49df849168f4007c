// Stereo peeling: both eyes of a stereo pair peeled together, so that every feature is taken
// in both eyes at once and its two trackers are linked.
//
// Votes count, frame by frame, how often a candidate of one eye holds the blip the stereo
// linking matched to a blip held by a candidate of the other eye. Strongest votes first, the
// candidates are grouped into clusters, each one feature as a chain of trails disjoint in time
// in each eye. Clusters are picked greedily by the coverage they add in both eyes, and each
// picked cluster becomes one tracker per eye, named as a pair and linked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tracking/peeling/eye_matcher.h"
#include "tracking/peeling/peel_context.h"

namespace molt {

struct PeelMember {
  int32_t candidate;
  int32_t first_frame, last_frame;
};

struct PeelCluster {
  std::vector<PeelMember> left, right;  // each ordered by first frame
  double jitter = 0;
};

struct VoteTriple {
  int32_t left;
  int32_t votes;
  int32_t right;
};

// Inserts the candidate before the first member that starts later and records its cluster.
void AddClusterMember(std::vector<PeelMember>* members, EyeMatcher& matcher, int32_t candidate,
                      int32_t cluster);

class StereoPeel {
 public:
  StereoPeel(PeelContext& left, PeelContext& right);
  ~StereoPeel();

  // Votes, clusters, selection and trackers.
  void Run();

  void CollectVotes();
  void Cluster();
  // Moves cluster b into a unless some members of one eye overlap in time; true when merged.
  bool Merge(int32_t a, int32_t b);
  void Select();
  void MakeTrackers();
  // The tracker of one eye following every member's trail; returns its index.
  int32_t MakeEyeTracker(int32_t object, EyeMatcher& matcher, const std::vector<PeelMember>& members);

  double Score(const PeelCluster& c) const;
  int32_t Spanning(const PeelCluster& c) const;

  const std::vector<VoteTriple>& votes() const { return votes_; }
  const std::vector<std::unique_ptr<PeelCluster>>& clusters() const { return clusters_; }
  const std::vector<std::unique_ptr<PeelCluster>>& chosen() const { return chosen_; }
  // The trackers made, left and right eye of each chosen cluster in turn.
  const std::vector<int32_t>& trackers() const { return trackers_; }

 private:
  void CountVotes();
  void RefreshCellWeights(int32_t picks);

  PeelContext& left_;
  PeelContext& right_;
  int32_t first_, last_, max_count_;
  EyeMatcher left_eye_, right_eye_;
  std::vector<VoteTriple> votes_;
  std::vector<std::unique_ptr<PeelCluster>> clusters_;
  std::vector<std::unique_ptr<PeelCluster>> chosen_;
  std::vector<int32_t> trackers_;
};

}  // namespace molt
