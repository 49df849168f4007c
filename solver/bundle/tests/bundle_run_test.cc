#include <gtest/gtest.h>

#include <cstring>

#include "foundation/thread_pool.h"
#include "scene/objects/obj_axs.h"
#include "solver/bundle/bundle_error.h"
#include "solver/bundle/bundle_iterate.h"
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
  // The points locked to the truth stay there (their rows only yield to the noise).
  for (int k = 0; k < spec.lockedPoints; ++k)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(c.Obj(0).trk[k]->position(i), c.Obj(0).trk[k]->lockPosition(i), 0.05);
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

// Solves the same perturbed scene with `workers` pool workers (0: no pool) and returns the
// solved points and camera positions in one list.
std::vector<double> SolveWithWorkers(SyntheticTest& t, Crank& c, int32_t workers) {
  ThreadPool pool(workers, 8);
  ThreadPool* old = SetThreadPool(workers > 0 ? &pool : nullptr);
  BundleAdjuster bundle(c);
  EXPECT_EQ(bundle.Run(), 1);
  SetThreadPool(old);
  std::vector<double> out;
  for (const auto& trk : c.Obj(0).trk)
    for (int i = 0; i < 3; ++i) out.push_back(trk->position(i));
  for (int32_t f = 0; f < c.Obj(0).nframe; ++f)
    for (int i = 0; i < 3; ++i) out.push_back(c.Obj(0).pos[f](i));
  out.push_back(c.lenses[0]->focalScale);
  out.push_back(c.lenses[0]->lens.k2);
  (void)t;
  return out;
}


// The solve does not depend on the number of threads beyond rounding: with the lens's field of
// view and quadratic term solved too, 1 and 8 workers agree with no pool to 1e-6.
TEST_F(SyntheticTest, ThreadCountsAgree) {
  SyntheticSpec spec;
  spec.k2 = 0.03;
  std::vector<std::vector<double>> results;
  for (int32_t workers : {0, 1, 8}) {
    TearDown();
    SetUp();
    SetObj(kCamera, OBJ_LENSMODE, kLensFixedUnknown);
    SetObj(kCamera, OBJ_CALCLD, kCalcQuadratic);
    Crank& c = BuildSynthetic(spec);
    c.lenses[0]->focalScale *= 1.02;  // start the field of view off the truth
    results.push_back(SolveWithWorkers(*this, c, workers));
    EXPECT_NEAR(c.lenses[0]->focalScale, spec.focal, 0.01);
    EXPECT_NEAR(c.lenses[0]->lens.k2, spec.k2, 0.01);
  }
  for (size_t r = 1; r < results.size(); ++r) {
    ASSERT_EQ(results[r].size(), results[0].size());
    for (size_t i = 0; i < results[0].size(); ++i) EXPECT_NEAR(results[r][i], results[0][i], 1e-6) << r << " " << i;
  }
}

// A step that made the error worse is undone exactly: after a full step from far away and the
// run's restore, every lens value, pose, point and field of view is bit-identical.
TEST_F(SyntheticTest, RestoreUndoesAStepBitExactly) {
  SyntheticSpec spec;
  spec.pointJitter = 2;
  SetObj(kCamera, OBJ_LENSMODE, kLensZooming);
  SetObj(kCamera, OBJ_CALCLD, kCalcQuadratic);
  Crank& c = BuildSynthetic(spec);
  BundleAdjuster bundle(c);
  bundle.BuildLayout();
  for (auto& l : c.lenses) l->Snapshot();
  auto capture = [&c]() {
    std::vector<double> v;
    const CrankObj& o = c.Obj(0);
    for (const auto& t : o.trk) v.insert(v.end(), t->position.data, t->position.data + 3);
    for (int32_t f = 0; f < o.nframe; ++f) {
      v.insert(v.end(), o.pos[f].data, o.pos[f].data + 3);
      v.insert(v.end(), o.rot[f].data, o.rot[f].data + 9);
    }
    const CrankLens& l = *c.lenses[0];
    v.insert(v.end(), l.focal.begin(), l.focal.end());
    v.push_back(l.focalScale);
    v.push_back(l.lens.k2);
    return v;
  };
  const std::vector<double> before = capture();
  double step = 1;
  ASSERT_EQ(BundleIterate(bundle.state(), step), kIterateStepDone);
  EXPECT_NE(capture(), before);
  for (auto& l : c.lenses) l->Restore();
  const std::vector<double> after = capture();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace molt
