// Areal motion maps: the displacement of each cell of a coarse grid from image A to image B,
// between a frame and the previous non-skipped frame of a shot, or between the two eyes of a
// stereo pair. A cell takes the motion of the nearest usable tracker when the shot has any,
// else the block matcher's. The camera's tuning constant "mest" picks the method: 2 a fixed
// 10 x 5 grid with the pyramid matcher, 3 a configurable grid (xgrd x ygrd, at most
// AREAL_MAX cells) with the window matcher; other values make no map.
//
// Called from the range finder's workers, each with its own ArealState; every call writes only
// its own frame's element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/working/work_images.h"
#include "tracking/blips/areal_map.h"
#include "tracking/blips/block_match.h"

namespace molt {

class SceneDocument;

// One worker's images and matcher buffers, reused from frame to frame.
struct ArealState {
  std::unique_ptr<RGB8Image> a, b;
  BlockPyramids pyramids;
};

// Computes the map from (shot_a, frame_a) to (shot_b, frame_b). With `out` the map is only
// copied there; without, it is stored at SHOT_AREALMAP of shot_b, frame_b. True when every
// cell got a displacement.
bool ArealCompare(SceneDocument& doc, int shot_b, int frame_b, int shot_a, int frame_a,
                  ArealMap* out, ArealState* state);

// The trackers of objects on the shot whose TRACKER_SHOWN is set, in object then list order.
int32_t ShownTrackersOfShot(SceneDocument& doc, int shot, std::vector<int32_t>* out);

}  // namespace molt
