/*
 * Tests the hierarchy helpers on a scene of two objects (uids 10 and 11) made with every group,
 * and four meshes (uids 100 to 103). Undo stays suppressed for each test's whole life and is
 * restored in the destructor. The one test walks parent linking, two defaults, mesh currency and
 * rebinding, and ends by checking that no check failures were captured.
 */
#include "hierarchy/geoh_attrs.h"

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

class GeoHTest : public ::testing::Test {
 protected:
  GeoHTest() {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    NewStoreList(scene_, DT_INT, int32_t{-1}, SCENE, SCENE_SELMESH);
    for (int o = 0; o < 2; ++o) {
      scene_.NewNodeTab(OBJECT, o);
      SetStoreId(scene_, 10 + o, OBJECT, o, kObjUidAttr);
      InitGeoHAttrs(scene_, o, kGeoHAllGroups);
    }
    for (int m = 0; m < 4; ++m) {
      scene_.NewNodeTab(MESH, m);
      SetStoreId(scene_, 100 + m, MESH, m, kMeshUidAttr);
      SetStoreText(scene_, m == 0 ? "Box_7" : "Other", MESH, m, MESH_NAME);
      SetStoreInt(scene_, -1, MESH, m, MESH_PARENT);
    }
    SetStoreInt(scene_, 2, SCENE, SCENE_MEDIT);
  }
  ~GeoHTest() override { scene_.EndUndoSuppress(); }

  CheckCapture checks_;
  SceneStore scene_;
};

TEST_F(GeoHTest, HierarchyParentsAndMeshBindings) {
  // Object 0's child list gets object 1's id 11.
  SetGeoHParent(scene_, 1, 0);
  EXPECT_EQ(GeoHParentIndex(scene_, 1), 0);
  EXPECT_EQ(scene_.GetCount(OBJECT, 0, kObjChildIdsAttr), 1);
  AddGeoHChildId(scene_, 0, 1);  // already there
  EXPECT_EQ(scene_.GetCount(OBJECT, 0, kObjChildIdsAttr), 1);
  SetGeoHParent(scene_, 1, -1);
  EXPECT_EQ(GeoHParentIndex(scene_, 1), -1);
  EXPECT_EQ(scene_.GetCount(OBJECT, 0, kObjChildIdsAttr), 0);
  // 72 is 68 + 4, the fifth lower limit: -500 degrees in radians.
  EXPECT_NEAR(GetStoreDouble(scene_, OBJECT, 0, 72), -500 * 3.14159265358979 / 180, 1e-9);
  EXPECT_EQ(GetStoreInt(scene_, OBJECT, 0, 114), 2);
  // No member lists: current for any mesh, not for none.
  EXPECT_TRUE(IsGeoHMeshCurrent(scene_, 0, 2));
  EXPECT_FALSE(IsGeoHMeshCurrent(scene_, 0, -1));
  // One element in member list 101 makes the comparison apply. The bound id 102 is mesh 2's, and
  // mesh 2 has no vertex or face lists, so both counts are 0 and match. Mesh 1's id 101 does not.
  NewStoreList(scene_, DT_INT, int32_t{-1}, OBJECT, 0, 101);
  SetStoreInt(scene_, 5, OBJECT, 0, 101, 0);
  SetStoreId(scene_, 102, OBJECT, 0, kObjGeoHMeshAttr);
  SetStoreInt(scene_, 0, OBJECT, 0, 98);
  SetStoreInt(scene_, 0, OBJECT, 0, 99);
  EXPECT_TRUE(IsGeoHMeshCurrent(scene_, 0, 2));
  EXPECT_FALSE(IsGeoHMeshCurrent(scene_, 0, 1));
  // Object 0 has had no children since the unlink, so only it is rebound: 1, with bound id 103
  // from mesh 3.
  EXPECT_EQ(RebindGeoHMesh(scene_, 0, 2, 3), 1);
  EXPECT_EQ(GetStoreId(scene_, OBJECT, 0, kObjGeoHMeshAttr), 103);
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
