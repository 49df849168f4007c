// Coarse linking: the 2-D motion of one camera or moving object between two frames, which the
// linking uses to predict where each blip of the earlier frame appears on the later one.
//
// The model comes from the object's trackers when some hold a position on both frames (a
// translation by the mean motion, with the rotation of the last usable tracker about the
// centroid when there are two or more). Otherwise the object's strongest big blips of both
// frames are compared: a translation hypothesis pairs a strong blip of the current frame with
// one of the previous frame, survives only when the neighbours of the two agree in offset and
// kind (their constellations match), and is then scored by how many strong blips it carries
// into a clear one-to-one match both ways. The best-supported hypotheses are kept sorted by
// their mean match distance, and the first one is the model.
//
// Reads the scene and the tuning constants without locks; runs on the linking's workers.
#pragma once

#include <cstdint>
#include <vector>

#include "tracking/blips/blip.h"
#include "tracking/blips/blip_grid.h"
#include "tracking/linking/motion_model.h"

namespace molt {

class SceneDocument;

// The features of one object on one frame: its big blips, strongest first.
struct CoarseFeatureSet {
  struct Item {
    int32_t blip;
    Blip copy;
    std::vector<int32_t> neighbours;  // item indices, nearest first
  };
  std::vector<Item> items;
  int32_t t1 = 0;  // first tier: items 0 .. t1 - 1
  int32_t t2 = 0;  // both tiers: items 0 .. t2 - 1, the ones in the grid
  BlipGrid grid;
};

// One translation hypothesis that passed the constellation test.
struct CoarseCandidate {
  int32_t current_item;
  int32_t previous_item;
  double dx, dy;
  int32_t support;
  double mean_distance;
};

// The tuning constants of coarse linking, from the object's tuning set.
struct CoarseConstants {
  int32_t min_support = 0;   // m1st
  int32_t first_tier = 0;    // n1st
  int32_t second_tier = 0;   // n2nd
  int32_t kept = 0;          // mmat
  int32_t neighbours = 0;    // mxad, at most kMaxAdjacent
  double adjacent_radius = 0;  // adjd
  double offset_tolerance = 0; // cdis, in big-blip sizes
  double max_pan = 0;        // mpan
  double centre_radius = 0;  // rctr
  int32_t enabled = 0;       // enac

  static constexpr int32_t kMaxAdjacent = 32;
  static CoarseConstants Read(int32_t tuning_set);
};

class CoarseLink {
 public:
  CoarseLink(SceneDocument& doc, int32_t shot, int32_t object, int32_t previous_frame,
             int32_t current_frame);

  // Computes the model of the object between the two frames.
  const MotionModel2D& Run();

  const MotionModel2D& model() const { return model_; }
  const std::vector<CoarseCandidate>& candidates() const { return candidates_; }
  const CoarseFeatureSet& current_set() const { return a_; }
  const CoarseFeatureSet& previous_set() const { return b_; }

  // The model from the object's trackers; false when none is valid on both frames.
  bool TrackerEstimate(MotionModel2D* out) const;

 private:
  void BuildFeatures(int32_t frame, CoarseFeatureSet* set) const;
  void BuildNeighbours(CoarseFeatureSet* set, int32_t within) const;
  void Hypothesis(int32_t i, int32_t j);
  bool ConstellationAgrees(const CoarseFeatureSet::Item& r, const CoarseFeatureSet::Item& s) const;
  // The nearest point of `grid` to (x, y) of a compatible kind when it is a clear match; -1
  // otherwise. `distance` gets its distance.
  int32_t ClearMatch(const BlipGrid& grid, int32_t kind, float x, float y, double* distance) const;

  SceneDocument& doc_;
  int32_t shot_, object_, previous_, current_;
  int32_t width_, height_;
  double aspect_;
  double big_size_;  // the big blip's size in normalised units
  double big_match_, big_margin_;
  CoarseConstants k_;
  CoarseFeatureSet a_, b_;
  std::vector<CoarseCandidate> candidates_;
  MotionModel2D model_;
};

// CoarseLink(...).Run() in one call.
MotionModel2D CoarseLinkModel(SceneDocument& doc, int32_t shot, int32_t object,
                              int32_t previous_frame, int32_t current_frame);

}  // namespace molt
