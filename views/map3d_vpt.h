// Map3DVpt: the orthographic projection of a 3-D viewport. It keeps only the object-to-world
// transform; points go through the viewport's view transform, centre and scale.
#pragma once

#include "scene/projection/map3d.h"
#include "shell/viewport_window.h"

namespace molt {

class Map3DVpt : public Map3D {
 public:
  explicit Map3DVpt(const ViewportWindow* viewport) : viewport_(viewport) {}
  // Copies the transform; frame and object are ignored.
  void SetupFrame(const Transform& object_to_world, int frame, int32_t* object) override {
    to_world_ = object_to_world;
  }
  // Always 1.
  int ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front = nullptr) override;
  int ProjectDirection(const Vector& d, PixelPos* pixel) override;
  Vector WorldToCamera(const Vector&) const override { return {}; }
  Vector WorldToCameraVector(const Vector&) const override { return {}; }
  int ProjectCameraPoint(const Vector&, PixelPos* pixel) override {
    *pixel = PixelPos{};
    return 0;
  }
  int IsCameraMap() const override { return 0; }
  int Is360() const override { return 0; }

 private:
  PixelPos ToPixel(const Vector& world) const;

  const ViewportWindow* viewport_;
  Transform to_world_ = Transform::Identity();
};

}  // namespace molt
