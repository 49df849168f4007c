#include <gtest/gtest.h>

#include "foundation/constrained_points.h"
#include "lens/lens_kinds.h"
#include "scene/scene_attr_numbers.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_constraints.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

using CrankBundleTest = CrankSceneTest;

// The unknown layout of a small solve, written back into the records: one block of six pose
// unknowns per solved frame, three point columns per solved tracker (ordered by the middle of
// their spans), and the lens's global unknowns.
TEST_F(CrankBundleTest, LayoutOfASmallSolve) {
  SetShotRange(0, 0, 3);
  SetObj(kCamera, OBJ_LENSMODE, kLensFixedUnknown);
  SetObj(kCamera, OBJ_CALCLD, kCalcQuadratic);
  const int32_t late = AddSpanTracker(kCamera, 2, 3);
  const int32_t early = AddSpanTracker(kCamera, 0, 2);
  const int32_t unsolved = AddSpanTracker(kCamera, 0, 3);
  Crank& c = Build();
  CrankObj& cam = c.Obj(kCamera);
  for (int32_t i = 0; i < 3; ++i) {
    cam.SetCamValid(i, 1);
    c.lenses[0]->SetLensValid(i, 1);
  }
  c.trackerRecords[late]->solved = 1;
  c.trackerRecords[early]->solved = 1;
  c.BuildBundleLayout();
  const BundleLayout& l = c.bundleLayout;
  EXPECT_EQ(l.nblk, 3);
  EXPECT_EQ(l.colL, 6);
  EXPECT_EQ(l.tLcol, 2);  // the fixed field of view and the quadratic term
  EXPECT_EQ(l.tBcol, 8);
  EXPECT_EQ(c.trackerRecords[early]->column, 0);
  EXPECT_EQ(c.trackerRecords[late]->column, 3);
  EXPECT_EQ(c.trackerRecords[unsolved]->column, -1);
  const LayoutObject& lo = c.bundleProblem.objects[kCamera];
  EXPECT_EQ(lo.block, (std::vector<int32_t>{0, 1, 2, -1}));
  const LayoutLens& ll = c.bundleProblem.lenses[0];
  EXPECT_EQ(ll.fov_offset, 0);
  EXPECT_EQ(ll.classic_offset[kP0], 1);
  EXPECT_EQ(ll.first_global, 6);
  EXPECT_TRUE(Checks().empty());
}

// Lens keys that joined the solve get the columns of the lens's global unknowns.
TEST_F(CrankBundleTest, LensKeyColumnsAreWrittenBack) {
  doc_->objects().SetObjAdvLensType(kCamera, LENSTYPE_RADIAL4);
  const uint8_t calculate = ALPMODE_CALCULATE, at_keys = ALPMODE_ATKEYS;
  doc_->Set(DT_CHAR, &calculate, 1, OBJECT, kCamera, kObjLensModesAttr, 0);
  doc_->Set(DT_CHAR, &at_keys, 1, OBJECT, kCamera, kObjLensModesAttr, 1);
  doc_->objects().SetLensParamKey(kCamera, 1, 0, 0.0);
  doc_->objects().SetLensParamKey(kCamera, 1, 20, 0.0);
  AddSpanTracker(kCamera, 0, 29);
  const int32_t t = AddSpanTracker(kCamera, 0, 29, 2);
  Crank& c = Build();
  CrankLens& lens = *c.lenses[0];
  for (int32_t i = 0; i < 4; ++i) {
    c.Obj(kCamera).SetCamValid(i, 1);
    lens.SetLensValid(i, 1);  // near frame 0: only the first key of parameter 1 joins
  }
  c.trackerRecords[t]->solved = 1;
  c.BuildBundleLayout();
  // After the fixed field of view (column 0).
  EXPECT_EQ(lens.tracks[0]->keys[0].column, 1);
  EXPECT_EQ(lens.tracks[1]->keys[0].column, 2);
  EXPECT_EQ(lens.tracks[1]->keys[1].column, -1);
  EXPECT_EQ(c.bundleLayout.tLcol, 3);
}

// The constraint analysis reads the solve's records: three fully locked trackers fix the
// coordinate system; without Constrain nothing is fixed.
TEST_F(CrankBundleTest, ConstraintAnalysisOverTheRecords) {
  SetStoreInt(*doc_, 1, SCENE, SCENE_CONSTRAIN);
  const Vector targets[3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 1}};
  for (const Vector& p : targets) {
    const int32_t t = AddSpanTracker(kCamera, 0, 29);
    SetStoreInt(*doc_, kAxisLockXYZ, TRACKER, t, TRACKER_AXLOCK);
    SetStoreVector(*doc_, p, TRACKER, t, TRACKER_SEED);
  }
  AddSpanTracker(kCamera, 0, 29);
  Crank& c = Build();
  CrankConstraints source(c);
  EXPECT_EQ(source.TrackerCount(kCamera), 4);
  ConstrainedPoints points(source, kCamera, -1, -1);
  int flags = -1;
  EXPECT_EQ(points.Analyze(&flags), 0);
  EXPECT_EQ(flags, 0);
  c.constrainActive = 0;
  EXPECT_EQ(ConstrainedPoints(source, kCamera, -1, -1).Analyze(),
            ConstrainedPoints::kPositionOpen | ConstrainedPoints::kOrientationOpen |
                ConstrainedPoints::kSizeOpen);
}

}  // namespace
}  // namespace molt
