/*
 * Tests merging a saved scene file into a document, starting with how IncrementName counts up a
 * name's trailing digits. The fixture builds a camera and a moving object, each with one tracker,
 * and links the second tracker to the first. It then saves the scene as m.mtz, so each test that
 * merges that path merges a copy of the document into itself. The tests check how rows double, how
 * names are given, how incoming references are remapped onto incoming rows and how fresh ids are
 * ordered. They also check that one undo removes the merge, that an unreadable file changes
 * nothing, and that RefRenumber's finish pass drops references to rows that did not survive.
 */
#include "scene/files/scene_merge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scene/files/ref_renumber.h"
#include "scene/files/scene_save.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Names without trailing digits get a 1 appended, so "a9b" becomes "a9b1" because its 9 is not at
// the end. A carry grows the number ("99" to "100"), and a zero-padded number keeps its width
// ("Camera01" to "Camera02").
TEST(MergeNamesTest, TrailingNumbersCountUp) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tracker", "Tracker1"}, {"Tracker9", "Tracker10"}, {"T19", "T20"},
      {"99", "100"},           {"Camera01", "Camera02"},  {"a9b", "a9b1"}};
  for (const auto& [from, to] : cases) {
    StringBuf name(from);
    IncrementName(&name);
    EXPECT_STREQ(name.Text(), to) << from;
  }
}

class MergeTest : public FilesTest {
 protected:
  // Camera01 with tracker "Tracker9" and a moving object with "Tracker10" linked to it.
  MergeTest() {
    SceneDocument& d = *doc_;
    d.UndoBegin();
    const int32_t object = d.objects().NewObject(1);
    // The first tracker goes on object 0, the camera, and the second goes on the new object. Here
    // they get rows 0 and 1, which the merge test's link checks rely on.
    const int32_t t0 = d.trackers().NewTracker(0);
    const int32_t t1 = d.trackers().NewTracker(object);
    d.trackers().SetName(t0, "Tracker9");
    d.trackers().SetName(t1, "Tracker10");
    // The value comes first, so tracker t1's link attribute is set to t0's row.
    SetStoreInt(d, t0, TRACKER, t1, TRACKER_LINK);
    // The fill step is accepted before saving, so the merge test's single undo only takes back the
    // merge.
    d.UndoAccept("fill");
    d.set_scene_path(InFolder("m.mtz").c_str());
    EXPECT_TRUE(SaveScene(d, kSaveNormal));
  }
  // Reads attribute 0 of a row as text, which these tests use as the row's name.
  std::string Name(int kind, int row) { return Text(kind, row, 0); }
  // Each row's id must be strictly greater than the one before it, so the ids handed to the
  // appended rows must come after those of the original rows.
  void ExpectIdsAscending(int kind, int attr) {
    for (int32_t r = 1; r < RowCount(*doc_, kind); ++r)
      EXPECT_LT(SafeStoreId(*doc_, 0, kind, r - 1, attr), SafeStoreId(*doc_, 0, kind, r, attr))
          << "kind " << kind << " row " << r;
  }
};

TEST_F(MergeTest, MergingASceneIntoItselfDoublesEveryKindWithReferencesRenumbered) {
  const int32_t shots = RowCount(*doc_, SHOT), objects = RowCount(*doc_, OBJECT);
  // The last argument false is the No answer to giving incoming trackers unique names, and a
  // result of 1 means the merge took place.
  ASSERT_EQ(MergeSceneFile(*doc_, InFolder("m.mtz").c_str(), false), 1);
  ASSERT_EQ(RowCount(*doc_, SHOT), 2 * shots);
  ASSERT_EQ(RowCount(*doc_, OBJECT), 2 * objects);
  // The two original trackers plus the two incoming ones.
  ASSERT_EQ(RowCount(*doc_, TRACKER), 4);
  EXPECT_EQ(RowCount(*doc_, 7), 2 * shots);
  // Incoming objects get free names; incoming trackers keep theirs (the answer was No).
  EXPECT_EQ(Name(OBJECT, 0), "Camera01");
  // The incoming camera lands at row `objects` and takes the next free name after Camera01.
  EXPECT_EQ(Name(OBJECT, objects), "Camera02");
  EXPECT_EQ(Name(TRACKER, 2), "Tracker9");
  // References of the incoming rows point at the incoming rows.
  EXPECT_EQ(SafeStoreInt(*doc_, -1, OBJECT, objects, OBJ_SHOT), shots);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, OBJECT, objects, OBJ_PARENT), objects);
  // The incoming moving object's parent is the incoming camera, not the original one.
  EXPECT_EQ(SafeStoreInt(*doc_, -1, OBJECT, objects + 1, OBJ_PARENT), objects);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, 2, TRACKER_OBJ), objects);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, 3, TRACKER_OBJ), objects + 1);
  // The incoming Tracker10 links to row 2, which is its original link 0 moved past the two
  // existing trackers, while the original tracker's link stays 0.
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, 3, TRACKER_LINK), 2);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, TRACKER, 1, TRACKER_LINK), 0);
  // The first entry of the incoming object's tracker list is 3, the incoming Tracker10.
  EXPECT_EQ(SafeStoreInt(*doc_, -1, OBJECT, objects + 1, OBJ_TRACKERS, 0), 3);
  ExpectIdsAscending(SHOT, 105);
  ExpectIdsAscending(TRACKER, TRACKER_RUID);
  ExpectIdsAscending(OBJECT, 58);
  // The merge leaves the scene's key selection empty.
  EXPECT_EQ(doc_->GetSafeCount(SCENE, SCENE_KEYSEL), 0);
  // One undo step takes the whole merge back.
  doc_->Undo(0);
  EXPECT_EQ(RowCount(*doc_, TRACKER), 2);
  EXPECT_EQ(RowCount(*doc_, OBJECT), objects);
}

TEST_F(MergeTest, UniqueTrackerNamesCountPastEveryName) {
  // With unique names on, incoming names count past the highest existing trailing number: Tracker9
  // and Tracker10 exist, so the incoming trackers become Tracker11 and Tracker12.
  ASSERT_EQ(MergeSceneFile(*doc_, InFolder("m.mtz").c_str(), true), 1);
  EXPECT_EQ(Name(TRACKER, 2), "Tracker11");
  EXPECT_EQ(Name(TRACKER, 3), "Tracker12");
}

TEST_F(MergeTest, AnUnreadableFileMergesNothing) {
  std::ofstream(InFolder("bad.mtz")) << "garbage";
  const int32_t undos = doc_->Undos().Count();
  // A result of 0 comes with no new rows and no new undo step.
  EXPECT_EQ(MergeSceneFile(*doc_, InFolder("bad.mtz").c_str(), false), 0);
  EXPECT_EQ(RowCount(*doc_, TRACKER), 2);
  EXPECT_EQ(doc_->Undos().Count(), undos);
}

TEST_F(MergeTest, FinalWalkRemovesDanglingListEntries) {
  // A selected-mesh entry whose mesh is no survivor goes; an object's shot that vanished
  // becomes -1.
  doc_->SuppressUndo();
  // A two-entry scene list of ints whose new entries default to -1; entry 0 is set to mesh row 0
  // and entry 1 to -1.
  NewStoreList(*doc_, DT_INT, int32_t{-1}, SCENE, SCENE_SELMESH);
  SetStoreInt(*doc_, 0, SCENE, SCENE_SELMESH, 0);
  SetStoreInt(*doc_, -1, SCENE, SCENE_SELMESH, 1);
  doc_->NewNodeTab(MESH, 0);
  // The new mesh gets a fresh id in attribute 53.
  SetStoreId(*doc_, NewUniqueId(), MESH, 0, 53);
  RefRenumber renumber;
  // The register pass records the current rows. Clearing the mesh and shot survivors afterwards
  // makes every mesh and shot look removed when the finish pass walks the references.
  renumber.Apply(*doc_, RefRenumber::kRegister);
  renumber.Map(MESH)->survivors.clear();
  renumber.Map(SHOT)->survivors.clear();
  renumber.Apply(*doc_, RefRenumber::kFinish);
  doc_->EndUndoSuppress();
  // Both list entries are gone: the one naming mesh 0 and the -1 entry.
  EXPECT_EQ(doc_->GetCount(SCENE, SCENE_SELMESH), 0);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, OBJECT, 0, OBJ_SHOT), -1);
}

}  // namespace
}  // namespace molt
