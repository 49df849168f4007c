// Map3DCamView: the projection of a camera view window. Normalised image coordinates become
// the shot image's pixels, which the view's zoom and offsets lay into the window.
#pragma once

#include "scene/projection/map3d.h"
#include "views/cam_view.h"

namespace molt {

class Map3DCamView : public CameraMap3D {
 public:
  // Reads the view's document, object, image size, zoom and offsets; no lens yet.
  explicit Map3DCamView(const CamView* view);
  // Default object: the view's.
  void SetupFrame(const Transform& object_to_world, int frame, int32_t* object) override;
  int ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front = nullptr) override;
  int ProjectDirection(const Vector& d, PixelPos* pixel) override;
  int ProjectCameraPoint(const Vector& p, PixelPos* pixel) override;
  int32_t ImageWidth() const override { return view_->image_width; }
  int32_t ImageHeight() const override { return view_->image_height; }
  double ZoomX() const override { return view_->zoom_x; }
  double ZoomY() const override { return view_->zoom_y; }
  double PanX() const override { return view_->pan_x; }
  double PanY() const override { return view_->pan_y; }
  // The near clip of the view's camera's world size.
  double NearClip() const override;
  int32_t ObjectIndex() const override { return view_->object; }

 private:
  PixelPos ToView(double x, double y) const;

  const CamView* view_;
};

}  // namespace molt
