// Runaway trackers: after a step that did not make the error worse, trackers whose solved point
// ended up behind the camera at their reference frame are taken out of the solve, and trackers
// of a camera so far from its path that they cannot show a pixel of parallax are, by the
// object's "If looks far" setting (CrankObj::noFarConvert), made far, taken out, or left alone.
#pragma once

#include <cstdint>

namespace molt {

struct BundleState;

// Returns the number of trackers changed.
int32_t CatchRunawayTrackers(BundleState& st);

}  // namespace molt
