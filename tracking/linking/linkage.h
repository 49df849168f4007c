// Linking blips into trails. For each pair of neighbouring frames (or, for a stereo pair, the
// two eyes at one frame) the blips of the earlier side are moved to where they are predicted
// to appear (by the areal motion map or by the objects' coarse motion models), and a blip pair
// is linked only when each is the other's clear nearest compatible neighbour. The links make
// the trails that the peeling turns into trackers; the run also records the shot's average
// blip motion per frame and, across a stereo pair, which blip of one eye matches which of the
// other.
//
// The parallel path links frames in two passes of alternating parity, so that no two workers
// touch the same frame's list; it writes the links in place and is taken only while the store
// makes no undo records (a whole-tree change, or undo suppressed). With undo recording on,
// frames are linked one after another with undoable list replacements.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/vector.h"
#include "tracking/blips/blip_grid.h"
#include "tracking/blips/blip_range.h"

namespace molt {

class SceneDocument;

// What one pool worker reuses from frame to frame.
struct LinkScratch {
  std::vector<int32_t> earlier_links, later_links;
  std::vector<float> earlier_xy;  // predicted positions, x and y interleaved
  std::vector<int16_t> later_obj;  // the object each later blip is matched under
  BlipGridStore earlier_grid, later_grid;
};

// Links the range of a shot, or of both eyes (each eye, then across) of a stereo pair.
// Always true. `progress` (may be null) gets the frame in hand and the frame-number base, and
// its cancel request stops the run.
bool RunLinkage(SceneDocument& doc, int32_t shot, int32_t first, int32_t last,
                BlipRunProgress* progress = nullptr);

// Links every frame of the range: within one shot (p == q) or across a stereo pair (p the left
// eye, q the right). False when the run was cancelled in the sequential path.
bool LinkRange(SceneDocument& doc, int32_t p, int32_t q, int32_t first, int32_t last,
               BlipRunProgress* progress = nullptr);

// Links frame f of shot q to the previous unskipped frame of p (same shot) or to frame f of p
// (stereo). Returns the number of links made. `scratch` may be null.
int32_t LinkFramePair(SceneDocument& doc, int32_t p, int32_t f, int32_t q, LinkScratch* scratch);

// The mean of the values after dropping a quarter from each end once there are 8 or more;
// the values are sorted in place. 0 for none.
double TrimmedMean(std::vector<double>* values);

}  // namespace molt
