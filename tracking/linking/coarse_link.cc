/*
 * Run must follow the constructor, which reads the shot's size, aspect and big-blip settings and
 * the object's tuning constants once. Run first asks TrackerEstimate, and when that finds nothing
 * and the search is enabled it falls back to the blips. BuildFeatures fills a_ (current frame) and
 * b_ (previous frame), BuildNeighbours links each item to nearby items of its own set, and
 * Hypothesis tries every first-tier current item against every previous item in either tier. Each
 * call of Run rebuilds model_, a_, b_ and candidates_, and the accessors expose what the last call
 * left.
 */
#include "tracking/linking/coarse_link.h"

#include <algorithm>
#include <cmath>

#include "foundation/check.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/config_store.h"
#include "tracking/linking/frame_blips.h"
#include "tracking/linking/link_steps.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Used to wrap an angle difference into about -π..π: for theta = 5, 5 / 2π ≈ 0.80 rounds to 1,
// giving 5 - 2π ≈ -1.28.
constexpr double kTwoPi = 6.283185307179586;


}  // namespace

// Nothing is clamped here: Run caps neighbours, and the readers clamp negative tier sizes,
// neighbour counts and kept counts to zero.
CoarseConstants CoarseConstants::Read(int32_t set) {
  CoarseConstants k;
  k.min_support = TuningStore().GetInt(set, FourCC("m1st"));
  k.first_tier = TuningStore().GetInt(set, FourCC("n1st"));
  k.second_tier = TuningStore().GetInt(set, FourCC("n2nd"));
  k.kept = TuningStore().GetInt(set, FourCC("mmat"));
  k.neighbours = TuningStore().GetInt(set, FourCC("mxad"));
  k.adjacent_radius = TuningStore().GetDouble(set, FourCC("adjd"));
  k.offset_tolerance = TuningStore().GetDouble(set, FourCC("cdis"));
  k.max_pan = TuningStore().GetDouble(set, FourCC("mpan"));
  k.centre_radius = TuningStore().GetDouble(set, FourCC("rctr"));
  k.enabled = TuningStore().GetInt(set, FourCC("enac"));
  return k;
}

CoarseLink::CoarseLink(SceneDocument& doc, int32_t shot, int32_t object, int32_t previous_frame,
                       int32_t current_frame)
    : doc_(doc), shot_(shot), object_(object), previous_(previous_frame), current_(current_frame) {
  width_ = doc.shot_runtimes().Width(shot);
  height_ = doc.shot_runtimes().Height(shot);
  aspect_ = SafeStoreDouble(doc, 1.0, SHOT, shot, SHOT_ASPECT);
  // Twice SHOT_BLIPAR entry 0 over the frame width, with the width floored at 1 against division
  // by zero. Example: entry 8 on a width of 1920 gives 16 / 1920 ≈ 0.0083.
  big_size_ = 2.0 * SafeStoreInt(doc, 0, SHOT, shot, SHOT_BLIPAR, 0) / std::max(width_, 1);
  big_match_ = SafeStoreDouble(doc, 0.0, SHOT, shot, SHOT_BLIPAR, 4);
  big_margin_ = SafeStoreDouble(doc, 0.0, SHOT, shot, SHOT_BLIPAR, 6);
  // The tuning set is the object's OBJ_COCO value, or set 0 when the object has none.
  k_ = CoarseConstants::Read(SafeStoreInt(doc, 0, OBJECT, object, OBJ_COCO));
}

MotionModel2D CoarseLinkModel(SceneDocument& doc, int32_t shot, int32_t object,
                              int32_t previous_frame, int32_t current_frame) {
  CoarseLink link(doc, shot, object, previous_frame, current_frame);
  return link.Run();
}

const MotionModel2D& CoarseLink::Run() {
  // BuildNeighbours passes k_.neighbours as the capacity of arrays sized kMaxAdjacent, so the
  // count must not exceed it.
  if (!MOLT_CHECK(k_.neighbours <= CoarseConstants::kMaxAdjacent))
    k_.neighbours = CoarseConstants::kMaxAdjacent;
  // Reset first, so a run that finds no model returns the default MotionModel2D rather than the
  // previous result.
  model_ = MotionModel2D{};
  if (TrackerEstimate(&model_)) return model_;
  if (k_.enabled == 0) return model_;

  // The current frame must go to a_ and the previous one to b_: ConstellationAgrees reads r's
  // neighbours from a_ and s's from b_.
  BuildFeatures(current_, &a_);
  BuildFeatures(previous_, &b_);
  // Current items keep only first-tier neighbours and previous items neighbours from either tier,
  // matching which items Hypothesis pairs.
  BuildNeighbours(&a_, a_.t1);
  BuildNeighbours(&b_, b_.t2);
  candidates_.clear();
  // Cost grows as t1 × t2 pairs, each testing up to t1 blips for support.
  for (int32_t i = 0; i < a_.t1; ++i)
    for (int32_t j = 0; j < b_.t2; ++j) Hypothesis(i, j);
  // candidates_ is sorted by ascending mean_distance, so entry 0 is the closest-matching
  // hypothesis; its dx, dy are current minus previous positions.
  if (!candidates_.empty())
    model_ = MotionModel2D::Translation(candidates_[0].dx, candidates_[0].dy);
  return model_;
}

bool CoarseLink::TrackerEstimate(MotionModel2D* out) const {
  const TrkAxs& trk = doc_.trackers();
  std::vector<Point> prev, cur;
  const int32_t n = trk.ObjectTrackerCount(object_);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = trk.ObjectTrackerAt(object_, i);
    // Negative tracker indices and hidden trackers are skipped, as are trackers without a valid
    // position on either frame.
    if (t < 0 || !trk.IsShown(t)) continue;
    Point p, c;
    if (!(trk.HistAt(t, previous_, &p, nullptr, 0) & kHistValid)) continue;
    if (!(trk.HistAt(t, current_, &c, nullptr, 0) & kHistValid)) continue;
    prev.push_back(p);
    cur.push_back(c);
  }
  // False hands the work to the blip search in Run.
  if (prev.empty()) return false;

  Point mp{0, 0}, mc{0, 0};
  for (size_t i = 0; i < prev.size(); ++i) {
    mp = mp + prev[i];
    mc = mc + cur[i];
  }
  mp = mp * (1.0 / prev.size());
  mc = mc * (1.0 / cur.size());
  // With one tracker there is no centroid offset to measure a rotation from, so only its motion is
  // used.
  if (prev.size() == 1) {
    *out = MotionModel2D::Translation(mc.x - mp.x, mc.y - mp.y);
    return true;
  }
  // The rotation of the last tracker whose centred positions both differ from zero: a
  // rotation about the previous centroid carried onto the current one.
  double theta = 0;
  for (size_t i = 0; i < prev.size(); ++i) {
    const Point p = prev[i] - mp, c = cur[i] - mc;
    if ((p.x == 0 && p.y == 0) || (c.x == 0 && c.y == 0)) continue;
    theta = std::atan2(c.y, c.x) - std::atan2(p.y, p.x);
    theta -= kTwoPi * std::nearbyint(theta / kTwoPi);
  }
  // The model maps a previous point p to R(p - mp) + mc, with R the rotation by theta; ax0 and ay0
  // are the x and y of mc - R·mp. When no tracker lies off the centroids, theta stays 0 and the
  // model is the translation mc - mp.
  const double cs = std::cos(theta), sn = std::sin(theta);
  MotionModel2D m;
  m.kind = MotionModel2D::kLinear;
  m.axx = cs;
  m.axy = -sn;
  m.ax0 = sn * mp.y - cs * mp.x + mc.x;
  m.ayx = sn;
  m.ayy = cs;
  m.ay0 = -sn * mp.x - cs * mp.y + mc.y;
  *out = m;
  return true;
}

// The set is emptied first, so a frame without blips leaves zero tiers and an empty item list.
void CoarseLink::BuildFeatures(int32_t frame, CoarseFeatureSet* set) const {
  set->items.clear();
  set->t1 = set->t2 = 0;
  const BlipSpan blips = ReadFrameBlips(doc_, shot_, frame);
  if (blips.count == 0) return;
  // The large detection pass writes its blips first: the leading run of one size.
  const int16_t size = blips[0].size;
  // Only the object's blips within that leading run are taken; each item keeps the blip's list
  // index and a copy of the blip.
  for (int32_t i = 0; i < blips.count && blips[i].size == size; ++i)
    if (blips[i].obj == object_) set->items.push_back({i, blips[i], {}});
  // Stable, so that equal amplitudes keep their list order and every run sorts alike.
  std::stable_sort(set->items.begin(), set->items.end(),
                   [](const auto& x, const auto& y) { return x.copy.amplitude > y.copy.amplitude; });
  const int32_t n = static_cast<int32_t>(set->items.size());
  auto amp = [&](int32_t i) { return set->items[i].copy.amplitude; };
  // t1 starts at first_tier clamped to 0..n and grows while the amplitude at index t1 equals the
  // next one; t2 adds second_tier beyond t1 and grows the same way, so t1 ≤ t2 ≤ n.
  int32_t t1 = std::min(std::max(k_.first_tier, 0), n);
  while (t1 + 1 < n && amp(t1) == amp(t1 + 1)) ++t1;
  int32_t t2 = std::min(t1 + std::max(k_.second_tier, 0), n);
  while (t2 + 1 < n && amp(t2) == amp(t2 + 1)) ++t2;
  set->t1 = t1;
  set->t2 = t2;
  // Items are added in order, so a grid index is also the item index that Nearest and ClearMatch
  // return.
  set->grid.Init(t2, width_, height_, aspect_, nullptr);
  for (int32_t i = 0; i < t2; ++i) {
    const Blip& b = set->items[i].copy;
    set->grid.Add(b.type, 0, b.u, b.v);
  }
}

// Each item's list holds up to k indices within adjacent_radius, minus the item itself and any
// index at or above `within`.
void CoarseLink::BuildNeighbours(CoarseFeatureSet* set, int32_t within) const {
  const int32_t k = std::max(k_.neighbours, 0);
  int32_t idx[CoarseConstants::kMaxAdjacent];
  double dist[CoarseConstants::kMaxAdjacent];
  for (int32_t i = 0; i < set->t2; ++i) {
    auto& item = set->items[i];
    item.neighbours.clear();
    if (k == 0) continue;
    const int32_t found =
        set->grid.Nearest(k_.adjacent_radius, -1, 0, item.copy.u, item.copy.v, idx, dist, k);
    for (int32_t f = 0; f < found; ++f)
      if (idx[f] != i && idx[f] < within) item.neighbours.push_back(idx[f]);
  }
}

bool CoarseLink::ConstellationAgrees(const CoarseFeatureSet::Item& r,
                                     const CoarseFeatureSet::Item& s) const {
  // Example: an offset tolerance of 1.5 with a big size of 0.0083 allows 0.0125 of offset error.
  // An item without neighbours agrees with anything.
  const double tol = k_.offset_tolerance * big_size_;
  for (int32_t n : r.neighbours) {
    const Blip& nb = a_.items[n].copy;
    const double ox = static_cast<double>(nb.u) - r.copy.u, oy = static_cast<double>(nb.v) - r.copy.v;
    bool found = false;
    for (int32_t m : s.neighbours) {
      const Blip& mb = b_.items[m].copy;
      if (!BlipKindsCompatible(mb.type, nb.type)) continue;
      const double ex = static_cast<double>(mb.u) - s.copy.u - ox;
      const double ey = static_cast<double>(mb.v) - s.copy.v - oy;
      if (std::sqrt(ex * ex + ey * ey) <= tol) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

int32_t CoarseLink::ClearMatch(const BlipGrid& grid, int32_t kind, float x, float y,
                               double* distance) const {
  int32_t idx[2];
  double d[2];
  const int32_t found = grid.Nearest(big_match_, kind, 0, x, y, idx, d, 2);
  // *distance is written only on a clear match.
  if (!ClearNearest(found, d, big_margin_)) return -1;
  *distance = d[0];
  return idx[0];
}

// dx, dy run from the previous item s to the current item r. Support is built by shifting each
// first-tier current blip back by the translation, finding its clear match in b_, shifting that
// forward again and requiring a clear match back onto the same blip.
void CoarseLink::Hypothesis(int32_t i, int32_t j) {
  const auto& r = a_.items[i];
  const auto& s = b_.items[j];
  if (std::fabs(r.copy.u) > k_.centre_radius || std::fabs(r.copy.v) > k_.centre_radius) return;
  const float dx = r.copy.u - s.copy.u, dy = r.copy.v - s.copy.v;
  if (std::fabs(dx) > k_.max_pan || std::fabs(dy) > k_.max_pan) return;
  if (!ConstellationAgrees(r, s)) return;

  int32_t support = 0;
  double sum = 0;
  for (int32_t a = 0; a < a_.t1; ++a) {
    const Blip& ab = a_.items[a].copy;
    double forward = 0, back = 0;
    const int32_t b = ClearMatch(b_.grid, ab.type, ab.u - dx, ab.v - dy, &forward);
    if (b < 0) continue;
    const Blip& bb = b_.items[b].copy;
    if (ClearMatch(a_.grid, bb.type, bb.u + dx, bb.v + dy, &back) != a) continue;
    ++support;
    sum += forward + back;
  }
  // The zero test keeps the division below safe when min_support is 0 or less. Example: support 4
  // with summed distances 0.02 gives a mean of 0.005.
  if (support < k_.min_support || support == 0) return;

  const CoarseCandidate c{i, j, dx, dy, support, sum / support};
  // upper_bound places the new candidate after equal means, so earlier hypotheses win ties.
  auto at = std::upper_bound(candidates_.begin(), candidates_.end(), c.mean_distance,
                             [](double m, const CoarseCandidate& x) { return m < x.mean_distance; });
  const int32_t kept = std::max(k_.kept, 0);
  // A full list rejects a candidate that would land at its end; otherwise it is inserted and the
  // last one trimmed. Example: kept 3 with means 1, 2, 4 and a new 3 gives 1, 2, 3. With kept 0
  // nothing is ever stored.
  if (at == candidates_.end() && static_cast<int32_t>(candidates_.size()) >= kept) return;
  candidates_.insert(at, c);
  if (static_cast<int32_t>(candidates_.size()) > kept) candidates_.resize(kept);
}

}  // namespace molt
