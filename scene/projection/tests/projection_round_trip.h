// The inverse of a camera projection for tests: from normalised image coordinates and a depth
// back to the world point, so that projections can be checked by round trips.
#pragma once

#include <cmath>

#include "scene/document/scene_document.h"
#include "scene/projection/map3d.h"

namespace molt {

// The depth of a world point in front of the projection's camera (distance along -Z).
inline double Depth(const CameraMap3D& map, const Vector& world) {
  return -map.WorldToCamera(world).z;
}

// The world point at normalised (x, y) and depth d of the camera of `object` at a frame,
// without lens distortion or anamorphic distance.
inline Vector WorldFromUnit(const SceneDocument& doc, int32_t object, int frame, double x,
                            double y, double d) {
  const ObjAxs& objects = doc.objects();
  const int32_t camera = objects.CameraOf(object);
  Transform p;
  objects.ProjectionAt(camera, frame, &p);
  const double f = p.m[0][0], fa = -p.m[1][1];
  const Vector in_camera{x * d / f, -y * d / fa, -d};  // image y grows downward
  Transform cam;
  objects.BestXformAt(camera, frame, &cam);
  return TransformPoint(in_camera, cam);
}

}  // namespace molt
