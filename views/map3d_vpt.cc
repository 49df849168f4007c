/*
 * Projects points and directions orthographically into a 3-D viewport: object coordinates go to
 * world by the stored transform, then through the viewport's view transform, centre and scale.
 */
#include "views/map3d_vpt.h"

#include "foundation/angle_unwrap.h"

namespace molt {

PixelPos Map3DVpt::ToPixel(const Vector& world) const {
  const Vector q = TransformPoint(world, viewport_->view);
  const ViewportWindow& v = *viewport_;
  // The y term is reversed so that a larger view y lands higher in the window.
  return {v.width / 2 + NearestInt32((q.x - v.centre_x) * v.scale),
          v.height / 2 + NearestInt32((v.centre_y - q.y) * v.scale)};
}

int Map3DVpt::ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front) {
  *pixel = ToPixel(TransformPoint(p, to_world_));
  if (in_front) *in_front = 1;
  return 1;
}

int Map3DVpt::ProjectDirection(const Vector& d, PixelPos* pixel) {
  *pixel = ToPixel(TransformDirection(d, to_world_));
  return 1;
}

}  // namespace molt
