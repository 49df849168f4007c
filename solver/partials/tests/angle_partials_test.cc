// The angle triple's answer to a rotation step against central finite differences of the
// angles recomputed from the turned rotation, for cameras and objects posed in the world.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "solver/crank/crank_obj.h"
#include "solver/partials/angle_partials.h"

namespace molt {
namespace {

struct AngleCase {
  const char* name;
  int32_t flag;
  Vector angles;
};

const AngleCase kAngleCases[] = {
    {"camera level", 0, {0, 0, 0}},
    {"camera turned", 0, {0.4, -0.7, 1.1}},
    {"camera steep", 0, {1.3, 2.5, -2.9}},
    {"object level", OBJ_IN_WLD, {0, 0, 0}},
    {"object turned", OBJ_IN_WLD, {-0.5, 0.8, 0.3}},
    {"object steep", OBJ_IN_WLD, {1.2, -2.6, 2.8}},
};

// The angles after turning the rotation by step w on its world side, as the bundle does.
Vector AnglesAfterStep(const AngleCase& c, const double w[3]) {
  Matrix rot(3, 3), turn(3, 3), turned(3, 3), step(3, 1);
  SetRotFromAngles(rot, c.angles, c.flag);
  for (int i = 0; i < 3; ++i) step(i) = w[i];
  turn.SetRotation3(step);
  turned.SetProduct(turn, rot);
  Vector a;
  SetAnglesFromRot(a, turned, c.flag);
  return a;
}

double At(const Vector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

TEST(AnglePartialsTest, MatchCentralDifferences) {
  constexpr double h = 1e-6;
  for (const AngleCase& c : kAngleCases) {
    SCOPED_TRACE(c.name);
    double d[3][3];
    ASSERT_TRUE(AngleStepPartials(c.angles, c.flag, d));
    for (int j = 0; j < 3; ++j) {
      double plus[3] = {0, 0, 0}, minus[3] = {0, 0, 0};
      plus[j] = h, minus[j] = -h;
      const Vector ap = AnglesAfterStep(c, plus), am = AnglesAfterStep(c, minus);
      for (int i = 0; i < 3; ++i) {
        // Differences across the +-pi seam are a whole turn off.
        const double fd = std::remainder(At(ap, i) - At(am, i), 2 * M_PI) / (2 * h);
        EXPECT_NEAR(d[i][j], fd, 1e-6) << "angle " << i << " by step " << j;
      }
    }
  }
}

// At gimbal lock two angles turn about the same axis: no step moves the three apart.
TEST(AnglePartialsTest, GimbalLockHasNone) {
  double d[3][3];
  EXPECT_FALSE(AngleStepPartials(Vector{M_PI / 2, 0.3, 0.2}, 0, d));
  EXPECT_FALSE(AngleStepPartials(Vector{M_PI / 2, 0.3, 0.2}, OBJ_IN_WLD, d));
}

}  // namespace
}  // namespace molt
