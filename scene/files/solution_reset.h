// Removing solved results so that a solve can start again: the solved paths and fields of view
// of cameras and moving objects, their scene error, the solved lens of cameras, and the
// trackers' solved positions, errors and individual paths.
#pragma once

namespace molt {

class SceneDocument;

inline constexpr int kResetUser = 0;        // refine-mode objects are skipped and reported
inline constexpr int kResetFull = 1;        // everything but disabled and mocap objects
inline constexpr int kResetKeepFrames = 2;  // as full, solved paths become empty entries

// Runs inside the caller's undo hold.
void ResetSolution(SceneDocument& doc, int mode);

}  // namespace molt
