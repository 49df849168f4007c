#include "solver/partials/angle_partials.h"

#include <cmath>
#include <numbers>

#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "solver/crank/crank_obj.h"

namespace molt {
namespace {

// Below this |det| the three angle axes no longer span every turn (gimbal lock).
constexpr double kLeastSpan = 1e-9;

double& Angle(Vector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The world-side axis that angle k turns about: the rotation is a product of three turns about
// coordinate axes (and a fixed turn), so moving angle k alone by t gives
// R(a + t e_k) R(a)^T = Rot(axis, t) exactly. At t = pi/2 its skew part is [axis]x itself.
void AngleAxis(const Vector& angles, int32_t flag, const Matrix& rot, int k, double axis[3]) {
  Vector moved = angles;
  Angle(moved, k) += std::numbers::pi / 2;
  Matrix turned(3, 3);
  SetRotFromAngles(turned, moved, flag);
  double m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = turned(i, 0) * rot(j, 0) + turned(i, 1) * rot(j, 1) + turned(i, 2) * rot(j, 2);
  axis[0] = (m[2][1] - m[1][2]) / 2;
  axis[1] = (m[0][2] - m[2][0]) / 2;
  axis[2] = (m[1][0] - m[0][1]) / 2;
}

}  // namespace

bool AngleStepPartials(const Vector& angles, int32_t flag, double out[3][3]) {
  Matrix rot(3, 3);
  SetRotFromAngles(rot, angles, flag);
  // E's columns are the axes: a change da of the angles is the step w = E da, so the partials
  // are E's inverse.
  double e[3][3];
  for (int k = 0; k < 3; ++k) {
    double axis[3];
    AngleAxis(angles, flag, rot, k, axis);
    for (int i = 0; i < 3; ++i) e[i][k] = axis[i];
  }
  const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                     e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                     e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
  if (!(std::fabs(det) > kLeastSpan)) return false;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The cofactor of E at (j, i) over det.
      const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
      out[i][j] = (e[r1][c1] * e[r2][c2] - e[r1][c2] * e[r2][c1]) / det;
    }
  }
  return true;
}

}  // namespace molt
