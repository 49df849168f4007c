// Map3D: the projections that map 3-D scene points into a camera's image and onto the pixels
// of a view. A projection is prepared once per frame (SetupFrame), caching the camera
// transform, the projection, the lens and the 360-degree VR state, and then projects any number
// of points. The members:
//   Map3DUV        normalised image coordinates only (graph editor, error view, stabiliser,
//                  tracker operations, scripts); asking it for pixels is a programming error
//   Map3DShotView  pixels of the shot's own image, without a window (Save Sequence, scripts)
//   Map3DCamView   pixels of a camera view window (views/map3d_cam_view.h)
//   Map3DVpt       the orthographic viewports (views/map3d_vpt.h)
//
// Conventions: a camera looks down its -Z axis with +Y up; normalised image coordinates run
// from -1 to 1 across the image with y growing downward; pixel centres lie on integer
// coordinates; pixels are converted to the nearest integer, ties to even. A point behind the
// camera still gets coordinates (mirrored through the centre) but a result of 0.
//
// A Map3D is a short-lived object of one thread (tasks that project in parallel each build
// their own); it reads the scene through the document while it is set up.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/transform.h"
#include "lens/solver_lens.h"

namespace molt {

class SceneDocument;

struct PixelPos {
  int32_t x = 0;
  int32_t y = 0;
};

// The frame argument of SetupFrame that means "the document's current frame".
inline constexpr int kCurrentFrame = static_cast<int>(0xdeadbeef);

class Map3D {
 public:
  virtual ~Map3D() = default;

  // Prepares the projection of points given in an object's space (`object_to_world`) at a
  // frame. *object < 0 selects the member's default object; on return *object is the camera
  // that the projection looks through.
  virtual void SetupFrame(const Transform& object_to_world, int frame, int32_t* object) = 0;
  // 1 when the point is in front of the camera and the lens maps it.
  virtual int ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front = nullptr) = 0;
  virtual int ProjectDirection(const Vector& d, PixelPos* pixel) = 0;
  virtual Vector WorldToCamera(const Vector& p) const = 0;
  virtual Vector WorldToCameraVector(const Vector& v) const = 0;
  virtual int ProjectCameraPoint(const Vector& p, PixelPos* pixel) = 0;
  virtual int IsCameraMap() const = 0;
  virtual int Is360() const = 0;
  virtual int32_t VRWidth() const { return 0; }
  virtual int32_t VRHeight() const { return 0; }
  virtual int32_t ImageWidth() const { return 0; }
  virtual int32_t ImageHeight() const { return 0; }
  virtual double ZoomX() const { return 1; }
  virtual double ZoomY() const { return 1; }
  virtual double PanX() const { return 0; }
  virtual double PanY() const { return 0; }
  virtual double NearClip() const { return 1; }
  virtual int32_t ObjectIndex() const { return -1; }
};

// What every camera-based projection shares: the set-up for a frame and the projection into
// normalised image coordinates. The members differ in their default object and in how
// normalised coordinates become pixels.
class CameraMap3D : public Map3D {
 public:
  explicit CameraMap3D(SceneDocument* doc) : doc_(doc) {}

  Vector WorldToCamera(const Vector& p) const override { return TransformPoint(p, to_camera_); }
  Vector WorldToCameraVector(const Vector& v) const override {
    return TransformDirection(v, to_camera_);
  }
  int IsCameraMap() const override { return 1; }
  int Is360() const override { return vr_; }
  int32_t VRWidth() const override { return vr_width_; }
  int32_t VRHeight() const override { return vr_height_; }

  // Normalised image coordinates of a point (-1 to 1 across the image); 1 when it is in front
  // of the camera and the lens maps it.
  int ProjectUnit(const Vector& p, double* x, double* y, int* in_front = nullptr) const;
  int ProjectDirectionUnit(const Vector& d, double* x, double* y) const;
  int ProjectCameraUnit(const Vector& p, double* x, double* y) const;

  const Transform& to_camera() const { return to_camera_; }
  const Transform& projection() const { return projection_; }
  double focal() const { return focal_; }
  double aspect() const { return aspect_; }
  double anamorphic_distance() const { return ana_dist_; }
  const SolverLens* lens() const { return lens_.get(); }

 protected:
  // The shared set-up once the member has resolved its default object.
  void SetupCamera(const Transform& object_to_world, int frame, int32_t* object,
                   int32_t default_object);
  // Normalised coordinates of a camera-space point of a VR shot: longitude across, latitude
  // down; always valid.
  static void VrUnit(const Vector& c, double* x, double* y);

  SceneDocument* doc_;
  Transform to_camera_ = Transform::Identity();  // C: object to camera
  Transform projection_;                          // P
  Transform to_image_;                            // W = C followed by P
  double focal_ = 1;
  double aspect_ = 1;
  double ana_dist_ = 0;
  int32_t vr_ = 0;
  int32_t vr_width_ = 0;
  int32_t vr_height_ = 0;
  std::unique_ptr<SolverLens> lens_;

 private:
  int FinishUnit(double u, double v, double d, bool anamorphic, double* x, double* y,
                 int* in_front) const;
};

class Map3DUV : public CameraMap3D {
 public:
  explicit Map3DUV(SceneDocument* doc) : CameraMap3D(doc) {}
  // Default object: the document's active object.
  void SetupFrame(const Transform& object_to_world, int frame, int32_t* object) override;
  // No pixels here: a failed check ("0"), pixel (0, 0), result 0 (in-front 1).
  int ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front = nullptr) override;
  int ProjectDirection(const Vector& d, PixelPos* pixel) override;
  int ProjectCameraPoint(const Vector& p, PixelPos* pixel) override;
};

class Map3DShotView : public CameraMap3D {
 public:
  // Reads the object's shot, the shot's VR flag and its image size.
  Map3DShotView(SceneDocument* doc, int32_t object, double zoom);
  // Default object: its own.
  void SetupFrame(const Transform& object_to_world, int frame, int32_t* object) override;
  int ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front = nullptr) override;
  int ProjectDirection(const Vector& d, PixelPos* pixel) override;
  int ProjectCameraPoint(const Vector& p, PixelPos* pixel) override;
  int32_t ImageWidth() const override { return width_; }
  int32_t ImageHeight() const override { return height_; }
  // The zoom is reported, not applied.
  double ZoomX() const override { return zoom_; }
  double ZoomY() const override { return zoom_; }
  double NearClip() const override;
  int32_t ObjectIndex() const override { return object_; }

 private:
  PixelPos ToPixel(double x, double y) const;

  int32_t object_;
  int32_t shot_;
  double zoom_;
  int32_t width_;
  int32_t height_;
};

}  // namespace molt
