// Finding a tracker's feature in one frame. MatchFeature runs a coarse stage (the reference
// pattern against the search area at the frame's own resolution) and a fine stage on the
// shot's magnified grid that refines a pattern match, or locates a dark, bright or symmetric
// spot. With the shot's lighting-invariant setting on, pattern matching compares gain-and-
// offset fitted grey images instead (light_invariant.h).
//
// Results: kNoMatch, kMatchRefined (sub-pixel position), or a value with kMatchBorder set (the
// best lay on the border of the final search area: integer position). On success the position
// (normalised) and the merit are written.
//
// Threads: different trackers may be matched at once. One tracker's cached patterns are used
// by one thread at a time per slot group.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/vector.h"
#include "tracking/track/track_request.h"

namespace molt {

class TrkAxs;

int MatchFeature(TrkAxs& trackers, const TrackRequest& request, Point* pos, double* merit);
// The coarse stage on 8-bit images.
int MatchCoarse(TrkAxs& trackers, const TrackRequest& request, Point* pos, double* merit);
// The fine stage on 16-bit images of the magnified grid, for pattern and spot trackers.
int MatchFine(TrkAxs& trackers, const TrackRequest& request, Point* pos, double* merit);
// The spot search alone around `pos` (the views, fine-tuning): search_pixels >= 0 is the margin
// in image pixels, negative takes TRACKER_XSRCH at the frame. 0 for pattern trackers and when
// nothing is found (pos unchanged).
int LocateSpot(TrkAxs& trackers, int32_t tracker, int32_t frame, double search_pixels, Point* pos,
               double* merit);

// Nearest integer, ties to even.
inline int32_t Nint(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace molt
