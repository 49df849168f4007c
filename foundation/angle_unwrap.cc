#include "foundation/angle_unwrap.h"

#include <cmath>

namespace molt {
namespace {

constexpr double kGimbalDegrees = 1e-8;

// Which angle is the middle one and, in gimbal lock, which outer angle keeps its previous
// value and which absorbs the change. At +90 degrees the absorber becomes
// (absorber + sign * keeper) - sign * previous keeper, keeping absorber + sign * keeper; at -90
// the sign flips.
struct OrderRule {
  int middle;
  int keeper;
  int absorber;
  double sign_at_plus90;
};

constexpr OrderRule kXYZ = {1, 0, 2, -1};  // keeps z - x at +90, z + x at -90
constexpr OrderRule kZYX = {1, 2, 0, +1};  // keeps x + z at +90, x - z at -90
constexpr OrderRule kZXY = {0, 2, 1, -1};  // keeps y - z at +90, y + z at -90
constexpr OrderRule kYXZ = {0, 1, 2, +1};  // keeps z + y at +90, z - y at -90

double& At(Vector& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
double At(const Vector& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Distance of an angle difference from the nearest whole turn.
double Wrap(double v) { return std::fabs(v - 360.0 * NearestInt32(v / 360.0)); }

Vector Unwrap(const OrderRule& rule, const Vector& next, const Vector& previous) {
  Vector a = next;
  double middle = At(a, rule.middle);
  double sign = 0;
  if (std::fabs(middle - 90.0) < kGimbalDegrees) {
    sign = rule.sign_at_plus90;
  } else if (std::fabs(middle + 90.0) < kGimbalDegrees) {
    sign = -rule.sign_at_plus90;
  }
  if (sign != 0) {
    double keeper = At(a, rule.keeper);
    double previous_keeper = At(previous, rule.keeper);
    At(a, rule.absorber) = (At(a, rule.absorber) + sign * keeper) - sign * previous_keeper;
    At(a, rule.keeper) = previous_keeper;
  } else {
    int outer1 = rule.middle == 0 ? 1 : 0;
    int outer2 = rule.middle == 2 ? 1 : 2;
    double d1 = At(a, outer1) - At(previous, outer1);
    double d2 = At(a, outer2) - At(previous, outer2);
    // The twin triple (middle mirrored about +-90, outer angles half a turn on) gives the same
    // rotation; take it when its outer angles lie nearer. Ties keep the triple.
    if (Wrap(d1) + Wrap(d2) > Wrap(d1 + 180.0) + Wrap(d2 + 180.0)) {
      At(a, rule.middle) = middle >= 0 ? 180.0 - middle : -180.0 - middle;
      At(a, outer1) += 180.0;
      At(a, outer2) += 180.0;
    }
  }
  for (int i = 0; i < 3; ++i) {
    double p = At(previous, i);
    double& v = At(a, i);
    v = v + 360.0 * NearestInt32((p - v) / 360.0);
  }
  return a;
}

}  // namespace

int32_t NearestInt32(double v) {
  double r = std::nearbyint(v);  // the default rounding mode rounds ties to even
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

Vector UnwrapAnglesXYZ(const Vector& next, const Vector& previous) {
  return Unwrap(kXYZ, next, previous);
}
Vector UnwrapAnglesZYX(const Vector& next, const Vector& previous) {
  return Unwrap(kZYX, next, previous);
}
Vector UnwrapAnglesZXY(const Vector& next, const Vector& previous) {
  return Unwrap(kZXY, next, previous);
}
Vector UnwrapAnglesYXZ(const Vector& next, const Vector& previous) {
  return Unwrap(kYXZ, next, previous);
}

Vector UnwrapAngles(RotationOrder order, const Vector& next, const Vector& previous) {
  switch (order) {
    case kRotZXY: return UnwrapAnglesZXY(next, previous);
    case kRotXYZ: return UnwrapAnglesXYZ(next, previous);
    case kRotZYX: return UnwrapAnglesZYX(next, previous);
    case kRotYXZ: return UnwrapAnglesYXZ(next, previous);
  }
  return next;
}

}  // namespace molt
