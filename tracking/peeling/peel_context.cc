/*
 * Keeps the per-frame coverage state used to score peel candidates. Setup reads the settings and
 * sizes every per-frame array, so it must run first. CountExisting then fills the grids with the
 * existing trackers, FrameWeights weighs frames by how far they fall short of the minimum, and
 * RefreshCellWeights weighs cells by how full they already are. Score combines these weights along
 * a candidate's cells, and Occupy adds a picked candidate so that later scores see it.
 */
#include "tracking/peeling/peel_context.h"

#include <algorithm>
#include <cmath>

#include "scene/datum_types.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/config_store.h"
#include "tracking/tracker_frames.h"

namespace molt {

int32_t PeelCellOf(double x, double y) {
  // The factor 0.4995 keeps x = 1 inside the last column: with 10 columns it gives floor(9.99) = 9
  // rather than 10.
  const double cx = std::floor(kPeelColumns * 0.4995 * (x + 1));
  const double cy = std::floor(kPeelRows * 0.4995 * (y + 1));
  if (!(cx >= 0 && cx < kPeelColumns && cy >= 0 && cy < kPeelRows)) return -1;  // NaN too
  return static_cast<int32_t>(cx) + kPeelColumns * static_cast<int32_t>(cy);
}

PeelContext::~PeelContext() = default;

PeelCandidate* PeelContext::Keep(std::unique_ptr<PeelCandidate> c) {
  owned_.push_back(std::move(c));
  // The returned pointer stays valid while the context lives, since the vector holds unique_ptrs
  // and growing the vector does not move the candidates themselves.
  return owned_.back().get();
}

void PeelContext::Setup(int32_t object) {
  const SceneStore& s = doc_;
  object_ = object;
  shot_ = SafeStoreInt(s, 0, OBJECT, object, OBJ_SHOT);
  min_length_ = SafeStoreInt(s, 0, OBJECT, object, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKLEN);
  max_count_ = std::max(SafeStoreInt(s, 0, OBJECT, object, OBJ_LINKPAR, OBJ_LINKPAR_MAXTRKCNT), 0);
  min_per_frame_ =
      std::max(SafeStoreInt(s, 0, OBJECT, object, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKPERFRM), 0);
  tuning_set_ = SafeStoreInt(s, 0, OBJECT, object, OBJ_COCO);
  const double aspect = SafeStoreDouble(s, 1.0, SHOT, shot_, SHOT_ASPECT);
  vertical_scale_ = aspect != 0 ? 1.0 / aspect : 1.0;
  first_ = SafeStoreInt(s, 0, SHOT, shot_, SHOT_START);
  last_ = std::max(SafeStoreInt(s, 0, SHOT, shot_, SHOT_END), first_);
  const int32_t n = frame_count();
  grids_.assign(n, CoverageGrid{});
  frame_weights_.assign(n, 0.0);
  under_prefix_.assign(n + 1, 0);
  // The average motion is one Point (two doubles) per frame, as the linking writes it.
  velocity_.assign(n, Point{0, 0});
  if (s.GetSafeType(SHOT, shot_, SHOT_AVGVEL) == DT_LIS &&
      s.GetLen(SHOT, shot_, SHOT_AVGVEL) == static_cast<int32_t>(sizeof(Point))) {
    const int32_t stored = s.GetCount(SHOT, shot_, SHOT_AVGVEL);
    for (int32_t f = first_; f <= last_ && f < stored; ++f)
      if (f >= 0) s.Get(DT_POINT, &velocity_[f - first_], sizeof(Point), SHOT, shot_, SHOT_AVGVEL, f);
  }
  smoothing_width_ = TuningStore().GetDouble(tuning_set_, FourCC("pfsz"));
  smoothing_.clear();
  const int32_t length = static_cast<int32_t>(std::lround(3 * smoothing_width_));
  const double s2 = smoothing_width_ * smoothing_width_;
  // The kernel is exp(-k²/w²) for k below round(3w). A width of 2 gives six weights, about 1,
  // 0.78, 0.37, 0.11, 0.02 and 0.002, and a width of 0 gives none.
  for (int32_t k = 0; k < length; ++k) smoothing_.push_back(std::exp(-(k * k) / s2));
}

void PeelContext::CountExisting() {
  existing_ = 0;
  const TrkAxs& trk = doc_.trackers();
  const int32_t n = trk.ObjectTrackerCount(object_);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = trk.ObjectTrackerAt(object_, i);
    // Counted before the range check, so existing_ includes every listed tracker, even one out of
    // range.
    ++existing_;
    if (t < 0 || t >= trk.TrackerCount()) continue;
    const TrackerFrames view(trk, t);
    Point pos, next;
    bool valid = (view.HistAt(first_, &pos, nullptr, 0) & kHistValid) != 0;
    for (int32_t f = first_; f < last_; ++f) {
      const bool valid_next = (view.HistAt(f + 1, &next, nullptr, 0) & kHistValid) != 0;
      // A position counts at frame f only when the track is also valid at f + 1, so the shot's
      // last frame is never counted.
      if (valid && valid_next) {
        const int32_t cell = PeelCellOf(pos.x, pos.y);
        if (cell >= 0) {
          ++grids_[f - first_].counts[cell];
          ++grids_[f - first_].total;
        }
      }
      pos = next;
      valid = valid_next;
    }
  }
}

int32_t PeelContext::FrameWeights(int32_t picks) {
  const int32_t m = min_per_frame_, big_m = max_count_, frames = frame_count();
  const double under =
      picks < big_m ? static_cast<double>(picks) / big_m * frames + 1 : 4.0 * frames;
  // With no minimum per frame the decay runs per tracker, as with a minimum of one.
  const double scale = m > 0 ? m : 1;
  int32_t count = 0;
  for (int32_t f = first_; f < last_; ++f) {
    // under_prefix_[i] counts the under-covered frames before first_ + i, which Spans reads.
    under_prefix_[f - first_] = count;
    const int32_t n = grids_[f - first_].total;
    if (n < m) {
      frame_weights_[f - first_] = under;
      ++count;
    } else {
      // Covered frames decay with the trackers beyond the minimum: with a minimum of 4, 8 trackers
      // give exp(-1), about 0.37.
      frame_weights_[f - first_] = std::exp(-(n - m) / scale);
    }
  }
  under_prefix_[last_ - first_] = count;
  return count;
}

void PeelContext::RefreshCellWeights(int32_t picks, int32_t big_m, int32_t entries) {
  cell_weights_.assign(std::max(entries, 1), 0.0);
  // An empty cell weighs 3, plus up to 10 more as picks near big_m, so 50 of 100 gives 8. A cell
  // already holding k trackers weighs 1/(k+1).
  cell_weights_[0] = big_m > 0 ? 3.0 + 10.0 * std::min(picks, big_m) / big_m : 3.0;
  if (entries <= 0) cell_weights_[0] = 3.0;
  for (int32_t k = 1; k < entries; ++k) cell_weights_[k] = 1.0 / (k + 1);
}

double PeelContext::Score(const PeelCandidate& c) const {
  double sum = 0;
  const int32_t top = static_cast<int32_t>(cell_weights_.size()) - 1;
  if (top < 0) return 0;
  for (int32_t f = c.first_frame; f < c.last_frame; ++f) {
    const int32_t cell = c.cells[f - c.first_frame];
    if (cell < 0) continue;
    const int32_t k = std::min<int32_t>(grids_[f - first_].counts[cell], top);
    sum += frame_weights_[f - first_] * cell_weights_[k];
  }
  return sum;
}

bool PeelContext::Spans(const PeelCandidate& c) const {
  // True when the frames from first_frame up to last_frame include an under-covered frame, read as
  // a difference of the prefix counts.
  return under_prefix_[c.last_frame - first_] - under_prefix_[c.first_frame - first_] > 0;
}

void PeelContext::Occupy(const PeelCandidate& c) {
  for (int32_t f = c.first_frame; f < c.last_frame; ++f) {
    const int32_t cell = c.cells[f - c.first_frame];
    if (cell < 0) continue;
    CoverageGrid& g = grids_[f - first_];
    // A cell's count stops at the 16-bit limit, while the total keeps counting.
    if (g.counts[cell] < UINT16_MAX) ++g.counts[cell];
    ++g.total;
  }
}

}  // namespace molt
