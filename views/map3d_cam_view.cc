/*
 * Turns unit image coordinates from the camera projection into window pixels of a camera view,
 * with the image size, zoom and offsets read live from the view's record. SetupFrame picks the
 * view's object as the camera's default, and each Project call maps through ToView.
 */
#include "views/map3d_cam_view.h"

#include "foundation/angle_unwrap.h"
#include "scene/document/scene_document.h"

namespace molt {

Map3DCamView::Map3DCamView(const CamView* view) : CameraMap3D(view->doc), view_(view) {}

void Map3DCamView::SetupFrame(const Transform& object_to_world, int frame, int32_t* object) {
  SetupCamera(object_to_world, frame, object, view_->object);
}

PixelPos Map3DCamView::ToView(double x, double y) const {
  // The image size is the view's for perspective shots and the VR size for VR shots.
  const double w = vr_ ? vr_width_ : view_->image_width;
  const double h = vr_ ? vr_height_ : view_->image_height;
  // The -0.5 and +0.5 cancel, so unit -1 falls on the image's left edge and +1 on its right: with
  // w = 640, x = -1 gives pan_x and x = 1 gives 640 * zoom_x + pan_x.
  const double image_x = (x + 1) / 2 * w - 0.5, image_y = (y + 1) / 2 * h - 0.5;
  return {NearestInt32((image_x + 0.5) * view_->zoom_x + view_->pan_x),
          NearestInt32((image_y + 0.5) * view_->zoom_y + view_->pan_y)};
}

int Map3DCamView::ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front) {
  double x, y;
  const int result = ProjectUnit(p, &x, &y, in_front);
  *pixel = ToView(x, y);
  return result;
}

int Map3DCamView::ProjectDirection(const Vector& d, PixelPos* pixel) {
  double x, y;
  const int result = ProjectDirectionUnit(d, &x, &y);
  *pixel = ToView(x, y);
  return result;
}

int Map3DCamView::ProjectCameraPoint(const Vector& p, PixelPos* pixel) {
  double x, y;
  const int result = ProjectCameraUnit(p, &x, &y);
  *pixel = ToView(x, y);
  return result;
}

double Map3DCamView::NearClip() const {
  const ObjAxs& objects = doc_->objects();
  // The near distance comes from the world size of the camera that owns the viewed object.
  return doc_->shots().PerspNear(objects.WorldSize(objects.CameraOf(view_->object)));
}

}  // namespace molt
