// Damaged and foreign scene files: whatever reads as a tree loads without a failed check, and
// whatever does not read leaves the open scene alone.
#include <gtest/gtest.h>

#include <functional>

#include "scene/files/scene_load.h"
#include "scene/files/scene_release.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

class HostileLoadTest : public FilesTest {
 protected:
  // Gives the tree a tracker and a moving object, so the damage below has rows to hit.
  HostileLoadTest() {
    doc_->UndoBegin();
    doc_->trackers().NewTracker(0);
    doc_->objects().NewObject(1);
    doc_->UndoAccept("fill");
  }
  // Damages a copy of the scene, writes it and loads it into a fresh document.
  void LoadDamaged(const char* what, const std::function<void(SceneStore&)>& damage,
                   int expect = kLoaded) {
    // A separate document is damaged. Its root takes a clone of the fixture's tree, so doc_ itself
    // is never changed.
    SceneDocument source(1);
    source.NewScene();
    source.SuppressUndo();
    source.Root()->SwapSlots(static_cast<NodeTab*>(doc_->Root()->Clone()));
    damage(source);
    source.EndUndoSuppress();
    const std::string path = InFolder("damaged.mtz");
    ASSERT_EQ(source.WriteFile(path.c_str()), 1) << what;
    // Drains the failed checks recorded so far, so the check after loading sees only the load's
    // own.
    Checks();
    SceneDocument loaded(1);
    loaded.NewScene();
    const int result = LoadScene(loaded, path.c_str(), 0);
    EXPECT_EQ(result, expect) << what;
    EXPECT_EQ(Checks(), std::vector<std::string>{}) << what;
    // Suppression must be balanced even when the load is refused.
    EXPECT_EQ(loaded.SuppressCount(), 0) << what;
  }
};

TEST_F(HostileLoadTest, DamagedTreesLoadWithoutFailedChecks) {
  // Trees that are not scenes are refused whole, with the open scene kept.
  LoadDamaged(
      "rows of the wrong kind",
      [](SceneStore& s) {
        // Replaces tracker row 0 with a plain int instead of a table.
        s.PutNode(nullptr, TRACKER, 0);
        SetStoreInt(s, 5, TRACKER, 0);
      },
      kLoadFailed);
  LoadDamaged(
      "scene slot is a datum",
      [](SceneStore& s) {
        s.PutNode(nullptr, SCENE);
        SetStoreInt(s, 7, SCENE);
      },
      kLoadFailed);
  LoadDamaged(
      "an empty row", [](SceneStore& s) { s.PutNode(nullptr, OBJECT, 1); }, kLoadFailed);
  // Values of the wrong type, and tables where values belong, are accepted. The load succeeds with
  // the default expectation.
  LoadDamaged("attributes of the wrong type", [](SceneStore& s) {
    s.PutNode(nullptr, TRACKER, 0, TRACKER_WEIGHT);
    SetStoreText(s, "heavy", TRACKER, 0, TRACKER_WEIGHT);
    s.NewNodeTab(TRACKER, 0, TRACKER_HASOFF);
    s.NewNodeTab(SCENE, SCENE_LIVEVIEW);
    s.PutNode(nullptr, SCENE, SCENE_VERSION);
    SetStoreText(s, "2023", SCENE, SCENE_VERSION);
    s.PutNode(nullptr, SHOT, 0, SHOT_END);
    s.NewNodeTab(SHOT, 0, SHOT_END);
  });
  // Out-of-range and negative indices do not refuse the file either.
  LoadDamaged("indices out of range", [](SceneStore& s) {
    SetStoreInt(s, 99, SCENE, SCENE_ACTOBJ);
    SetStoreInt(s, 42, TRACKER, 0, TRACKER_OBJ);
    SetStoreInt(s, -7, OBJECT, 0, OBJ_SHOT);
    SetStoreInt(s, 1000, OBJECT, 1, OBJ_PARENT);
  });
  LoadDamaged(
      "an empty root", [](SceneStore& s) { s.Delete(s.GetCount(), 0); }, kLoadFailed);
  LoadDamaged(
      "a root of empty slots",
      [](SceneStore& s) {
        s.Delete(s.GetCount(), 0);
        // The root keeps twelve slots, all of them empty.
        s.Insert(12, 0);
      },
      kLoadFailed);
  // A root with slots 6 to 15 removed still loads as a scene.
  LoadDamaged("a scene of the oldest shape", [](SceneStore& s) { s.Delete(6, 10); });
}

}  // namespace
}  // namespace molt
