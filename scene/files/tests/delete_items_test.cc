#include "scene/files/delete_items.h"

#include <gtest/gtest.h>

#include "scene/files/tests/files_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

class DeleteTest : public FilesTest {
 protected:
  // Camera 0 on shot 0 with moving object 2, camera 1 on shot 1; trackers 0 (camera 0),
  // 1 (object 2), 2 and 3 (camera 1), tracker 3 linked to tracker 0; a light whose rays name
  // trackers 0 and 2; a mesh on object 2 and one on camera 1 with vertex links to trackers.
  DeleteTest() {
    SceneDocument& d = *doc_;
    d.UndoBegin();
    camera1_ = d.objects().NewCamera();
    object_ = d.objects().NewObject(1);
    d.trackers().NewTracker(0);
    d.trackers().NewTracker(object_);
    d.trackers().NewTracker(camera1_);
    d.trackers().NewTracker(camera1_);
    SetStoreInt(d, 0, TRACKER, 3, TRACKER_LINK);
    SetStoreInt(d, kAxisLockXYZ, TRACKER, 3, TRACKER_AXLOCK);
    d.NewNodeTab(LITE, 0);
    NewStoreList(d, DT_INT, int32_t{-1}, LITE, 0, 3);
    SetStoreInt(d, 0, LITE, 0, 3, 0);
    SetStoreInt(d, 2, LITE, 0, 3, 1);
    for (int m = 0; m < 2; ++m) {
      d.NewNodeTab(MESH, m);
      SetStoreInt(d, m == 0 ? object_ : camera1_, MESH, m, MESH_PARENT);
      SetStoreId(d, NewUniqueId(), MESH, m, kMeshUidAttr);
      const int32_t none[3] = {-1, -1, -1};
      d.NewList(DT_VTXTRKLINK, none, 12, MESH, m, 44);
    }
    const int32_t links[2][3] = {{1, 0, 0}, {1, 1, 3}};  // {shot, vertex, tracker}
    for (int e = 0; e < 2; ++e) d.Set(DT_VTXTRKLINK, links[e], 12, MESH, 1, 44, e);
    d.UndoAccept("setup");
    d.UndoBegin();
  }
  int32_t Int(int a0, int a1, int a2, int a3 = -1) {
    return SafeStoreInt(*doc_, -99, a0, a1, a2, a3);
  }

  int32_t camera1_ = 0, object_ = 0;
};

TEST_F(DeleteTest, DeletingATrackerRenumbersEveryReference) {
  SetStoreInt(*doc_, 1, SCENE, SCENE_SELECTEDKIND);
  SetStoreInt(*doc_, 0, SCENE, SCENE_SELECTEDTHING);
  Tab<int32_t> list;
  list.Append(0);
  DeleteTrackers(*doc_, &list);
  ASSERT_EQ(RowCount(*doc_, TRACKER), 3);
  EXPECT_EQ(Int(TRACKER, 2, TRACKER_LINK), -1);
  EXPECT_EQ(Int(TRACKER, 2, TRACKER_AXLOCK), 0);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SCENE, SCENE_SELECTEDKIND), -1);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SCENE, SCENE_SELECTEDTHING), -1);
  EXPECT_EQ(doc_->GetCount(LITE, 0, 3), 2);  // the ray list keeps its length
  EXPECT_EQ(Int(LITE, 0, 3, 0), -1);
  EXPECT_EQ(Int(LITE, 0, 3, 1), 1);
  ASSERT_EQ(doc_->GetCount(MESH, 1, 44), 1);  // the link to tracker 0 is gone
  int32_t link[3];
  doc_->Get(DT_VTXTRKLINK, link, 12, MESH, 1, 44, 0);
  EXPECT_EQ(link[2], 2);
  // The objects' tracker lists follow.
  EXPECT_EQ(doc_->GetCount(OBJECT, camera1_, OBJ_TRACKERS), 2);
  EXPECT_EQ(Int(OBJECT, camera1_, OBJ_TRACKERS, 0), 1);
  // All of it is one undoable step.
  doc_->UndoAccept("Delete");
  doc_->Undo(0);
  EXPECT_EQ(RowCount(*doc_, TRACKER), 4);
  EXPECT_EQ(Int(TRACKER, 3, TRACKER_LINK), 0);
}

TEST_F(DeleteTest, DeletingTheSelectedTrackers) {
  doc_->trackers().SetSelected(1, 1);
  doc_->trackers().SetSelected(3, 1);
  DeleteTrackers(*doc_, nullptr);
  ASSERT_EQ(RowCount(*doc_, TRACKER), 2);
  EXPECT_EQ(Int(TRACKER, 0, TRACKER_OBJ), 0);
  EXPECT_EQ(Int(TRACKER, 1, TRACKER_OBJ), camera1_);
}

TEST_F(DeleteTest, DeletingACameraTakesItsObjectsTrackersMeshesAndShot) {
  const int32_t shots = RowCount(*doc_, SHOT);
  int32_t object = 0;
  DeleteCameraOrObject(*doc_, &object);
  ASSERT_EQ(RowCount(*doc_, OBJECT), 1);
  EXPECT_EQ(Int(OBJECT, 0, OBJ_PARENT), 0);
  EXPECT_EQ(Int(OBJECT, 0, OBJ_SHOT), 0);
  EXPECT_EQ(RowCount(*doc_, SHOT), shots - 1);
  EXPECT_EQ(RowCount(*doc_, 7), shots - 1);  // the shot's blip row went with it
  ASSERT_EQ(RowCount(*doc_, TRACKER), 2);
  for (int t = 0; t < 2; ++t) EXPECT_EQ(Int(TRACKER, t, TRACKER_OBJ), 0);
  EXPECT_EQ(Int(TRACKER, 1, TRACKER_LINK), -1);
  ASSERT_EQ(RowCount(*doc_, MESH), 1);  // the moving object's mesh is gone
  EXPECT_EQ(Int(MESH, 0, MESH_PARENT), 0);
  int32_t link[3];
  ASSERT_EQ(doc_->GetCount(MESH, 0, 44), 1);
  doc_->Get(DT_VTXTRKLINK, link, 12, MESH, 0, 44, 0);
  EXPECT_EQ(link[0], 0);  // shot 1 became shot 0
  EXPECT_EQ(link[2], 1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DeleteTest, TheLastCameraStays) {
  int32_t object = 0;
  DeleteCameraOrObject(*doc_, &object);
  object = 0;
  DeleteCameraOrObject(*doc_, &object);
  EXPECT_EQ(RowCount(*doc_, OBJECT), 1);
  EXPECT_EQ(RowCount(*doc_, TRACKER), 0);  // what hung on it is deleted all the same
  EXPECT_EQ(Messages(), (std::vector<std::string>{"The last camera can not be deleted"}));
  EXPECT_EQ(object, 0);
}

TEST_F(DeleteTest, DeletingAMovingObjectKeepsTheCameraAndShot) {
  const int32_t shots = RowCount(*doc_, SHOT);
  int32_t object = object_;
  DeleteCameraOrObject(*doc_, &object);
  EXPECT_EQ(RowCount(*doc_, OBJECT), 2);
  EXPECT_EQ(RowCount(*doc_, SHOT), shots);
  ASSERT_EQ(RowCount(*doc_, TRACKER), 3);
  EXPECT_EQ(Int(TRACKER, 1, TRACKER_OBJ), camera1_);
}

}  // namespace
}  // namespace molt
