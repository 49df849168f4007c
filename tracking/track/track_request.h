// What one feature search is asked to do (TrackRequest), and the per-worker state a tracking
// run hands to every step it runs (TrackFrameContext).
//
// Coordinates: positions, sizes and margins are in normalised image units (-1 .. 1 across the
// frame; sizes and margins are half-extents). The matchers convert them to pixels of the frame,
// or of the shot's magnified grid ((W - 1) r + 1 columns at factor r), themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/working/work_images.h"

namespace molt {

struct TrackFrameContext;

struct TrackRequest {
  int32_t tracker = -1;
  int32_t type = 0;             // TRACKER_TYPE
  int32_t light_invariant = 0;  // the shot's lighting-invariant setting
  int32_t filter = 0;           // SHOT_SUPVFILT: 0 linear, 1 Lanczos-2, 2 Lanczos-3, 3 Mitchell
  int32_t hirez = 1;            // magnification factor of the fine stage: 1, 4 or 8
  int32_t frame = 0;            // the frame being tracked
  int32_t shot = 0;
  int32_t width = 0, height = 0;  // frame size in pixels
  int32_t ref_frame = -1;         // frame of the reference pattern
  double ref_x = 0, ref_y = 0;    // the feature in the reference frame
  double pred_x = 0, pred_y = 0;  // predicted position (offset removed)
  double size_x = 0, size_y = 0;  // pattern half-size
  double search_x = 0, search_y = 0;  // search margin
  int32_t slot_group = 0;             // pattern cache group 0-3
  int32_t channel = 0;                // TRACKER_CHANNEL
  TrackFrameContext* context = nullptr;
};

// Empty bounds: nothing lies inside them.
inline constexpr double kNoBounds[4] = {1e30, 1e30, -1e30, -1e30};

struct TrackFrameContext {
  int32_t width = 0, height = 0;
  double bounds[4] = {1e30, 1e30, -1e30, -1e30};  // left, top, right, bottom (pixel centres)
  int32_t partner_shot = -1;
  double partner_bounds[4] = {1e30, 1e30, -1e30, -1e30};
  // The fine stage's search image, kept between trackers so a run allocates one per worker.
  std::unique_ptr<RGB16Image> search_image;
};

// Results of the matchers.
inline constexpr int kNoMatch = 0;
inline constexpr int kMatchRefined = 1;
inline constexpr int kMatchBorder = 2;  // best on the border of the search: integer position

// The magnification the shot's tracking images really have: 4 and 8 magnify, any other
// setting (1, and 2, which the frame supply does not magnify) tracks on the frame itself.
inline int32_t UsableHirez(int32_t setting) { return setting == 4 || setting == 8 ? setting : 1; }

}  // namespace molt
