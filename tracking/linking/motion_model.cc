/*
 * Evaluates a motion model on one point in double precision; any kind other than the three handled
 * leaves the point unchanged.
 */
#include "tracking/linking/motion_model.h"

namespace molt {

void MotionModel2D::Apply(float x, float y, float* out_x, float* out_y) const {
  const double px = x, py = y;
  double rx = px, ry = py;
  switch (kind) {
    case kTranslation:
      rx = px + ax0;
      ry = py + ay0;
      break;
    case kLinear:
    case kQuadratic:
      // kQuadratic shares this affine part and adds its second-order terms below.
      rx = ax0 + axx * px + axy * py;
      ry = ay0 + ayx * px + ayy * py;
      if (kind == kQuadratic) {
        rx += axxx * px * px + axxy * px * py + axyy * py * py;
        ry += ayxx * px * px + ayxy * px * py + ayyy * py * py;
      }
      break;
    default:
      break;
  }
  *out_x = static_cast<float>(rx);
  *out_y = static_cast<float>(ry);
}

}  // namespace molt
