#include "solver/crank/crank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/thread_pool.h"
#include "scene/pref_store.h"
#include "scene/scene_attr_numbers.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {
namespace {

using CrankTest = CrankSceneTest;

TEST_F(CrankTest, ReadsTheSolveSettings) {
  SetStoreInt(*doc_, 1, SCENE, SCENE_CONSTRAIN);
  SetStoreInt(*doc_, 77, SCENE, kSceneMaxItersAttr);
  SetStoreDouble(*doc_, 2.5, SCENE, kSceneStopOnHpixAttr);
  SetStoreInt(*doc_, 3, SCENE, kSceneTroubleModeAttr);
  AddSpanTracker(kCamera, 0, kFrames - 1);
  Crank& c = Build();
  EXPECT_EQ(c.constrain, 1);
  EXPECT_EQ(c.constrainActive, 1);
  EXPECT_EQ(c.maxIterations, 77);
  EXPECT_EQ(c.stopErrorHpix, 2.5);
  EXPECT_EQ(c.troubleMode, 3);
  EXPECT_EQ(c.slowMode, 0);
  EXPECT_EQ(c.timingColumns, -1);
  EXPECT_EQ(c.timingFile, nullptr);
  ASSERT_EQ(c.niceSteps.size(), 63u);
  EXPECT_EQ(c.niceSteps[0], 1e-10);
  EXPECT_EQ(c.niceSteps[30], 1.0);
  EXPECT_EQ(c.niceSteps[31], 2.0);
  EXPECT_EQ(c.niceSteps[62], 5e10);
}

TEST_F(CrankTest, AnEmptySceneGivesEmptyTables) {
  // A store without any object or tracker rows.
  doc_->UndoAccept("setup");
  SceneDocument empty(1);
  RegularScenePhase phase(&empty);
  int32_t cancel = 0;
  Crank c(&phase, &cancel, nullptr);
  EXPECT_EQ(c.objectCount, 0);
  EXPECT_EQ(c.lensCount, 0);
  EXPECT_EQ(c.trackerCount, 0);
  c.BuildBundleLayout();
  EXPECT_EQ(c.bundleLayout.nblk, 0);
  EXPECT_TRUE(Checks().empty());
  doc_->UndoBegin();
}

// A camera without trackers is disabled by its own record, and its lens then takes the
// scene's field of view on every frame.
TEST_F(CrankTest, CameraWithoutTrackersIsDisabledAndKnown) {
  SetObj(kCamera, OBJ_LENSMODE, kLensFixedUnknown);
  doc_->objects().SetFovSeed(kCamera, 0, std::numbers::pi / 3, kKey);
  doc_->objects().InterpolateFov(kCamera, 1);
  Crank& c = Build();
  ASSERT_EQ(c.objectCount, 1);
  ASSERT_EQ(c.lensCount, 1);
  const CrankObj& cam = c.Obj(kCamera);
  EXPECT_TRUE(cam.ignore);
  EXPECT_EQ(cam.mode, kModeDisabled);
  EXPECT_TRUE(log_.Has("Camera01: *** No usable trackers, please fix or set its solving mode to "
                       "Disabled"));
  const CrankLens& lens = *c.lenses[0];
  EXPECT_EQ(lens.lensMode, kLensKnown);
  for (int32_t i = 0; i < lens.nframe; ++i) {
    EXPECT_NEAR(lens.focal[i], 1 / std::tan(std::numbers::pi / 6), 1e-12) << i;
  }
  EXPECT_EQ(lens.obsDensity, 0);

  // Disabled on purpose: no record of trackers, and no message.
  SetObj(kCamera, OBJ_SOLVEMD, kModeDisabled);
  AddSpanTracker(kCamera, 0, 9);
  Crank& d = Build();
  EXPECT_TRUE(d.Obj(kCamera).trk.empty());
  EXPECT_EQ(d.Obj(kCamera).hasTrackers, 0);
  EXPECT_TRUE(log_.lines.empty());
}

// A camera that is solved keeps its lens solving even when all its moving objects are
// disabled; cameras are numbered and built before moving objects.
TEST_F(CrankTest, LensesRecordsAndDensities) {
  const int32_t object = AddMovingObject();
  SetObj(object, OBJ_SOLVEMD, kModeDisabled);
  SetObj(kCamera, OBJ_LENSMODE, kLensFixedUnknown);
  AddSpanTracker(kCamera, 0, 14);
  AddSpanTracker(kCamera, 10, 29);
  Crank& c = Build();
  ASSERT_EQ(c.lensCount, 1);
  const CrankLens& lens = *c.lenses[0];
  EXPECT_EQ(lens.lensMode, kLensFixedUnknown);
  ASSERT_EQ(lens.objects.size(), 2u);
  EXPECT_EQ(lens.cameraObj, &c.Obj(kCamera));
  EXPECT_EQ(c.Obj(object).is_object, OBJ_IN_CAM);
  EXPECT_EQ(c.Obj(object).lens, &lens);
  const CrankObj& cam = c.Obj(kCamera);
  EXPECT_EQ(cam.usableCount, 15 + 20);
  EXPECT_DOUBLE_EQ(cam.obsDensity, (1.0 / kFrames) * (35.0 / kFrames));
  EXPECT_DOUBLE_EQ(lens.obsDensity, (35.0 / kFrames) / kFrames);
  EXPECT_EQ(c.trackerRecords[0], cam.trk[0].get());
}

TEST_F(CrankTest, TrackerLinks) {
  const int32_t object = AddMovingObject();
  const int32_t a = AddSpanTracker(kCamera, 0, 29);
  const int32_t b = AddSpanTracker(kCamera, 0, 29);
  const int32_t c = AddSpanTracker(object, 0, 29);
  const int32_t self = AddSpanTracker(kCamera, 0, 29);
  const int32_t zwt = AddSpanTracker(kCamera, 0, 29);
  const int32_t to_zwt = AddSpanTracker(kCamera, 0, 29);
  SetStoreInt(*doc_, 1, TRACKER, zwt, TRACKER_ISZWT);
  SetStoreInt(*doc_, b, TRACKER, a, TRACKER_LINK);
  SetStoreDouble(*doc_, 2.5, TRACKER, a, TRACKER_DIST);
  SetStoreInt(*doc_, a, TRACKER, c, TRACKER_LINK);
  SetStoreInt(*doc_, self, TRACKER, self, TRACKER_LINK);
  SetStoreInt(*doc_, zwt, TRACKER, to_zwt, TRACKER_LINK);
  Crank& k = Build();
  const CrankTrk& ta = *k.trackerRecords[a];
  EXPECT_EQ(ta.link, k.trackerRecords[b]);
  EXPECT_EQ(ta.linkObject, kCamera);
  EXPECT_EQ(ta.linkDistance, 2.5);
  const CrankTrk& tc = *k.trackerRecords[c];
  EXPECT_EQ(tc.link, &ta);
  EXPECT_EQ(tc.linkObject, kCamera);
  EXPECT_EQ(tc.lockFlags, 7);  // linked to another object's tracker
  EXPECT_EQ(tc.linkDistance, 0);
  EXPECT_EQ(ta.linkedBy, 1);
  EXPECT_EQ(k.trackerRecords[self]->link, nullptr);  // linked to itself: unlinked
  EXPECT_EQ(k.trackerRecords[self]->linkObject, -1);
  EXPECT_EQ(k.trackerRecords[zwt], nullptr);  // zero-weighted: no record
  EXPECT_EQ(k.trackerRecords[to_zwt]->link, nullptr);
  EXPECT_EQ(k.trackerRecords[to_zwt]->linkObject, -1);
}

TEST_F(CrankTest, LinkedObjectQueries) {
  const int32_t o1 = AddMovingObject();
  const int32_t o2 = AddMovingObject();
  const int32_t o3 = AddMovingObject();
  const int32_t cam_t = AddSpanTracker(kCamera, 0, 29);
  const int32_t t1 = AddSpanTracker(o1, 0, 29);
  const int32_t t2 = AddSpanTracker(o2, 0, 29);
  const int32_t t3a = AddSpanTracker(o3, 0, 29);
  const int32_t t3b = AddSpanTracker(o3, 0, 29);
  // o3 links to two objects; o1 and o2 link to each other.
  SetStoreInt(*doc_, t1, TRACKER, t3a, TRACKER_LINK);
  SetStoreInt(*doc_, cam_t, TRACKER, t3b, TRACKER_LINK);
  SetStoreInt(*doc_, t2, TRACKER, t1, TRACKER_LINK);
  SetStoreInt(*doc_, t1, TRACKER, t2, TRACKER_LINK);
  Crank& c = Build();
  EXPECT_EQ(c.LinkedObject(kCamera), -1);
  EXPECT_EQ(c.LinkedObject(o3), -2);
  EXPECT_EQ(c.LinkedObject(o1), -3);
  EXPECT_EQ(c.LinkedObject(o2), -3);
  EXPECT_EQ(c.Obj(o1).linkedCache, -3);
}

TEST_F(CrankTest, MethodCutsetFromThePreference) {
  AddSpanTracker(kCamera, 0, 29);
  {
    // An empty preference: the built-in table of the reduction choice.
    Crank& c = Build();
    EXPECT_EQ(c.blockSize, 48);
    ASSERT_EQ(c.cutset.entries.size(), 5u);
    EXPECT_EQ(c.cutset.entries[0].key, 6);
    EXPECT_EQ(c.cutset.entries[4].key, 24);
    EXPECT_EQ(c.timingProfile, 0);
  }
  SceneStore& prefs = doc_->prefs();
  prefs.SuppressUndo();
  SetStoreText(prefs, "(7) 10/20 30/40 * junk", kPrefCutset);
  SetStoreInt(prefs, 32, kPrefReduceBlock);
  prefs.EndUndoSuppress();
  Crank& c = Build();
  EXPECT_EQ(c.blockSize, 32);
  ASSERT_EQ(c.cutset.entries.size(), 1u);
  EXPECT_EQ(c.cutset.entries[0].key, 7);
  ASSERT_EQ(c.cutset.entries[0].pairs.size(), 2u);
  EXPECT_EQ(c.cutset.entries[0].pairs[1].points, 40);
  EXPECT_EQ(c.timingProfile, 1);
}

// The per-worker scratch follows the pool: none without workers; and the records built do not
// depend on the pool at all.
TEST_F(CrankTest, WorkerScratchFollowsThePoolAndRecordsDoNot) {
  AddSpanTracker(kCamera, 0, 20);
  AddSpanTracker(kCamera, 5, 29, 2);
  SetObj(kCamera, OBJ_TRANSIT, 4);
  ThreadPool* before = SetThreadPool(nullptr);
  Crank& none = Build();
  EXPECT_TRUE(none.workerScratch.empty());
  std::vector<float> weights_none;
  for (const auto& t : none.Obj(kCamera).trk) {
    for (const auto& o : t->obs) weights_none.push_back(o.weight);
  }
  ThreadPool pool(8, 8);
  SetThreadPool(&pool);
  Crank& eight = Build();
  EXPECT_EQ(eight.workerScratch.size(), 8u);
  std::vector<float> weights_eight;
  for (const auto& t : eight.Obj(kCamera).trk) {
    for (const auto& o : t->obs) weights_eight.push_back(o.weight);
  }
  EXPECT_EQ(weights_none, weights_eight);
  crank_.reset();
  SetThreadPool(before);
}

// Messages reach the sink formatted; without a sink nothing is formatted at all.
TEST_F(CrankTest, PrintfGoesToTheSink) {
  AddSpanTracker(kCamera, 0, 29);
  Crank& c = Build();
  c.Printf("%s: %d", "abc", 42);
  ASSERT_FALSE(log_.lines.empty());
  EXPECT_EQ(log_.lines.back(), "abc: 42");
  const std::string long_text(5000, 'x');
  c.Printf("%s", long_text.c_str());
  EXPECT_EQ(log_.lines.back().size(), 4095u);
  c.log = nullptr;
  c.Printf("%s", "dropped");
  EXPECT_EQ(log_.lines.back().size(), 4095u);
  cancel_ = kSolveStopRequested;
  EXPECT_EQ(c.CancelRequested(), kSolveStopRequested);
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

// A damaged scene: parent chains that reach no camera, tracker lists naming trackers that are
// gone, belong elsewhere or come twice, channels of the wrong kind, a lens kind out of range.
// The solve builds its records without a failed check and without crashing.
TEST_F(CrankTest, DamagedScenesBuildQuietly) {
  const int32_t orphan = AddMovingObject();
  const int32_t loop_a = AddMovingObject();
  const int32_t loop_b = AddMovingObject();
  SetObj(orphan, OBJ_PARENT, 99);
  SetObj(loop_a, OBJ_PARENT, loop_b);
  SetObj(loop_b, OBJ_PARENT, loop_a);
  const int32_t t = AddSpanTracker(kCamera, 0, 29);
  const int32_t elsewhere = AddSpanTracker(orphan, 0, 29);
  AddSpanTracker(loop_a, 0, 29);
  int32_t n = doc_->GetCount(OBJECT, kCamera, OBJ_TRACKERS);
  for (int32_t row : {t, 1000, -5, elsewhere}) {
    SetStoreInt(*doc_, row, OBJECT, kCamera, OBJ_TRACKERS, n++);
  }
  SetObj(kCamera, kObjLensKindAttr, 13);
  doc_->PutNode(nullptr, OBJECT, kCamera, OBJ_AXIS_LOCK);
  SetObj(kCamera, OBJ_AXIS_LOCK, 5);  // a plain int where a list belongs
  doc_->PutNode(nullptr, TRACKER, t, TRACKER_WEIGHT);
  SetStoreDouble(*doc_, 0.5, TRACKER, t, TRACKER_WEIGHT);
  doc_->PutNode(nullptr, TRACKER, t, TRACKER_HIST);
  SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_HIST);
  SetStoreInt(*doc_, 0, SHOT, 0, 122);  // no decimation step
  Crank& c = Build();
  EXPECT_EQ(c.Obj(orphan).lens, nullptr);
  EXPECT_EQ(c.Obj(orphan).nframe, 0);
  EXPECT_TRUE(c.Obj(orphan).ignore);
  EXPECT_EQ(c.Obj(loop_a).lens, nullptr);
  EXPECT_EQ(c.lenses[0]->lens.kind, 1);
  EXPECT_EQ(c.lenses[0]->nframe, kFrames);
  const CrankObj& cam = c.Obj(kCamera);
  ASSERT_EQ(cam.trk.size(), 1u);  // each tracker once, under its own object
  EXPECT_EQ(cam.trk[0]->nobs, 0);  // no per-frame records to read
  c.BuildBundleLayout();
  c.StoreSolution();
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
