// Collecting an object's trails for the peel: where trails start, walking one along its
// `following` links into points (made-up points over skipped frames), and the parallel run
// over the start frames.
//
// The starts of every frame are collected before any trail is cleaned, and the rest of a
// trail that cleaning cuts off is walked at once by whoever cut it. So no worker reads a link
// that another one is cutting, and a run gives the same candidates whatever the number of
// workers: the candidate list is ordered by first frame, then first blip, which is the order
// in which frames taken one after another find them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tracking/peeling/peel_context.h"
#include "tracking/peeling/trail_clean.h"

namespace molt {

// Fills `slots` with the frames [first, end) dealt so that a chunk of `chunk` slots walks
// frames `threads` apart, which spreads the busy first frames of a shot over all chunks.
// Returns the slot count (a multiple of chunk x threads); empty slots hold -1.
int32_t DealFrames(int32_t first, int32_t end, int32_t chunk, int32_t threads,
                   std::vector<int32_t>* slots);

// Walks the trail from `blip` on `frame` and hands it to the cleaner when it spans at least
// the minimum length; then walks every remainder the cleaning cut off.
void WalkTrailFrom(PeelContext& ctx, int32_t frame, int32_t blip,
                   std::vector<std::unique_ptr<PeelCandidate>>* out);

}  // namespace molt
