// Field of view, focal length and the camera's projection.
#include <cmath>

#include "imaging/shot_queries.h"
#include "scene/document/scene_document.h"
#include "scene/objects/obj_axs.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

void ObjAxs::ProjectionAt(int32_t object, int frame, Transform* out) const {
  double fov = 0;
  FovAt(object, frame, &fov);
  const double aspect = GetStoreDouble(*doc_, SHOT, ShotOf(object), SHOT_ASPECT);
  const double f = 1.0 / std::tan(fov / 2);
  *out = Transform();
  out->m[0][0] = f;
  out->m[1][1] = -f * aspect;
  out->m[2][2] = -1;
}

double ObjAxs::FovToFocal(int32_t object, double fov) const {
  return PaddedPlateWidth(*doc_, ShotOf(object)) * 0.5 / std::tan(fov / 2);
}

double ObjAxs::FocalToFov(int32_t object, double focal) const {
  return 2 * std::atan(PaddedPlateWidth(*doc_, ShotOf(object)) * 0.5 / focal);
}

Point UndistortRadialCubic(const Point& p, double k, double s) {
  const double rd = std::sqrt((s * p.x) * (s * p.x) + p.y * p.y);
  if (k == 0 || rd == 0) return p;
  if (k < 0) {
    // g is where the distorted radius stops growing; beyond it there is no inverse, and the
    // point goes onto that radius.
    const double g = std::sqrt(-1 / (3 * k));
    if (rd >= 0.99 * g * (1 + k * g * g)) return p * (g / rd);
  }
  double ru = rd;
  for (int step = 0; step < 20; ++step) {
    const double r = rd - ru * (1 + k * ru * ru);
    if (std::fabs(r) < 1e-10) break;
    ru += r / (3 * k * ru * ru + 1);
  }
  return p * (ru / rd);
}

}  // namespace molt
