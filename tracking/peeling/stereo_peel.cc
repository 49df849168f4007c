/*
 * Carries out the stereo peel in five fixed steps. Votes are counted frame by frame over the left
 * context's range, flattened into (left, votes, right) triples sorted strongest first, grouped
 * into clusters, picked greedily and made into named, linked tracker pairs. Each eye's EyeMatcher
 * records a candidate's cluster in cluster_of, which AddClusterMember keeps in step with the
 * member lists; a negative entry means the candidate is still free. Merge leaves empty slots that
 * Cluster removes before it computes jitter. Selection scores and occupies each cluster in both
 * eyes' contexts.
 */
#include "tracking/peeling/stereo_peel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/check.h"
#include "imaging/shot_queries.h"
#include "scene/datum_types.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/linking/frame_blips.h"
#include "tracking/peeling/peel_eval.h"
#include "tracking/peeling/peel_trackers.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Frame ranges are inclusive, so trails sharing one frame overlap: 10–20 and 20–30 overlap, while
// 10–20 and 21–30 do not.
bool Overlaps(const PeelMember& m, const PeelCandidate& c) {
  return m.last_frame >= c.first_frame && c.last_frame >= m.first_frame;
}
bool Overlaps(const PeelMember& a, const PeelMember& b) {
  return a.last_frame >= b.first_frame && b.last_frame >= a.first_frame;
}
bool AnyOverlap(const std::vector<PeelMember>& a, const std::vector<PeelMember>& b) {
  for (const PeelMember& x : a)
    for (const PeelMember& y : b)
      if (Overlaps(x, y)) return true;
  return false;
}

// The highest n of the scene's trackers named "Tracker<n>...", 0 when none is.
int32_t HighestTrackerNumber(SceneDocument& doc) {
  int32_t top = 0;
  StringBuf name;
  for (int32_t t = 0; t < doc.trackers().TrackerCount(); ++t) {
    doc.trackers().GetName(t, &name);
    int n = 0;
    // sscanf needs only the prefix and a number: "Tracker12L" gives 12, while "Tracker" or
    // "MyTracker3" count nothing.
    if (std::sscanf(name.Text(), "Tracker%d", &n) == 1) top = std::max(top, n);
  }
  return top;
}

}  // namespace

void AddClusterMember(std::vector<PeelMember>* members, EyeMatcher& matcher, int32_t candidate,
                      int32_t cluster) {
  const PeelCandidate& c = *matcher.candidates()[candidate];
  const PeelMember m{candidate, c.first_frame, c.last_frame};
  // The comparison puts the new member after every member that starts on the same frame or
  // earlier. With first frames 5, 12 and 30, a member starting at 12 goes before 30.
  auto at = std::upper_bound(members->begin(), members->end(), m.first_frame,
                             [](int32_t f, const PeelMember& x) { return f < x.first_frame; });
  members->insert(at, m);
  matcher.cluster_of()[candidate] = cluster;
}

// The frame range and wanted count come from the left context only.
StereoPeel::StereoPeel(PeelContext& left, PeelContext& right)
    : left_(left),
      right_(right),
      first_(left.first_frame()),
      last_(left.last_frame()),
      max_count_(left.max_count()),
      left_eye_(left),
      right_eye_(right) {}

StereoPeel::~StereoPeel() = default;

void StereoPeel::Run() {
  CountVotes();
  CollectVotes();
  Cluster();
  Select();
  MakeTrackers();
}

// Both eyes advance in lockstep. Pairs are counted only on frames that both eyes reach, each eye
// against the other's blip map, and each eye follows its own links whenever it advanced.
void StereoPeel::CountVotes() {
  for (int32_t f = first_; f <= last_; ++f) {
    const bool a = left_eye_.AdvanceFrame(f);
    const bool b = right_eye_.AdvanceFrame(f);
    if (a && b) {
      left_eye_.IndexBlips(f);
      right_eye_.IndexBlips(f);
      left_eye_.CountPairs(f, right_eye_.blip_map());
      right_eye_.CountPairs(f, left_eye_.blip_map());
    }
    if (a) left_eye_.FollowLinks(f);
    if (b) right_eye_.FollowLinks(f);
    // Stops early once both matchers report that all their trails have ended.
    if (left_eye_.AllEnded() && right_eye_.AllEnded()) break;
  }
}

void StereoPeel::CollectVotes() {
  votes_.clear();
  votes_.reserve(left_eye_.pair_entries() + right_eye_.pair_entries());
  const auto& lp = left_eye_.pairs();
  for (int32_t i = 0; i < static_cast<int32_t>(lp.size()); ++i)
    for (const auto& [v, r] : lp[i]) votes_.push_back({i, v, r});
  const auto& rp = right_eye_.pairs();
  for (int32_t j = 0; j < static_cast<int32_t>(rp.size()); ++j)
    for (const auto& [v, l] : rp[j]) votes_.push_back({l, v, j});
  // Sorting on votes alone with a stable sort keeps equal votes in collection order, left eye's
  // first, so clustering is repeatable.
  std::stable_sort(votes_.begin(), votes_.end(),
                   [](const VoteTriple& a, const VoteTriple& b) { return a.votes > b.votes; });
}

void StereoPeel::Cluster() {
  clusters_.clear();
  auto& lc = left_eye_.cluster_of();
  auto& rc = right_eye_.cluster_of();
  // Strongest vote first. Two free candidates start a new cluster. A free candidate joins its
  // partner's cluster on its own eye's side only if it overlaps no member there in time.
  // Candidates in two different clusters try a merge. A pair already in one cluster changes
  // nothing.
  for (const VoteTriple& t : votes_) {
    const int32_t cl = lc[t.left], cr = rc[t.right];
    if (cl < 0 && cr < 0) {
      const int32_t id = static_cast<int32_t>(clusters_.size());
      clusters_.push_back(std::make_unique<PeelCluster>());
      AddClusterMember(&clusters_[id]->left, left_eye_, t.left, id);
      AddClusterMember(&clusters_[id]->right, right_eye_, t.right, id);
    } else if (cl < 0) {
      const PeelCandidate& c = *left_eye_.candidates()[t.left];
      auto& members = clusters_[cr]->left;
      if (std::none_of(members.begin(), members.end(), [&](const PeelMember& m) { return Overlaps(m, c); }))
        AddClusterMember(&members, left_eye_, t.left, cr);
    } else if (cr < 0) {
      const PeelCandidate& c = *right_eye_.candidates()[t.right];
      auto& members = clusters_[cl]->right;
      if (std::none_of(members.begin(), members.end(), [&](const PeelMember& m) { return Overlaps(m, c); }))
        AddClusterMember(&members, right_eye_, t.right, cl);
    } else if (cl != cr) {
      // A refused merge leaves both clusters as they were.
      Merge(cl, cr);
    }
  }
  clusters_.erase(std::remove(clusters_.begin(), clusters_.end(), nullptr), clusters_.end());
  for (auto& c : clusters_) {
    // Jitter is the root mean square of member jitters weighted by frame count. Members of 0.2
    // over 10 frames and 0.4 over 30 frames give sqrt((0.04·10 + 0.16·30)/40) = sqrt(0.13) ≈ 0.36.
    // A cluster with no frames gets 0.
    double sum = 0, points = 0;
    for (const auto* side : {&c->left, &c->right})
      for (const PeelMember& m : *side) {
        const EyeMatcher& eye = side == &c->left ? left_eye_ : right_eye_;
        const double j = eye.candidates()[m.candidate]->jitter;
        const double n = m.last_frame - m.first_frame + 1;
        sum += j * j * n;
        points += n;
      }
    c->jitter = points > 0 ? std::sqrt(sum / points) : 0;
  }
}

bool StereoPeel::Merge(int32_t a, int32_t b) {
  PeelCluster& ca = *clusters_[a];
  PeelCluster& cb = *clusters_[b];
  // The merge is all or nothing: any time overlap between members of the same eye refuses it,
  // while overlaps across eyes do not count.
  if (AnyOverlap(cb.left, ca.left) || AnyOverlap(cb.right, ca.right)) return false;
  for (const PeelMember& m : cb.left) AddClusterMember(&ca.left, left_eye_, m.candidate, a);
  for (const PeelMember& m : cb.right) AddClusterMember(&ca.right, right_eye_, m.candidate, a);
  // The slot stays as null so other cluster indices stay valid during the vote loop; Cluster
  // removes null slots afterwards.
  clusters_[b].reset();
  return true;
}

// Each member is scored in its own eye's context.
double StereoPeel::Score(const PeelCluster& c) const {
  double sum = 0;
  for (const PeelMember& m : c.left) sum += left_.Score(*left_eye_.candidates()[m.candidate]);
  for (const PeelMember& m : c.right) sum += right_.Score(*right_eye_.candidates()[m.candidate]);
  return sum;
}

int32_t StereoPeel::Spanning(const PeelCluster& c) const {
  int32_t n = 0;
  for (const PeelMember& m : c.left) n += left_.Spans(*left_eye_.candidates()[m.candidate]) ? 1 : 0;
  for (const PeelMember& m : c.right) n += right_.Spans(*right_eye_.candidates()[m.candidate]) ? 1 : 0;
  return n;
}

// The room passed to each eye is all clusters, chosen and remaining, plus that eye's existing
// trackers; the total stays the same as picks move clusters.
void StereoPeel::RefreshCellWeights(int32_t picks) {
  const int32_t clusters = static_cast<int32_t>(chosen_.size() + clusters_.size());
  left_.RefreshCellWeights(picks, max_count_, clusters + left_.existing());
  right_.RefreshCellWeights(picks, max_count_, clusters + right_.existing());
}

void StereoPeel::Select() {
  const int32_t period = CellWeightPeriod(max_count_);
  int32_t picks = 0, under = max_count_, spanning = 1;
  while (picks < max_count_ || (under != 0 && spanning != 0)) {
    if (picks % period == 0) RefreshCellWeights(picks);
    // Under-covered frames of both eyes are added, so picking continues while either eye lacks
    // coverage.
    under = right_.FrameWeights(picks) + left_.FrameWeights(picks);
    auto measure = [&](int32_t i, double* score, double* jitter) {
      *score = Score(*clusters_[i]);
      *jitter = clusters_[i]->jitter;
      // Spans when any member in either eye spans.
      return Spanning(*clusters_[i]) > 0;
    };
    const PeelPick best = EvaluatePick(static_cast<int32_t>(clusters_.size()), measure);
    spanning = best.spanning;
    if (best.index < 0) break;
    // Moved out before erase, which shifts the clusters that follow.
    std::unique_ptr<PeelCluster> c = std::move(clusters_[best.index]);
    clusters_.erase(clusters_.begin() + best.index);
    // Both eyes are occupied so the next scores see the added coverage.
    for (const PeelMember& m : c->left) left_.Occupy(*left_eye_.candidates()[m.candidate]);
    for (const PeelMember& m : c->right) right_.Occupy(*right_eye_.candidates()[m.candidate]);
    chosen_.push_back(std::move(c));
    ++picks;
  }
}

int32_t StereoPeel::MakeEyeTracker(int32_t object, EyeMatcher& eye,
                                   const std::vector<PeelMember>& members) {
  // An empty member list fails the check and gives -1.
  if (!MOLT_CHECK(!members.empty())) return -1;
  SceneDocument& doc = left_.doc();
  TrkAxs& trk = doc.trackers();
  const PeelCandidate& head = *eye.candidates()[members[0].candidate];
  int32_t t = -1;
  // The tracker is built from the first member's trail; a single member needs nothing more.
  BlipAxs(doc).TrackerFromBlip(&t, object, head.first_frame, head.first_blip);
  if (t < 0 || members.size() == 1) return t;
  const int64_t ruid = GetStoreId(doc, TRACKER, t, TRACKER_RUID);
  const int32_t shot = eye.ctx().shot();
  const int32_t limit = ShotFrameSpan(doc, shot);
  SetStoreInt(doc, 0, TRACKER, t, TRACKER_DONE);
  for (size_t k = 1; k < members.size(); ++k) {
    const PeelCandidate& c = *eye.candidates()[members[k].candidate];
    // Each later member enables the tracker on its first frame and disables it on the frame after
    // its last.
    trk.SetEnableKey(t, c.first_frame, 1);
    int32_t blip = c.first_blip;
    // Walks the trail through following until its last frame, a negative link, a blip missing from
    // the frame, or the shot's frame span.
    for (int32_t f = c.first_frame; blip >= 0 && f <= c.last_frame; ++f) {
      if (!MOLT_CHECK(f < limit)) break;
      // Skipped frames are marked visited without a position, and blip does not advance, so the
      // same index is looked up on the next frame.
      if (IsSkippedFrame(doc, shot, f)) {
        trk.SetHistAt(t, f, kHistVisited, Point{0, 0}, 0, 1);
        continue;
      }
      const BlipSpan blips = ReadFrameBlips(doc, shot, f);
      if (!blips.Has(blip)) break;
      Blip b = blips[blip];
      // The blip is stamped with the tracker's ruid and written back, and the tracker is keyed at
      // the blip's position.
      b.trk = ruid;
      BlipAxs(doc).SetBlip(shot, f, blip, b);
      trk.SetKey(t, f, Point{b.u, b.v}, 1);
      trk.SetHistAt(t, f, kHistVisited | kHistEnabled | kHistValid | kHistKey, Point{b.u, b.v}, 0, 1);
      blip = b.following;
    }
    trk.SetEnableKey(t, c.last_frame + 1, 0);
  }
  SetStoreInt(doc, 1, TRACKER, t, TRACKER_DONE);
  return t;
}

void StereoPeel::MakeTrackers() {
  SceneDocument& doc = left_.doc();
  TrkAxs& trk = doc.trackers();
  int32_t number = HighestTrackerNumber(doc);
  const int32_t dominant = SafeStoreInt(doc, 0, SHOT, left_.shot(), SHOT_STDOMIN);
  char name[48];
  for (const auto& c : chosen_) {
    const int32_t lt = MakeEyeTracker(left_.object(), left_eye_, c->left);
    const int32_t rt = MakeEyeTracker(right_.object(), right_eye_, c->right);
    // The pair is named and linked only when both eyes gave a tracker. Otherwise the number is not
    // used, and any lone tracker stays unnamed and unlinked.
    if (lt < 0 || rt < 0) continue;
    ++number;
    std::snprintf(name, sizeof(name), "Tracker%dL", number);
    trk.SetName(lt, name);
    std::snprintf(name, sizeof(name), "Tracker%dR", number);
    trk.SetName(rt, name);
    // With the left shot's setting at 1 or 3, the left tracker links to the right one and its lock
    // bits are changed. Otherwise the right tracker links to the left one, gets locks 7 and is
    // pegged.
    if (dominant == 1 || dominant == 3) {
      SetStoreInt(doc, rt, TRACKER, lt, TRACKER_LINK);
      const int32_t locks = SafeStoreInt(doc, 0, TRACKER, lt, TRACKER_AXLOCK);
      SetStoreInt(doc, (locks & ~8) | 7 | 0x10, TRACKER, lt, TRACKER_AXLOCK);
    } else {
      SetStoreInt(doc, lt, TRACKER, rt, TRACKER_LINK);
      trk.SetAxisLocks(rt, 7);
      trk.SetPegged(rt, 1);
    }
    // Left then right, as trackers() documents.
    trackers_.push_back(lt);
    trackers_.push_back(rt);
  }
}

}  // namespace molt
