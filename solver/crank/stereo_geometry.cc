/*
 * Converts between a stereo pair's relative camera transform and six values (distance, direction,
 * elevation, vergence, tilt, roll). StereoTransform builds the secondary camera's transform from
 * the values. StereoGeometryAt forms the secondary camera's pose relative to the dominant one at a
 * solver frame and recovers the values, so that passing its output back to StereoTransform with
 * the same dominance gives that transform again. Both use Side and Kappa, so the two directions
 * share one sign rule and one half-vergence rule.
 */
#include "solver/crank/stereo_geometry.h"

#include <algorithm>
#include <cmath>

#include "solver/crank/crank_obj.h"

namespace molt {
namespace {

// s: the side the secondary camera lies on; kappa: half the vergence is part of the direction.
double Side(int32_t dominance) { return dominance == 0 || dominance == 2 ? -1.0 : 1.0; }
double Kappa(int32_t dominance) { return dominance == 2 || dominance == 3 ? 1.0 : 0.0; }

}  // namespace

Transform StereoTransform(int32_t dominance, const double v[6]) {
  const double s = Side(dominance);
  const double distance = v[0], direction = v[1], elevation = v[2], vergence = v[3];
  Transform t;
  t.SetRotZXY({v[4], -s * vergence, v[5]});
  // The half vergence added to the direction here is subtracted again in StereoGeometryAt.
  const double phi = direction + Kappa(dominance) * vergence / 2;
  t.t[0] = distance * (-s * std::cos(phi) * std::cos(elevation));
  t.t[1] = distance * std::sin(elevation);
  t.t[2] = distance * (-std::sin(phi) * std::cos(elevation));
  return t;
}

double StereoGeometryAt(const CrankObj& left, const CrankObj& right, int32_t i,
                        int32_t dominance, double out[6]) {
  const bool right_dominant = dominance == 1 || dominance == 3;
  const CrankObj& dominant = right_dominant ? right : left;
  const CrankObj& secondary = right_dominant ? left : right;
  const Transform rel =
      Transform::Multiply(secondary.Pose(i), dominant.Pose(i).Inverse());
  const double s = Side(dominance);
  const Vector t = rel.Translation();
  const double distance = Length(t);
  double elevation = 0, phi = 0;
  if (distance > 0) {
    elevation = std::asin(std::clamp(t.y / distance, -1.0, 1.0));
    // cos(elevation) is never negative for an asin result, so it scales both components alike and
    // atan2 still yields phi. At zero distance both angles stay 0.
    phi = std::atan2(-t.z, -s * t.x);
  }
  const Vector a = rel.GetAnglesZXY();
  const double vergence = -s * a.y;
  out[0] = distance;
  out[1] = phi - Kappa(dominance) * vergence / 2;
  out[2] = elevation;
  out[3] = vergence;
  out[4] = a.x;
  out[5] = a.z;
  return out[5];
}

}  // namespace molt
