// Axis conventions. Inside the program every scene is right-handed with Z up; the scene
// setting SCENE_AXES names the convention users and exporters see: 0 Z up, 1 Y up
// (right-handed), 2 Y up left-handed. AxisConvention turns an external position and three
// rotation angles (radians) into an internal Transform and back: cameras use ZXY angles with
// the camera's fixed turn (a camera looks down its -Z axis), moving objects YXZ angles. The
// axis mode changes positions only; the angle conventions are the same in every mode.
#pragma once

#include <cstdint>

#include "foundation/transform.h"
#include "scene/scene_store.h"

namespace molt {

// Resolves mode -1 through the scene's SCENE_AXES and fills the transforms that are given:
// to_internal maps external points in, from_internal maps internal points out. A mode other
// than -1, 0, 1 or 2 is a failed check ("0") and leaves the transforms unchanged.
int32_t GetAxisModeTransforms(const SceneStore* scene, Transform* to_internal,
                              Transform* from_internal, int32_t mode);

class AxisConvention {
 public:
  // use_zxy: the camera angle convention. mode -1 is the scene's axis mode (scene may be null
  // for the other modes).
  AxisConvention(const SceneStore* scene, int32_t use_zxy, int32_t mode);

  // Sets out's rotation from external angles (keeping its translation) and/or its translation
  // from an external position (keeping its rotation); either may be null.
  void ToInternal(Transform& out, const Vector* position, const double* angles) const;
  // The external position and/or angles of an internal transform.
  void ToExternal(const Transform& in, Vector* position, double* angles) const;

  int32_t axis_mode() const { return axis_mode_; }

 private:
  int32_t axis_mode_ = 0;
  int32_t use_zxy_ = 0;
  int32_t requested_mode_ = 0;
  Transform to_internal_ = Transform::Identity();
  Transform from_internal_ = Transform::Identity();
  Transform camera_from_internal_;
  Transform camera_to_internal_;
};

}  // namespace molt
