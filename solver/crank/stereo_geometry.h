// The geometry of a stereo pair as six values: the distance between the two camera centres,
// its direction and elevation, the vergence, tilt and roll between the cameras (radians),
// measured in the dominant camera's frame. The shot's dominance (SHOT_STDOMIN, 0 to 3) says
// which camera is dominant (the right one for 1 and 3), the sign of the vergence, and whether
// half the vergence is taken off the direction (2 and 3).
#pragma once

#include <cstdint>

#include "foundation/transform.h"

namespace molt {

class CrankObj;

// The transform of the secondary camera relative to the dominant one (secondary camera
// coordinates to dominant camera coordinates) for the six values
// {distance, direction, elevation, vergence, tilt, roll}.
Transform StereoTransform(int32_t dominance, const double values[6]);

// The six values of the two cameras' current solver poses at solver frame i; the inverse of
// StereoTransform. Returns the last angle computed (the roll).
double StereoGeometryAt(const CrankObj& left, const CrankObj& right, int32_t i,
                        int32_t dominance, double out[6]);

}  // namespace molt
