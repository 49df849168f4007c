#include "solver/crank/stereo_geometry.h"

#include <gtest/gtest.h>

#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

using StereoGeometryTest = CrankSceneTest;

// The six values of a pair placed by StereoTransform come back from the poses, for every
// dominance (which camera leads, the vergence's sign, half of it in the direction).
TEST_F(StereoGeometryTest, ValuesRoundTripThroughThePoses) {
  const int32_t other = doc_->objects().NewCamera();
  AddSpanTracker(kCamera, 0, 29);
  AddSpanTracker(other, 0, 29);
  Crank& c = Build();
  CrankObj& left = c.Obj(kCamera);
  CrankObj& right = c.Obj(other);
  const double values[6] = {0.065, 0.1, -0.05, 0.02, 0.01, -0.015};
  Transform base;
  base.SetRotZXY({0.3, -0.2, 0.1});
  base.t[0] = 4;
  for (int32_t dominance = 0; dominance < 4; ++dominance) {
    const Transform rel = StereoTransform(dominance, values);
    const bool right_leads = dominance == 1 || dominance == 3;
    CrankObj& lead = right_leads ? right : left;
    CrankObj& follow = right_leads ? left : right;
    lead.SetPose(0, base);
    follow.SetPose(0, Transform::Multiply(rel, base));
    double out[6];
    StereoGeometryAt(left, right, 0, dominance, out);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], values[k], 1e-12) << dominance << " " << k;
  }
}

}  // namespace
}  // namespace molt
