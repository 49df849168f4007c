// PeelTrackers: automatic trackers for one camera or moving object from its linked blip
// trails (for both eyes together when it has a stereo partner), with the selection of a
// single camera. Callers bracket the run in one undo step (or a whole-tree change); peeling
// opens none.
#pragma once

#include <cstdint>
#include <string>

namespace molt {

class PeelContext;
class SceneDocument;

// Peels the object's trackers and posts the timing to the error log.
void PeelTrackers(SceneDocument& doc, int32_t object);

// The single-camera selection on a context that is set up and filled; makes the trackers.
void PeelSingleCamera(PeelContext& ctx);

// How often the cell weights are refreshed: every tenth of the wanted count, and every pick
// when fewer than ten are wanted.
inline int32_t CellWeightPeriod(int32_t max_count) { return max_count / 10 > 0 ? max_count / 10 : 1; }

// The timing message: after the status text of blip finding and linking (one that begins
// with "Blip") and a comma, or alone.
std::string PeelTimingText(const std::string& status, double seconds);

}  // namespace molt
