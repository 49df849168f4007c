// Unwrapping of angle tracks. When a sequence of orientations becomes angle curves (exports,
// script functions), each frame's decomposed triple is replaced by the equivalent triple that
// lies nearest the previous frame's, so that curves neither jump by whole turns nor flip
// between the two triples that give one rotation, and in gimbal lock one outer angle holds
// still while the other carries the turn. All angles here are degrees, (x, y, z) as the
// decompositions of transform.h return them.
#pragma once

#include <cstdint>

#include "foundation/transform.h"

namespace molt {

Vector UnwrapAnglesXYZ(const Vector& next, const Vector& previous);
Vector UnwrapAnglesZYX(const Vector& next, const Vector& previous);
Vector UnwrapAnglesZXY(const Vector& next, const Vector& previous);
Vector UnwrapAnglesYXZ(const Vector& next, const Vector& previous);
Vector UnwrapAngles(RotationOrder order, const Vector& next, const Vector& previous);

// Nearest integer, ties to even, through a 32-bit integer (out of range and NaN give INT32_MIN,
// as the processor's conversion does).
int32_t NearestInt32(double v);

}  // namespace molt
