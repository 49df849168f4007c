#include <gtest/gtest.h>

#include <cmath>

#include "scene/document/tests/document_fixture.h"
#include "scene/projection/tests/projection_round_trip.h"
#include "views/map3d_cam_view.h"
#include "views/map3d_vpt.h"

namespace molt {
namespace {

class Map3DViewsTest : public DocumentTest {
 protected:
  void SetUp() override {
    doc_->NewScene();
    view_.doc = doc_.get();
    view_.SetViewedObject(0);
    view_.image_width = 1920;
    view_.image_height = 1080;
    view_.zoom_x = view_.zoom_y = 0.5;
    view_.pan_x = 30;
    view_.pan_y = -12;
  }
  CamView view_;
};

TEST_F(Map3DViewsTest, CameraViewPixelsRoundTripThroughZoomAndPan) {
  Map3DCamView map(&view_);
  int32_t object = -1;
  map.SetupFrame(Transform::Identity(), kCurrentFrame, &object);
  EXPECT_EQ(object, 0);
  EXPECT_EQ(map.ObjectIndex(), 0);
  EXPECT_EQ(map.ZoomX(), 0.5);
  EXPECT_EQ(map.PanY(), -12);
  EXPECT_EQ(map.ImageWidth(), 1920);
  EXPECT_NEAR(map.NearClip(), 0.2, 1e-12);
  for (const Vector& p : {Vector{0.4, -95, 10.3}, Vector{-3, -60, 14}}) {
    PixelPos pixel;
    ASSERT_EQ(map.ProjectPoint(p, &pixel), 1);
    // Back from the window to the image and to normalised coordinates.
    const double image_x = (pixel.x - view_.pan_x) / view_.zoom_x - 0.5;
    const double image_y = (pixel.y - view_.pan_y) / view_.zoom_y - 0.5;
    const double x = (image_x + 0.5) / 1920 * 2 - 1, y = (image_y + 0.5) / 1080 * 2 - 1;
    const double depth = Depth(map, p);
    const Vector back = WorldFromUnit(*doc_, 0, 0, x, y, depth);
    // One view pixel is two image pixels here: half a view pixel at that depth.
    const double tolerance = depth / map.focal() * (2.0 / 1920) * 1.01;
    EXPECT_NEAR(back.x, p.x, tolerance);
    EXPECT_NEAR(back.z, p.z, tolerance * 1.7778);
  }
  // The centre of the image lands at the centre of the zoomed image in the window.
  PixelPos centre;
  map.ProjectPoint(Vector{0, -90, 10}, &centre);
  EXPECT_EQ(centre.x, 510);  // 960 x 0.5 + 30
  EXPECT_EQ(centre.y, 258);  // 540 x 0.5 - 12
}

TEST(Map3DVptTest, OrthographicPixelsAroundTheViewCentre) {
  ViewportWindow window;
  window.view = Transform::Identity();  // a top view: x right, y up
  window.scale = 10;
  window.centre_x = 1;
  window.centre_y = 2;
  window.width = 401;
  window.height = 300;
  Map3DVpt map(&window);
  Transform object = Transform::Identity();
  object.t[0] = 3;
  int32_t ignored = 5;
  map.SetupFrame(object, 0, &ignored);
  PixelPos pixel;
  int front = 0;
  EXPECT_EQ(map.ProjectPoint(Vector{0, 0, 7}, &pixel, &front), 1);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(pixel.x, 200 + 20);  // (3 - 1) x 10 from the middle column
  EXPECT_EQ(pixel.y, 150 + 20);  // (2 - 0) x 10 below the middle row
  EXPECT_EQ(map.ProjectDirection(Vector{1, 0, 0}, &pixel), 1);  // no object translation
  EXPECT_EQ(pixel.x, 200);
  EXPECT_EQ(map.ProjectCameraPoint(Vector{1, 1, 1}, &pixel), 0);
  EXPECT_EQ(map.IsCameraMap(), 0);
  EXPECT_EQ(map.WorldToCamera(Vector{1, 2, 3}), (Vector{}));
  EXPECT_EQ(map.ObjectIndex(), -1);
  EXPECT_EQ(map.ZoomX(), 1);
}

}  // namespace
}  // namespace molt
