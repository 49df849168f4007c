// Turning one walked trail into a peel candidate: glitches are cleaned (a spike or an edge run
// at an end is cut off, single points pushed off their path and back are smoothed away, sudden
// jumps split the trail), the smoothness is measured, and a trail still long enough becomes a
// candidate with the image cell it occupies on every frame.
//
// Cleaning changes the blip store: cuts unlink blips and smoothing moves them, so a later
// linking or peeling run sees the cleaned trails. Each cut leaves the rest of the trail as a
// trail of its own; its start is recorded so that the caller walks it as well.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tracking/peeling/peel_context.h"

namespace molt {

// One point of a walked trail; blip -1 for a point made up over a skipped frame.
struct TrailPoint {
  int32_t frame;
  int32_t blip;
  float x, y;
};

// The three glitch tests on one component of the trail's steps (image motion taken out).
// A one-step spike: c stands out from a and b, which agree.
bool SpikeTest(double a, double b, double c, double threshold);
// Steps that grow steadily towards an image edge the position has nearly reached, while the
// step before them falls back.
bool EdgeRunTest(double s0, double s1, double s2, double s3, double position, double threshold);
// A single point pushed off its path and back: steps s1 and s2 are opposite, s0 and s3 agree.
bool DoubleSpikeTest(double s0, double s1, double s2, double s3, double threshold);

// Cleans and measures walked trails of one context.
class TrailCleaner {
 public:
  explicit TrailCleaner(PeelContext& ctx) : ctx_(ctx) {}

  // Step i of the trail (1 <= i < point count) less the shot's average motion onto point i's
  // frame, in single precision; false (and `out` unchanged) for any other i.
  bool Step(const std::vector<TrailPoint>& t, int32_t i, float* sx, float* sy) const;
  // A spike at point i of an end (d = -1 the trail's end).
  bool EndSpike(const std::vector<TrailPoint>& t, int32_t i, int32_t d) const;
  bool EndEdgeRun(const std::vector<TrailPoint>& t, int32_t i, int32_t d) const;
  double Jitter(const std::vector<TrailPoint>& t) const;

  // Cleans the trail and appends its candidate to `out` when it stays long enough.
  void Process(std::vector<TrailPoint>* t, std::vector<std::unique_ptr<PeelCandidate>>* out);
  // Cuts the trail before point k: the blips on both sides are unlinked and the table keeps k
  // points.
  void Cut(std::vector<TrailPoint>* t, int32_t k);

  // (frame, blip) where the remainder of each cut starts, in the order of cutting.
  std::vector<std::pair<int32_t, int32_t>>& remainders() { return remainders_; }

 private:
  // Changes one blip of the object's shot: in place while the store makes no undo records
  // (several workers write distinct blips), else through the store's undoable set.
  template <typename F>
  void ChangeBlip(int32_t frame, int32_t blip, F change);

  PeelContext& ctx_;
  std::vector<std::pair<int32_t, int32_t>> remainders_;
};

}  // namespace molt
