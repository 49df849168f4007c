// AnaDistMap: the anamorphic-distance mapping of a camera at one frame, prepared once for
// drawing a camera's scene or a mesh. In camera space (looking down -Z) a point deeper than the
// limit has its height scaled by z / (z - d), d being the camera's anamorphic distance; nearer
// points, and points behind the camera, are left alone.
#pragma once

#include <cstdint>

#include "foundation/transform.h"

namespace molt {

class SceneDocument;

struct AnaDistMap {
  int32_t enabled = 0;
  double distance = 0;  // d
  double limit = 0;     // a negative depth in camera space
  Transform toCamera;   // from the drawn item's space into camera space
  Transform fromCamera; // the inverse

  // For a camera: `to_world` takes the drawn item's space to world. d = 0 disables the map.
  void SetFromObject(SceneDocument& doc, int32_t object, const Transform& to_world, int frame);
  // For a mesh of the camera's scene: its world transform at the frame, optionally preceded
  // by `pre`, with the mesh's scale applied to rows 0 to 2 when `scale` is set. A far mesh
  // disables the map.
  void SetFromMesh(SceneDocument& doc, int32_t object, int32_t mesh, const Transform* pre,
                   int frame, int scale);

  Vector MapPoint(const Vector& p) const;
  Vector UnmapPoint(const Vector& p) const;
};

}  // namespace molt
