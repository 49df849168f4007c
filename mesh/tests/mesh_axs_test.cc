/*
 * Tests MeshAxs on a scene built by the fixture, with undo suppressed and an empty selection list.
 * It has two objects with ids 10 and 11 and four unparented meshes with ids 100 to 103. Mesh 0 is
 * named "Box_7" and mesh 2 is the edited mesh. One test checks that the selection stays sorted and
 * is renumbered on deletion. The other checks that the parent id lists follow SetParent and
 * Duplicate, and how a copy is named.
 */
#include "mesh/mesh_axs.h"

#include <gtest/gtest.h>

#include "foundation/listener_hooks.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

class MeshAxsTest : public ::testing::Test {
 protected:
  MeshAxsTest() : meshes_(&scene_) {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    NewStoreList(scene_, DT_INT, int32_t{-1}, SCENE, SCENE_SELMESH);
    for (int o = 0; o < 2; ++o) {
      scene_.NewNodeTab(OBJECT, o);
      SetStoreId(scene_, 10 + o, OBJECT, o, kObjUidAttr);
    }
    for (int m = 0; m < 4; ++m) {
      scene_.NewNodeTab(MESH, m);
      SetStoreId(scene_, 100 + m, MESH, m, kMeshUidAttr);
      SetStoreText(scene_, m == 0 ? "Box_7" : "Other", MESH, m, MESH_NAME);
      SetStoreInt(scene_, -1, MESH, m, MESH_PARENT);
    }
    SetStoreInt(scene_, 2, SCENE, SCENE_MEDIT);
  }
  // Ends the undo suppression begun in the constructor.
  ~MeshAxsTest() override { scene_.EndUndoSuppress(); }

  int32_t SelAt(int i) { return GetStoreInt(scene_, SCENE, SCENE_SELMESH, i); }

  CheckCapture checks_;
  SceneStore scene_;
  MeshAxs meshes_;
};

TEST_F(MeshAxsTest, TheSelectionStaysSortedAndFollowsDeletions) {
  const uint64_t before = SelectionChangeCount();
  // Four calls, one of them a duplicate: the counter rises by 4 while the list holds three meshes.
  for (int m : {3, 1, 2, 1}) meshes_.SetSelected(m, 1);
  EXPECT_EQ(SelectionChangeCount(), before + 4);
  ASSERT_EQ(scene_.GetCount(SCENE, SCENE_SELMESH), 3);
  EXPECT_EQ(SelAt(0), 1);
  EXPECT_EQ(SelAt(2), 3);
  // Removes mesh 2 from the selection and renumbers 3 to 2. The edited mesh was 2, so it becomes
  // -1.
  meshes_.DeleteMesh(2);
  ASSERT_EQ(scene_.GetCount(SCENE, SCENE_SELMESH), 2);
  EXPECT_EQ(SelAt(1), 2);  // 3 became 2
  EXPECT_EQ(GetStoreInt(scene_, SCENE, SCENE_MEDIT), -1);  // the edited mesh went
  meshes_.SetSelected(1, 0);
  EXPECT_FALSE(meshes_.IsSelected(1));
  meshes_.ClearSelection();
  EXPECT_EQ(scene_.GetCount(SCENE, SCENE_SELMESH), 0);
}

TEST_F(MeshAxsTest, ParentsAndCopies) {
  meshes_.SetParent(0, 1);
  meshes_.SetParent(3, 1);
  EXPECT_EQ(scene_.GetCount(OBJECT, 1, kObjMeshIdsAttr), 2);
  const int32_t copy = meshes_.Duplicate(0);
  StringBuf name;
  GetStoreText(scene_, &name, MESH, copy, MESH_NAME);
  // The trailing "_7" is dropped and 1 is the first free suffix.
  EXPECT_EQ(name, "Box_1");
  EXPECT_EQ(GetStoreInt(scene_, MESH, copy, MESH_PARENT), 1);
  ASSERT_EQ(scene_.GetCount(OBJECT, 1, kObjMeshIdsAttr), 3);
  // The copy's fresh id is expected last in the ascending list, after 100 and 103.
  EXPECT_EQ(GetStoreId(scene_, OBJECT, 1, kObjMeshIdsAttr, 2), meshes_.Uid(copy));  // ascending
  meshes_.SetParent(0, 0);
  EXPECT_EQ(scene_.GetCount(OBJECT, 1, kObjMeshIdsAttr), 2);
  EXPECT_EQ(scene_.GetCount(OBJECT, 0, kObjMeshIdsAttr), 1);
  // Inserting an id already present leaves the count at 1.
  InsertSortedId(scene_, meshes_.Uid(0), OBJECT, 0, kObjMeshIdsAttr);  // no duplicates
  EXPECT_EQ(scene_.GetCount(OBJECT, 0, kObjMeshIdsAttr), 1);
}

}  // namespace
}  // namespace molt
