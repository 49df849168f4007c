/*
 * Tests for ResetSolution in its three modes, and for the text imports of extra points and tracker
 * locations. The reset fixture builds two cameras with a tracker each, a solved path key, a scene
 * error, solved trackers and a solver log. The import fixture writes the text of each case to one
 * file, which every call overwrites.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "scene/files/point_import.h"
#include "scene/files/scene_release.h"
#include "scene/files/solution_reset.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/path_keys.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

class ResetTest : public FilesTest {
 protected:
  ResetTest() {
    SceneDocument& d = *doc_;
    d.UndoBegin();
    // The new scene already holds camera 0, so this is camera 1.
    d.objects().NewCamera();
    for (int o = 0; o < 2; ++o) {
      d.trackers().NewTracker(o);
      HexKey solved;
      solved.x = 5;
      solved.valid = kKey;
      // One solved key at frame 0 for each object, so each path history has exactly one entry.
      d.Set(DT_HEXKEY, &solved, sizeof(solved), OBJECT, o, OBJ_PATHHIST, 0);
      SetStoreDouble(d, 1.5, OBJECT, o, OBJ_SCNERR);
      SetStoreVector(d, Vector{1, 2, 3}, TRACKER, o, TRACKER_SOLVE);
      SetStoreInt(d, 1, TRACKER, o, TRACKER_ISSOLVED);
    }
    // Shot 0 spans frames 0 to 3, which is what keep-frames mode fills.
    SetStoreInt(d, 3, SHOT, 0, SHOT_END);
    SetStoreText(d, "log", SCENE, kSceneSolverLogAttr);
  }
};

TEST_F(ResetTest, UserResetSkipsRefineModeObjectsAndSaysSo) {
  // Solve mode 1 is a refine mode, so a user reset must leave camera 1 and its tracker alone.
  SetStoreInt(*doc_, 1, OBJECT, 1, OBJ_SOLVEMD);  // camera 1 refines
  ResetSolution(*doc_, kResetUser);
  EXPECT_EQ(Text(SCENE, kSceneSolverLogAttr), "");
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_PATHHIST), 0);
  EXPECT_DOUBLE_EQ(SafeStoreDouble(*doc_, -1, OBJECT, 0, OBJ_SCNERR), 0.0);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, 0, TRACKER_ISSOLVED), 0);
  // Camera 1's key, its error of 1.5 and its tracker's solved flag all remain.
  EXPECT_EQ(doc_->GetCount(OBJECT, 1, OBJ_PATHHIST), 1);  // kept
  EXPECT_DOUBLE_EQ(SafeStoreDouble(*doc_, -1, OBJECT, 1, OBJ_SCNERR), 1.5);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, 1, TRACKER_ISSOLVED), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Cameras/Objects in Refine mode are not reset,\ryou must restore "
                            "the main mode and reset again."}));
}

TEST_F(ResetTest, KeepFramesLeavesOneEmptyEntryPerShotFrame) {
  ResetSolution(*doc_, kResetKeepFrames);
  EXPECT_EQ(Text(SCENE, kSceneSolverLogAttr), "log");
  // Shot 0 runs from frame 0 to frame 3, so four empty entries replace the one solved key.
  ASSERT_EQ(doc_->GetCount(OBJECT, 0, OBJ_PATHHIST), 4);
  HexKey key;
  doc_->Get(DT_HEXKEY, &key, sizeof(key), OBJECT, 0, OBJ_PATHHIST, 0);
  EXPECT_EQ(key.x, 0);
  EXPECT_EQ(key.valid, kNoValue);
  // A full reset after that removes the lists outright, for both cameras.
  ResetSolution(*doc_, kResetFull);
  EXPECT_EQ(doc_->GetCount(OBJECT, 0, OBJ_PATHHIST), 0);
  EXPECT_EQ(doc_->GetCount(OBJECT, 1, OBJ_PATHHIST), 0);
}

class ImportTest : public FilesTest {
 protected:
  // Every call writes points.txt afresh, so each import reads only the text passed here.
  std::string File(const std::string& text) {
    const std::string path = InFolder("points.txt");
    std::ofstream(path) << text;
    return path;
  }
  Vector Pos(int kind, int row, int attr) { return GetStoreVector(*doc_, kind, row, attr); }
};

TEST_F(ImportTest, ExtraPointLineForms) {
  doc_->UndoBegin();
  const int32_t made = ImportExtraPoints(
      *doc_, File("A 1 2 3\n1 2 3 corner of roof\n4 5 6\n7 8 9\nP 1 2 .5\n1 2\n").c_str());
  doc_->UndoAccept("Points Import");
  ASSERT_EQ(made, 5);
  const struct {
    const char* name;
    Vector pos;
  } expect[] = {{"A", {1, 2, 3}},
                {"corner of roof", {1, 2, 3}},
                {"Helper01", {4, 5, 6}},
                {"Helper02", {7, 8, 9}},
                {".5", {0, 1, 2}}};
  for (int e = 0; e < 5; ++e) {
    EXPECT_EQ(Text(EXTRA, e, EXTRA_NAME), expect[e].name);
    const Vector p = Pos(EXTRA, e, EXTRA_POS);
    EXPECT_EQ(p.x, expect[e].pos.x) << e;
    EXPECT_EQ(p.y, expect[e].pos.y) << e;
    EXPECT_EQ(p.z, expect[e].pos.z) << e;
  }
  // A file that cannot be opened imports nothing.
  EXPECT_EQ(ImportExtraPoints(*doc_, InFolder("absent.txt").c_str()), 0);
}

TEST_F(ImportTest, AxesAndTrackerLocations) {
  doc_->UndoBegin();
  // With SCENE_AXES set to 1 the coordinates (1, 2, 3) are stored with y = -3 and z = 2.
  SetStoreInt(*doc_, 1, SCENE, SCENE_AXES);
  ImportExtraPoints(*doc_, File("A 1 2 3\n").c_str());
  const Vector p = Pos(EXTRA, 0, EXTRA_POS);
  EXPECT_EQ(p.y, -3);
  EXPECT_EQ(p.z, 2);
  SetStoreInt(*doc_, 0, SCENE, SCENE_AXES);
  const int32_t t = doc_->trackers().NewTracker(0);
  doc_->trackers().SetName(t, "TRACKER3");
  // The name Tracker3 matches TRACKER3 regardless of case and gets a seed position. The two-number
  // line is skipped, and newone makes a new tracker: two locations in all.
  EXPECT_EQ(ImportTrackerLocations(*doc_, File("Tracker3 1 2 3\n1 2\nnewone 4 5 6\n").c_str()), 2);
  ASSERT_EQ(RowCount(*doc_, TRACKER), 2);
  EXPECT_EQ(Pos(TRACKER, 0, TRACKER_SEED).z, 3);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, TRACKER, 0, TRACKER_ISSEED), 1);
  EXPECT_EQ(Text(TRACKER, 1, TRACKER_NAME), "newone");
  EXPECT_EQ(Pos(TRACKER, 1, TRACKER_SEED).x, 4);
  // A name after the coordinates is matched as well. It overwrites the existing seed.
  EXPECT_EQ(ImportTrackerLocations(*doc_, File("7 8 9 tracker3\n").c_str()), 1);
  EXPECT_EQ(Pos(TRACKER, 0, TRACKER_SEED).x, 7);
  doc_->UndoAccept("Tracker Location Import");
}

}  // namespace
}  // namespace molt
