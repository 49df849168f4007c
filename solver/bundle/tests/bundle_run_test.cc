#include <gtest/gtest.h>

#include "solver/bundle/bundle_error.h"
#include "solver/bundle/tests/synthetic_fixture.h"

namespace molt {
namespace {

using BundleRunTest = SyntheticTest;

// A perturbed solve goes back to the truth: the error ends below the observation noise, every
// frame and point is still solved, and the path and points are within the noise's reach.
TEST_F(BundleRunTest, ConvergesToTheTruth) {
  SyntheticSpec spec;
  Crank& c = BuildSynthetic(spec);
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 1);
  EXPECT_EQ(cancel_, 0);
  const double rms = c.Obj(0).rmsError;
  EXPECT_GT(rms, 0);
  EXPECT_LT(rms, NoiseLevelHpix());
  for (const auto& t : c.Obj(0).trk) EXPECT_TRUE(t->solved && !t->dropped);
  for (int32_t i = 0; i < spec.frames; ++i) EXPECT_TRUE(c.Obj(0).camValid[i]);
  EXPECT_LT(WorstCameraError(), 0.05);
  EXPECT_LT(WorstPointError(), 0.3);
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
