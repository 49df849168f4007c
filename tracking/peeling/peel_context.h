// Peeling: turning linked blip trails into trackers for one camera or moving object.
//
// PeelContext holds one peel's state. Every trail of the object becomes a candidate (cleaned
// and measured, peel_candidates.cc and trail_clean.cc); the selection (peel_select.cc) then
// picks candidates greedily by the coverage they add: each frame's image is cut into 12 x 8
// cells counting the trackers that occupy them, frames with fewer trackers than the object
// asks for weigh heavily, and empty cells weigh more and more as the pick proceeds. The work
// per pick is table lookups only: 16-bit cell counts, a weight per frame, a weight per cell
// count and a prefix count of under-covered frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/vector.h"

namespace molt {

class SceneDocument;

inline constexpr int32_t kPeelColumns = 12;
inline constexpr int32_t kPeelRows = 8;
inline constexpr int32_t kPeelCells = kPeelColumns * kPeelRows;

// The cell of a normalised image position, -1 outside the image. The factor 0.4995 (not 0.5)
// keeps x = 1 in column 11 and y = 1 in row 7.
int32_t PeelCellOf(double x, double y);

// Trackers per cell on one frame.
struct CoverageGrid {
  uint16_t counts[kPeelCells] = {};
  int32_t total = 0;  // trail-frames counted on this frame
};

// One trail that may become a tracker.
struct PeelCandidate {
  int32_t first_blip = -1;
  int32_t first_frame = 0;
  int32_t last_frame = 0;  // inclusive
  float jitter = 0;        // smaller is smoother
  std::vector<int8_t> cells;  // per frame from first_frame, -1 outside the image
};

class PeelContext {
 public:
  explicit PeelContext(SceneDocument& doc) : doc_(doc) {}
  ~PeelContext();

  // Fills the context for the object from the scene.
  void Setup(int32_t object);
  // Counts the object's trackers into the coverage grids.
  void CountExisting();
  // Fills the candidate list from the object's trails (peel_candidates.cc).
  void BuildCandidates();
  // Fills the frame weights and the under-coverage prefix for `picks` picks so far; returns
  // the number of under-covered frames.
  int32_t FrameWeights(int32_t picks);
  // Rebuilds the cell weights for `picks` picks of `max_count` wanted so far, with room for
  // `entries` counts.
  void RefreshCellWeights(int32_t picks, int32_t max_count, int32_t entries);
  // The coverage the candidate would add.
  double Score(const PeelCandidate& c) const;
  // Whether an under-covered frame lies in [first frame, last frame).
  bool Spans(const PeelCandidate& c) const;
  // Adds the candidate's cells to the coverage grids.
  void Occupy(const PeelCandidate& c);

  // Candidate cleaning helpers (trail_clean.cc) read these.
  SceneDocument& doc() const { return doc_; }
  int32_t object() const { return object_; }
  int32_t shot() const { return shot_; }
  int32_t first_frame() const { return first_; }
  int32_t last_frame() const { return last_; }
  int32_t frame_count() const { return last_ - first_ + 1; }
  int32_t min_length() const { return min_length_; }
  int32_t max_count() const { return max_count_; }
  int32_t min_per_frame() const { return min_per_frame_; }
  int32_t existing() const { return existing_; }
  double vertical_scale() const { return vertical_scale_; }
  const std::vector<double>& smoothing() const { return smoothing_; }
  // The shot's average image motion onto the frame (zero outside the shot's range).
  Point AverageVelocity(int32_t frame) const {
    return frame >= first_ && frame <= last_ ? velocity_[frame - first_] : Point{0, 0};
  }

  std::vector<PeelCandidate*>& candidates() { return candidates_; }
  std::vector<PeelCandidate*>& chosen() { return chosen_; }
  const CoverageGrid& grid(int32_t frame) const { return grids_[frame - first_]; }
  double frame_weight(int32_t frame) const { return frame_weights_[frame - first_]; }
  const std::vector<double>& cell_weights() const { return cell_weights_; }

  // The right eye's context of a stereo peel (owned), or null.
  std::unique_ptr<PeelContext>& partner() { return partner_; }

  // Takes ownership of a candidate and returns it.
  PeelCandidate* Keep(std::unique_ptr<PeelCandidate> c);

  // Trail-cleaning thresholds.
  static constexpr double kDoubleSpike = 0.015;
  static constexpr double kSpike = 0.015;
  static constexpr double kEdgeDistance = 0.9;

 private:
  SceneDocument& doc_;
  std::unique_ptr<PeelContext> partner_;
  int32_t object_ = -1;
  int32_t existing_ = 0;
  std::vector<std::unique_ptr<PeelCandidate>> owned_;
  std::vector<PeelCandidate*> chosen_;
  std::vector<PeelCandidate*> candidates_;
  std::vector<CoverageGrid> grids_;
  std::vector<double> frame_weights_;
  std::vector<double> cell_weights_;
  std::vector<int32_t> under_prefix_;
  int32_t shot_ = -1;
  double smoothing_width_ = 0;
  double vertical_scale_ = 1;
  int32_t first_ = 0, last_ = -1;
  int32_t min_length_ = 0, max_count_ = 0, min_per_frame_ = 0;
  int32_t tuning_set_ = 0;
  std::vector<Point> velocity_;  // per frame of the range
  std::vector<double> smoothing_;
};

}  // namespace molt
