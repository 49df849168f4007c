// The camera-based projections: set-up for a frame, perspective and 360-degree projection into
// normalised image coordinates, and the UV and shot-image members.
#include "scene/projection/map3d.h"

#include <cmath>
#include <numbers>

#include "foundation/angle_unwrap.h"
#include "foundation/check.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr double kPi = std::numbers::pi;

// Returns `ok` so the check can sit inside a condition; a false value reports the text under the
// name "map3d" with the caller's line.
bool Map3dCheck(bool ok, const char* text, int line) {
  if (!ok) AssertFailAt(text, "map3d", line, __TIMESTAMP__);
  return ok;
}

}  // namespace

void CameraMap3D::SetupCamera(const Transform& object_to_world, int frame, int32_t* object,
                              int32_t default_object) {
  SceneDocument& doc = *doc_;
  const ObjAxs& objects = doc.objects();
  // kCurrentFrame is resolved once here, so every per-frame lookup below sees the same frame.
  if (frame == kCurrentFrame) frame = doc.current_frame();
  if (*object < 0) *object = default_object;
  *object = objects.CameraOf(*object);
  const int32_t camera = *object;
  Transform cam;
  objects.BestXformAt(camera, frame, &cam);
  // C takes the object's points to world with object_to_world, then into camera space with the
  // inverse of the camera's world transform.
  to_camera_ = Transform::Multiply(object_to_world, cam.Inverse());
  const int32_t shot = objects.ShotOf(camera);
  // Only the low bit of the shot's VR attribute selects the 360-degree projection.
  vr_ = SafeStoreInt(doc, 0, SHOT, shot, kShotVrModeAttr) & 1;
  aspect_ = GetStoreDouble(doc, SHOT, shot, SHOT_ASPECT);
  ana_dist_ = objects.AnaDistAt(camera, frame);
  // A VR set-up returns before the lens, focal length and projection are read, so those keep
  // whatever an earlier set-up on this object left; the check reports a lens left over that way.
  if (vr_) {
    const bool known = shot >= 0 && shot < doc.shot_runtimes().Count();
    vr_width_ = known ? doc.shot_runtimes().Width(shot) : ShotRuntime::kDefaultWidth;
    vr_height_ = known ? doc.shot_runtimes().Height(shot) : ShotRuntime::kDefaultHeight;
    Map3dCheck(!lens_, "!engin", __LINE__);
    return;
  }
  LensRecord record;
  objects.LensModelAt(camera, frame, &record);
  double fov = 0;
  objects.FovAt(camera, frame, &fov);
  // The focal value is the cotangent of half the field of view: a field of pi/2 radians gives
  // 1/tan(pi/4) = 1.
  focal_ = 1.0 / std::tan(fov / 2);
  lens_ = std::make_unique<SolverLens>(record, aspect_);
  objects.ProjectionAt(camera, frame, &projection_);
  // W is cached so that ProjectUnit applies one transform per point.
  to_image_ = Transform::Multiply(to_camera_, projection_);
}

void CameraMap3D::VrUnit(const Vector& c, double* x, double* y) {
  // Longitude is 0 straight ahead along -Z and +-pi straight behind; latitude is +pi/2 toward +Y.
  const double longitude = std::atan2(c.x, -c.z);
  const double latitude = std::atan2(c.y, std::sqrt(c.x * c.x + c.z * c.z));
  *x = (longitude + kPi) / (2 * kPi) * 2 - 1;
  *y = (kPi / 2 - latitude) / kPi * 2 - 1;
}

int CameraMap3D::FinishUnit(double u, double v, double d, bool anamorphic, double* x, double* y,
                            int* in_front) const {
  int valid = 1, front;
  if (!anamorphic) {
    // A zero depth gives inv 0: the point lands at the centre and counts as behind.
    const double inv = d != 0 ? 1.0 / d : 0.0;
    *x = u * inv;
    *y = v * inv;
    // Dividing by a negative depth flips the signs of both coordinates, which mirrors a point
    // behind through the centre.
    front = inv > 0;
  } else if (d != 0 && d + ana_dist_ != 0) {
    // The anamorphic distance divides the height by the depth plus the distance.
    *x = u / d;
    *y = v / (d + ana_dist_);
    front = d > 0 && d + ana_dist_ > 0;
  } else {
    *x = *y = 0;
    valid = 0;
    front = d > 0 && d + ana_dist_ > 0;
  }
  // Only a perspective set-up creates a lens; when there is one, its verdict replaces `valid` (the
  // distortion's own flag, or 1 for an identity lens), while `front` is left as computed, so a
  // point behind still returns 0.
  if (lens_) {
    if (!lens_->isIdentity) {
      const double in[2] = {*x, *y};
      double out[2];
      int32_t lens_valid = 1;
      lens_->distort(*lens_, out, in, focal_, &lens_valid);
      *x = out[0];
      *y = out[1];
      valid = lens_valid;
    } else {
      valid = 1;
    }
  }
  if (in_front) *in_front = front;
  return front && valid ? 1 : 0;
}

int CameraMap3D::ProjectUnit(const Vector& p, double* x, double* y, int* in_front) const {
  if (vr_) {
    // A VR projection has no behind: every direction maps to a longitude and latitude, so in_front
    // is always 1.
    VrUnit(TransformPoint(p, to_camera_), x, y);
    if (in_front) *in_front = 1;
    return 1;
  }
  const Vector q = TransformPoint(p, to_image_);
  // The anamorphic branch is taken only when the distance is nonzero.
  return FinishUnit(q.x, q.y, q.z, ana_dist_ != 0, x, y, in_front);
}

int CameraMap3D::ProjectDirectionUnit(const Vector& d, double* x, double* y) const {
  if (vr_) {
    VrUnit(TransformDirection(d, to_camera_), x, y);
    return 1;
  }
  const Vector q = TransformDirection(d, to_image_);
  // Directions never take the anamorphic distance and report no in-front flag.
  return FinishUnit(q.x, q.y, q.z, false, x, y, nullptr);
}

int CameraMap3D::ProjectCameraUnit(const Vector& p, double* x, double* y) const {
  if (vr_) {
    VrUnit(p, x, y);
    return 1;
  }
  // A camera-space point skips C and goes through P alone.
  const Vector q = TransformPoint(p, projection_);
  return FinishUnit(q.x, q.y, q.z, ana_dist_ != 0, x, y, nullptr);
}

// ---- Map3DUV

void Map3DUV::SetupFrame(const Transform& object_to_world, int frame, int32_t* object) {
  SetupCamera(object_to_world, frame, object, doc_->active_object());
}

int Map3DUV::ProjectPoint(const Vector&, PixelPos* pixel, int* in_front) {
  Map3dCheck(false, "0", __LINE__);
  *pixel = PixelPos{};
  if (in_front) *in_front = 1;
  return 0;
}

int Map3DUV::ProjectDirection(const Vector&, PixelPos* pixel) {
  Map3dCheck(false, "0", __LINE__);
  *pixel = PixelPos{};
  return 0;
}

int Map3DUV::ProjectCameraPoint(const Vector&, PixelPos* pixel) {
  Map3dCheck(false, "0", __LINE__);
  *pixel = PixelPos{};
  return 0;
}

// ---- Map3DShotView

Map3DShotView::Map3DShotView(SceneDocument* doc, int32_t object, double zoom)
    : CameraMap3D(doc), object_(object), zoom_(zoom) {
  shot_ = SafeStoreInt(*doc, 0, OBJECT, object, OBJ_SHOT);
  vr_ = SafeStoreInt(*doc, 0, SHOT, shot_, kShotVrModeAttr) & 1;
  // A shot without a runtime entry falls back to the default image size.
  const bool known = shot_ >= 0 && shot_ < doc->shot_runtimes().Count();
  width_ = known ? doc->shot_runtimes().Width(shot_) : ShotRuntime::kDefaultWidth;
  height_ = known ? doc->shot_runtimes().Height(shot_) : ShotRuntime::kDefaultHeight;
  // The VR size starts equal to the image size; on a VR frame SetupCamera sets it again from the
  // camera's own shot.
  vr_width_ = width_;
  vr_height_ = height_;
}

void Map3DShotView::SetupFrame(const Transform& object_to_world, int frame, int32_t* object) {
  SetupCamera(object_to_world, frame, object, object_);
}

PixelPos Map3DShotView::ToPixel(double x, double y) const {
  // Unit coordinates become pixels with centres on integers: x = -1 gives -0.5, the left edge of
  // pixel 0, and x = 0 at width 1920 gives 959.5, which NearestInt32 rounds to even, 960.
  return {NearestInt32((x + 1) / 2 * width_ - 0.5), NearestInt32((y + 1) / 2 * height_ - 0.5)};
}

int Map3DShotView::ProjectPoint(const Vector& p, PixelPos* pixel, int* in_front) {
  double x, y;
  // The unit result is returned unchanged, and the pixel is written even when that result is 0.
  const int result = ProjectUnit(p, &x, &y, in_front);
  *pixel = ToPixel(x, y);
  return result;
}

int Map3DShotView::ProjectDirection(const Vector& d, PixelPos* pixel) {
  double x, y;
  const int result = ProjectDirectionUnit(d, &x, &y);
  *pixel = ToPixel(x, y);
  return result;
}

int Map3DShotView::ProjectCameraPoint(const Vector& p, PixelPos* pixel) {
  double x, y;
  const int result = ProjectCameraUnit(p, &x, &y);
  *pixel = ToPixel(x, y);
  return result;
}

double Map3DShotView::NearClip() const {
  // The near clip scales with the object's world size through the shots' perspective setting.
  return doc_->shots().PerspNear(doc_->objects().WorldSize(object_));
}

}  // namespace molt
