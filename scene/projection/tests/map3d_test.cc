/*
 * Tests the camera projections on a document fixture whose scene camera is turned slightly so that
 * no axis lines up. Most tests project points and rebuild them with WorldFromUnit and Depth,
 * comparing round trips; others straighten the camera to check exact pixels, the anamorphic
 * division, the lens term, default objects and the VR mapping. Scene edits go through Operation,
 * and the failed checks that Map3dCheck raises are read back through Checks(), each entry being
 * the check text and "map3d" joined by a bar.
 */
#include "scene/projection/map3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/document/tests/document_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/projection/tests/projection_round_trip.h"

namespace molt {
namespace {

class Map3DTest : public DocumentTest {
 protected:
  void SetUp() override {
    // Each test starts from a fresh scene, then changes the path key of object 0 at frame 0 and
    // reinterpolates the path.
    doc_->NewScene();
    // The camera sits at (0, -100, 10) looking along +Y, 45 degrees wide; turn it a little
    // so that no axis lines up.
    Operation("Camera", [&] {
      HexKey key;
      doc_->objects().PathKeyAt(0, 0, &key, kPathSeed);
      key.pan = 0.1;
      key.tilt = -0.05;
      key.roll = 0.2;
      doc_->objects().SetPathKey(0, 0, key, kPathSeed);
      doc_->objects().InterpolatePath(0, 1, 0);
    });
  }
  // A world point `depth` units ahead of the camera along +Y, offset by x sideways and z upward;
  // with the turned camera these offsets only roughly follow the image axes.
  Vector InFront(double x, double z, double depth) const { return {x, -100 + depth, 10 + z}; }
};

TEST_F(Map3DTest, UnitCoordinatesRoundTripThroughTheCamera) {
  Map3DUV map(doc_.get());
  int32_t object = -1;
  // Object -1 selects the active object, whose camera comes back as 0.
  map.SetupFrame(Transform::Identity(), kCurrentFrame, &object);
  EXPECT_EQ(object, 0);
  for (const Vector& p : {InFront(0, 0, 5), InFront(1.5, -0.7, 12), InFront(-3, 2, 40)}) {
    double x, y;
    ASSERT_EQ(map.ProjectUnit(p, &x, &y), 1);
    // The point's own depth and its unit coordinates rebuild the world point through the camera
    // transform and projection, to within 1e-9.
    const Vector back = WorldFromUnit(*doc_, 0, 0, x, y, Depth(map, p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    EXPECT_NEAR(back.z, p.z, 1e-9);
  }
  EXPECT_EQ(map.IsCameraMap(), 1);
  EXPECT_EQ(map.Is360(), 0);
  // The UV member keeps the base defaults for image size, object index and near clip, and raises
  // no check.
  EXPECT_EQ(map.ImageWidth(), 0);
  EXPECT_EQ(map.ObjectIndex(), -1);
  EXPECT_EQ(map.NearClip(), 1);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(Map3DTest, ShotPixelsRoundTripToHalfAPixel) {
  Map3DShotView map(doc_.get(), 0, 2.0);
  int32_t object = -1;
  map.SetupFrame(Transform::Identity(), 3, &object);
  EXPECT_EQ(map.ImageWidth(), 1920);
  EXPECT_EQ(map.ZoomX(), 2.0);  // reported, not applied
  for (const Vector& p : {InFront(0.3, 0.1, 5), InFront(-2, 1, 20)}) {
    PixelPos pixel;
    ASSERT_EQ(map.ProjectPoint(p, &pixel), 1);
    // This inverts ToPixel: for pixel 960, (960 + 0.5) / 1920 * 2 - 1 is about 0.00052.
    const double x = (pixel.x + 0.5) / 1920 * 2 - 1, y = (pixel.y + 0.5) / 1080 * 2 - 1;
    const Vector back = WorldFromUnit(*doc_, 0, 3, x, y, Depth(map, p));
    // Half a pixel at that depth.
    const double tolerance = Depth(map, p) / map.focal() * (1.0 / 1920) * 1.01;
    // Depth over focal is the world width per unit of x; x spans 2 units over 1920 pixels, so
    // 1/1920 of a unit is half a pixel, with 1% added for rounding.
    EXPECT_NEAR(back.x, p.x, tolerance);
    EXPECT_NEAR(back.z, p.z, tolerance * 1.7778);
  }
}

TEST_F(Map3DTest, CentreBehindAndAbove) {
  // An unturned camera: C = identity up to its place, P = diag(f, -f a, -1).
  Operation("Straight", [&] {
    HexKey key;
    doc_->objects().PathKeyAt(0, 0, &key, kPathSeed);
    key.pan = key.tilt = key.roll = 0;
    doc_->objects().SetPathKey(0, 0, key, kPathSeed);
    doc_->objects().InterpolatePath(0, 1, 0);
  });
  Map3DShotView map(doc_.get(), 0, 1);
  int32_t object = 0;
  map.SetupFrame(Transform::Identity(), 0, &object);
  // With no turn the camera looks along +Y, so a point one unit ahead sits at camera z = -1.
  const Vector ahead = map.WorldToCamera(InFront(0, 0, 1));
  EXPECT_NEAR(ahead.z, -1, 1e-12);
  PixelPos pixel;
  int front = -1;
  EXPECT_EQ(map.ProjectPoint(InFront(0, 0, 1), &pixel, &front), 1);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(pixel.x, 960);  // 959.5 to the nearest even integer
  EXPECT_EQ(pixel.y, 540);
  EXPECT_EQ(map.ProjectPoint(InFront(0, 0, -1), &pixel, &front), 0);  // behind: mirrored
  EXPECT_EQ(front, 0);
  EXPECT_EQ(pixel.x, 960);
  EXPECT_EQ(map.ProjectPoint(InFront(0, 0, 0), &pixel, &front), 0);  // depth 0: the centre
  EXPECT_EQ(pixel.x, 960);
  double x, y;
  // World +z is camera +Y here, and image y grows downward, so a point above the axis gets a
  // negative y.
  map.ProjectUnit(InFront(0, 1, 5), &x, &y);
  EXPECT_LT(y, 0);  // above the axis: a smaller row
  map.ProjectUnit(InFront(1, 0, 5), &x, &y);
  EXPECT_GT(x, 0);
  // A direction along the viewing axis lands on the centre column.
  EXPECT_EQ(map.ProjectDirection(Vector{0, 1, 0}, &pixel), 1);
  EXPECT_EQ(pixel.x, 960);
  // Camera-space (0, 0, -3) lies on the axis, so it lands on the centre row.
  EXPECT_EQ(map.ProjectCameraPoint(Vector{0, 0, -3}, &pixel), 1);
  EXPECT_EQ(pixel.y, 540);
  EXPECT_NEAR(map.NearClip(), 0.002 * 100, 1e-12);
}

TEST_F(Map3DTest, TheAnamorphicDistanceDividesTheHeightByTheDepthPlusIt) {
  Map3DUV plain(doc_.get());
  int32_t object = 0;
  // `plain` is set up before the anamorphic key exists, so it keeps distance 0, while `squeezed`
  // reads 0.5.
  plain.SetupFrame(Transform::Identity(), 0, &object);
  Operation("Anamorphic", [&] { doc_->objects().SetAnaDistKey(0, 0, 0.5); });
  Map3DUV squeezed(doc_.get());
  squeezed.SetupFrame(Transform::Identity(), 0, &object);
  EXPECT_EQ(squeezed.anamorphic_distance(), 0.5);
  // A camera-space point at depth 2: x = u/2, y = v/2.5.
  double px, py, sx, sy;
  const Vector q{0.4, 0.3, -2};
  EXPECT_EQ(plain.ProjectCameraUnit(q, &px, &py), 1);
  EXPECT_EQ(squeezed.ProjectCameraUnit(q, &sx, &sy), 1);
  // The distance leaves x alone and scales y by depth over depth plus distance, 2 / 2.5.
  EXPECT_DOUBLE_EQ(sx, px);
  EXPECT_DOUBLE_EQ(sy, py * 2 / 2.5);
  // Depth -0.5: depth plus distance is 0, the division invalid.
  EXPECT_EQ(squeezed.ProjectCameraUnit(Vector{0.4, 0.3, 0.5}, &sx, &sy), 0);
  // The invalid branch zeroes both coordinates.
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
}

TEST_F(Map3DTest, TheLensDistortsProjectedPoints) {
  Map3DUV plain(doc_.get());
  int32_t object = 0;
  // `plain` is set up before the distortion value is stored, so it projects without that
  // distortion.
  plain.SetupFrame(Transform::Identity(), 0, &object);
  Operation("Lens", [&] { SetStoreDouble(*doc_, 0.05, OBJECT, 0, OBJ_DISTORT); });
  Map3DUV lens(doc_.get());
  lens.SetupFrame(Transform::Identity(), 0, &object);
  ASSERT_TRUE(lens.lens());
  EXPECT_FALSE(lens.lens()->isIdentity);
  double px, py, lx, ly;
  const Vector p = InFront(1, 0.5, 6);
  plain.ProjectUnit(p, &px, &py);
  lens.ProjectUnit(p, &lx, &ly);
  // s is the squared radius with x scaled by 1.7778 before squaring; both coordinates are expected
  // to grow by the one-term radial factor 1 + 0.05 s.
  const double s = 1.7778 * 1.7778 * px * px + py * py;
  EXPECT_NEAR(lx, px * (1 + 0.05 * s), 1e-12);
  EXPECT_NEAR(ly, py * (1 + 0.05 * s), 1e-12);
}

TEST_F(Map3DTest, DefaultObjectsFramesAndCameras) {
  int32_t moving = -1;
  // A new moving object becomes the active object; SetupFrame still resolves it to camera 0.
  Operation("Object", [&] {
    moving = doc_->objects().NewObject(1);
    doc_->SetActiveObject(moving);
  });
  Map3DUV map(doc_.get());
  int32_t object = -1;
  map.SetupFrame(Transform::Identity(), kCurrentFrame, &object);
  EXPECT_EQ(object, 0);  // the active object's camera, written back
  object = moving;
  // An explicit moving object at frame 2 also resolves to camera 0.
  map.SetupFrame(Transform::Identity(), 2, &object);
  EXPECT_EQ(object, 0);
  // Points given in the moving object's space go through its transform first.
  Transform object_to_world = Transform::Identity();
  // The object's origin sits at (0, -95, 10), 5 units ahead of the camera, so the object-space
  // origin projects in front.
  object_to_world.t[1] = -95;
  object_to_world.t[2] = 10;
  object = 0;
  map.SetupFrame(object_to_world, 2, &object);
  double x, y;
  EXPECT_EQ(map.ProjectUnit(Vector{}, &x, &y), 1);
  // Pixels are not the UV member's business.
  PixelPos pixel{5, 5};
  int front = 0;
  // Each pixel call fails a check, writes (0, 0) and returns 0, and ProjectPoint also sets
  // in-front to 1.
  EXPECT_EQ(map.ProjectPoint(Vector{}, &pixel, &front), 0);
  EXPECT_EQ(pixel.x, 0);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(map.ProjectDirection(Vector{}, &pixel), 0);
  EXPECT_EQ(map.ProjectCameraPoint(Vector{}, &pixel), 0);
  const auto checks = Checks();
  // Three pixel calls, so three recorded checks.
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_EQ(checks[0], "0|map3d");
}

TEST_F(Map3DTest, VrShotsMapLongitudeAndLatitude) {
  Operation("VR", [&] {
    // Sets the shot's VR flag and straightens the camera.
    SetStoreInt(*doc_, 1, SHOT, 0, kShotVrModeAttr);
    HexKey key;
    doc_->objects().PathKeyAt(0, 0, &key, kPathSeed);
    key.pan = key.tilt = key.roll = 0;
    doc_->objects().SetPathKey(0, 0, key, kPathSeed);
    doc_->objects().InterpolatePath(0, 1, 0);
  });
  Map3DShotView map(doc_.get(), 0, 1);
  int32_t object = 0;
  map.SetupFrame(Transform::Identity(), 0, &object);
  EXPECT_EQ(map.Is360(), 1);
  // The VR width comes from the shot's runtime entry, here 1920 like the image.
  EXPECT_EQ(map.VRWidth(), 1920);
  // The VR set-up returns before a lens is made.
  EXPECT_EQ(map.lens(), nullptr);
  PixelPos pixel;
  // Straight ahead is longitude 0 and latitude 0, unit (0, 0): 959.5 rounds to 960 and 539.5 to
  // 540.
  EXPECT_EQ(map.ProjectCameraPoint(Vector{0, 0, -1}, &pixel), 1);
  EXPECT_EQ(pixel.x, 960);
  EXPECT_EQ(pixel.y, 540);
  EXPECT_EQ(map.ProjectCameraPoint(Vector{0, 1, 0}, &pixel), 1);  // the zenith: the top row
  // Latitude pi/2 gives y = -1, which ToPixel turns into -0.5 and rounds to even, 0.
  EXPECT_EQ(pixel.y, 0);
  // Five units behind the camera gives longitude pi and so x = 1.
  EXPECT_EQ(map.ProjectPoint(InFront(0, 0, -5), &pixel), 1);  // there is no behind
  EXPECT_EQ(pixel.x, 1920);  // straight behind: the right edge (1919.5, to the nearest even)
  // A VR set-up after a perspective one finds a lens engine: reported, and it carries on.
  Map3DShotView mixed(doc_.get(), 0, 1);
  // `mixed` is first set up with VR off, which creates a lens; the second set-up with VR on finds
  // that lens and raises the "!engin" check, yet the map still projects.
  Operation("Flat", [&] { SetStoreInt(*doc_, 0, SHOT, 0, kShotVrModeAttr); });
  mixed.SetupFrame(Transform::Identity(), 0, &object);
  Operation("Round", [&] { SetStoreInt(*doc_, 1, SHOT, 0, kShotVrModeAttr); });
  mixed.SetupFrame(Transform::Identity(), 0, &object);
  EXPECT_EQ(Checks(), std::vector<std::string>{"!engin|map3d"});
  EXPECT_EQ(mixed.ProjectCameraPoint(Vector{0, 0, -1}, &pixel), 1);
}

}  // namespace
}  // namespace molt
