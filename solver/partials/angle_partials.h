// How an object's kept angle triple answers a rotation step. The bundle turns a rotation by a
// small step w on its world side, R <- Rot(w) R; the angles the user locks are recomputed from
// R afterwards. Pulling an angle toward its target therefore needs d(angles)/dw at w = 0.
#pragma once

#include <cstdint>

namespace molt {

class Matrix;
struct Vector;

// out[i][j] = d(angle i)/d(w j) for the rotation that SetRotFromAngles builds from `angles`
// with `flag` (an object's is_object). False where the angles are gimbal-locked and a step
// cannot move them independently; out is then left unset.
bool AngleStepPartials(const Vector& angles, int32_t flag, double out[3][3]);

}  // namespace molt
