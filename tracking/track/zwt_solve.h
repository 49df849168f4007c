// The zero-weighted tracker solve: the 3-D position of a tracker that takes no part in the
// camera solve, computed from its 2-D track on the camera path, field of view and lens that are
// already there. A near tracker is triangulated (linear least squares, then up to six
// Gauss-Newton steps on the re-projection); a far one lies at the object's world size along its
// weighted mean viewing direction. The result (TRACKER_SOLVE in the object's coordinates,
// TRACKER_ISSOLVED, TRACKER_ERR in half image widths, TRACKER_GOTFAR) is written under the
// tracker facet's write lock, so solves of different trackers may run at once.
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;

// Nothing is written when the tracker's object has no path at all, or on a panoramic shot.
// A near tracker seen at fewer than two usable frames, or whose first solve is rank deficient,
// is written unsolved at the origin with error 0.
void ZwtSolve(SceneDocument& doc, int32_t tracker);

// The solve, while the document's ZWT auto-calculation is on.
void RunZwtIfEnabled(SceneDocument& doc, int32_t tracker);

}  // namespace molt
