// Zero-weighted trackers seen by a known moving camera land on their 3-D points.
#include <cmath>

#include "scene/object_attr_numbers.h"
#include "tracking/track/run_trackers.h"
#include "tracking/track/tests/tracking_fixture.h"
#include "tracking/track/zwt_solve.h"

namespace molt {
namespace {

class ZwtSolveTest : public TrackingTest {
 protected:
  ZwtSolveTest() {
    double fov = 0;
    doc_->objects().FovAt(0, 0, &fov);
    q_ = 1 / std::tan(0.5 * fov);
    aspect_ = SafeStoreDouble(*doc_, 1, SHOT, 0, SHOT_ASPECT);
  }

  // The camera slides sideways and turns a little: its transform (camera to world) at f.
  static Transform CameraAt(int f) {
    Transform x;
    x.SetRotXYZ(Vector{0, 0.01 * f, 0});
    x.t[0] = 0.2 * f;
    x.t[1] = 0.05 * f;
    return x;
  }

  // The image position of a world point seen through the camera transform.
  Point Project(const Transform& camera, const Vector& world) const {
    const Vector c = TransformPoint(world, camera.Inverse());
    return Point{q_ * c.x / -c.z, q_ * aspect_ * c.y / c.z};
  }

  // A ZWT on `object` whose records at frames first..last see `world` through the transforms.
  int32_t SeenTracker(int32_t object, const Vector& world, int first, int last) {
    const int32_t t = MakeTracker(object);
    Quiet([&] {
      trk().SetEnableKey(t, 0, 1);
      for (int f = first; f <= last; ++f) {
        Transform camera = CameraAt(f);
        if (object != 0) camera = Transform::Multiply(camera, ObjectAt(f).Inverse());
        trk().SetHistAt(t, f, 7, Project(camera, world), 0.5, 1);
      }
    });
    return t;
  }

  static Transform ObjectAt(int f) {
    Transform x;
    x.SetRotXYZ(Vector{0.3, 0.02 * f, 0});
    x.t[2] = -2;
    return x;
  }

  void CameraPath(int frames) {
    Quiet([&] {
      for (int f = 0; f < frames; ++f) doc_->objects().SetBestXformAt(0, f, CameraAt(f), 2);
    });
  }

  Vector Solved(int32_t t) { return GetStoreVector(*doc_, TRACKER, t, TRACKER_SOLVE); }
  int32_t IsSolved(int32_t t) { return SafeStoreInt(*doc_, -1, TRACKER, t, TRACKER_ISSOLVED); }
  double Err(int32_t t) { return SafeStoreDouble(*doc_, -1, TRACKER, t, TRACKER_ERR); }

  double q_ = 1, aspect_ = 1;
};

TEST_F(ZwtSolveTest, ANearTrackerLandsOnItsPoint) {
  CameraPath(12);
  const Vector world{0.7, -0.4, -6};
  const int32_t t = SeenTracker(0, world, 0, 11);
  Quiet([&] { ZwtSolve(*doc_, t); });
  EXPECT_EQ(IsSolved(t), 1);
  EXPECT_LT(Length(Solved(t) - world), 1e-6);
  EXPECT_LT(Err(t), 1e-6);  // the records are single precision
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, t, TRACKER_GOTFAR), 0);
}

TEST_F(ZwtSolveTest, AxisLocksAndTheUnitsOfTheError) {
  CameraPath(12);
  const Vector world{0.7, -0.4, -6};
  // Locked on all three axes to its seed, with every track 0.01 off to the right: the point
  // stays and the error is 0.01 half widths; 0.01 off downwards gives 0.01 / aspect.
  const Point offsets[] = {{0.01, 0}, {0, 0.01}};
  const double errors[] = {0.01, 0.01 / aspect_};
  for (int i = 0; i < 2; ++i) {
    const int32_t t = SeenTracker(0, world, 0, 11);
    Quiet([&] {
      SetStoreVector(*doc_, world, TRACKER, t, TRACKER_SEED);
      trk().SetAxisLocks(t, kAxisLockXYZ);
      for (int f = 0; f <= 11; ++f) {
        Point p;
        trk().HistAt(t, f, &p, nullptr, 1);
        trk().SetHistAt(t, f, 7, p + offsets[i], 0.5, 1);
      }
      ZwtSolve(*doc_, t);
    });
    EXPECT_LT(Length(Solved(t) - world), 1e-9);
    EXPECT_NEAR(Err(t), errors[i], 1e-4);
  }
  // Locked to zero on x: x is 0 and stays 0 through the refinement.
  const int32_t z = SeenTracker(0, world, 0, 11);
  Quiet([&] {
    trk().SetAxisLocks(z, kAxisLockX | kAxisLockAtZero);
    ZwtSolve(*doc_, z);
  });
  EXPECT_EQ(Solved(z).x, 0);
  EXPECT_EQ(IsSolved(z), 1);
}

TEST_F(ZwtSolveTest, TooFewFramesAndAutoCalculation) {
  const Vector world{0.7, -0.4, -6};
  CameraPath(12);
  // One usable frame: unsolved at the origin.
  const int32_t once = SeenTracker(0, world, 4, 4);
  Quiet([&] { trk().SetSolved(once, Vector{1, 2, 3}, 1); ZwtSolve(*doc_, once); });
  EXPECT_EQ(IsSolved(once), 0);
  EXPECT_EQ(Length(Solved(once)), 0);
  EXPECT_EQ(Err(once), 0);
  // Tracking a ZWT recomputes it, while auto-calculation is on.
  const int32_t t = SeenTracker(0, world, 0, 11);
  Quiet([&] {
    SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_ISZWT);
    doc_->display().enable_zwt_calc = 0;
    trk().RecalcObjectZWTs(0);
  });
  EXPECT_EQ(IsSolved(t), 0);
  Quiet([&] {
    doc_->display().enable_zwt_calc = 1;
    trk().RecalcObjectZWTs(0);
  });
  EXPECT_EQ(IsSolved(t), 1);
  EXPECT_LT(Length(Solved(t) - world), 1e-6);
}

TEST_F(ZwtSolveTest, FarTrackersLieAtTheWorldSizeAlongTheirDirection) {
  CameraPath(12);
  const double size = SafeStoreDouble(*doc_, 1, OBJECT, 0, OBJ_WLDSZ);
  const Vector direction = NormalizeVector(Vector{0.3, 0.2, -1});
  // Seen from a camera that only turns (far points do not shift with a slide).
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    for (int f = 0; f < 12; ++f) {
      Transform turn = CameraAt(f);
      turn.t[0] = turn.t[1] = turn.t[2] = 0;
      trk().SetHistAt(t, f, 7, Project(turn, direction * 1e6), 0.5, 1);
    }
    SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_WANTFAR);
    ZwtSolve(*doc_, t);
  });
  EXPECT_EQ(IsSolved(t), 1);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, t, TRACKER_GOTFAR), 1);
  EXPECT_LT(Length(Solved(t) - direction * size), 1e-6 * size);
}

TEST_F(ZwtSolveTest, ATrackerOnAMovingObjectIsSolvedInTheObjectsCoordinates) {
  CameraPath(12);
  int32_t object = -1;
  Quiet([&] {
    object = doc_->objects().NewObject(1);
    for (int f = 0; f < 12; ++f) doc_->objects().SetBestXformAt(object, f, ObjectAt(f), 2);
  });
  // Near: the point is fixed on the object.
  const Vector local{0.2, 0.1, -0.3};
  const int32_t near = SeenTracker(object, local, 0, 11);
  Quiet([&] { ZwtSolve(*doc_, near); });
  EXPECT_EQ(IsSolved(near), 1);
  EXPECT_LT(Length(Solved(near) - local), 1e-6);
  // Far: a direction fixed on the object, seen through the camera's rotation and the
  // object's; the viewing directions are turned from the camera into the object.
  const Vector direction = NormalizeVector(Vector{-0.2, 0.1, -1});
  const int32_t far = MakeTracker(object);
  Quiet([&] {
    trk().SetEnableKey(far, 0, 1);
    for (int f = 0; f < 12; ++f) {
      const Transform view = Transform::Multiply(ObjectAt(f), CameraAt(f).Inverse());
      const Vector c = TransformDirection(direction, view);
      trk().SetHistAt(far, f, 7, Point{q_ * c.x / -c.z, q_ * aspect_ * c.y / c.z}, 0.5, 1);
    }
    SetStoreInt(*doc_, 1, TRACKER, far, TRACKER_WANTFAR);
    ZwtSolve(*doc_, far);
  });
  const double size = SafeStoreDouble(*doc_, 1, OBJECT, object, OBJ_WLDSZ);
  EXPECT_LT(Length(Solved(far) - direction * size), 1e-6 * size);
  EXPECT_LT(Err(far), 1e-6);
}

}  // namespace
}  // namespace molt
