#include "imaging/shot_runtime.h"

#include <gtest/gtest.h>

#include "imaging/shot_queries.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

class ShotRuntimeTest : public ::testing::Test {
 protected:
  ShotRuntimeTest() {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
  }
  ~ShotRuntimeTest() override { scene_.EndUndoSuppress(); }

  int AddShot(UniqueId uid, int32_t eye = 0, int32_t start = 0, int32_t end = 9) {
    const int s = scene_.GetCount(SHOT);
    scene_.NewNodeTab(SHOT, s);
    SetStoreId(scene_, uid, SHOT, s, kShotUidAttr);
    SetStoreInt(scene_, eye, SHOT, s, SHOT_STEREO);
    SetStoreInt(scene_, start, SHOT, s, SHOT_START);
    SetStoreInt(scene_, end, SHOT, s, SHOT_END);
    return s;
  }

  CheckCapture checks_;
  SceneStore scene_;
  ShotRuntimeTable table_;
};

TEST_F(ShotRuntimeTest, RuntimesFollowTheirShotsByUniqueId) {
  AddShot(100);
  AddShot(200);
  table_.Rebuild(scene_);
  ASSERT_EQ(table_.Count(), 2);
  ShotRuntime* first = table_.At(0);
  ShotRuntime* second = table_.At(1);
  // The first shot goes, a new one comes: the second keeps its runtime at its new place.
  scene_.Delete(1, SHOT, 0);
  AddShot(300);
  table_.Rebuild(scene_);
  ASSERT_EQ(table_.Count(), 2);
  EXPECT_EQ(table_.At(0), second);
  EXPECT_NE(table_.At(1), first);
  EXPECT_EQ(table_.At(1)->uid(), 300);
  EXPECT_EQ(table_.Width(1), 1920);
  EXPECT_EQ(table_.Height(1), 1080);
  table_.Clear();
  EXPECT_EQ(table_.Count(), 0);
  // Beyond the table: a failed check and the default size.
  EXPECT_EQ(table_.Width(0), 1920);
  EXPECT_EQ(checks_.Take().size(), 1u);
}

TEST_F(ShotRuntimeTest, StereoPartnersNeedComplementaryEyesAndTheSameRange) {
  AddShot(1, 1);
  AddShot(2, 2);
  AddShot(3, 1);
  AddShot(4, 2, 0, 8);  // a different range
  EXPECT_EQ(StereoPartnerShot(scene_, 0), 1);
  EXPECT_EQ(StereoPartnerShot(scene_, 1), 0);
  EXPECT_TRUE(IsStereoPair(scene_, 1));
  EXPECT_EQ(StereoPartnerShot(scene_, 2), -1);
  EXPECT_EQ(StereoPartnerShot(scene_, 3), -1);
  EXPECT_EQ(StereoPartnerShot(scene_, 7), -1);
  // The camera of a shot is the object on it that is its own parent.
  scene_.NewNodeTab(OBJECT, 0);
  SetStoreInt(scene_, 1, OBJECT, 0, OBJ_SHOT);
  SetStoreInt(scene_, 3, OBJECT, 0, OBJ_PARENT);  // a moving object
  scene_.NewNodeTab(OBJECT, 1);
  SetStoreInt(scene_, 1, OBJECT, 1, OBJ_SHOT);
  SetStoreInt(scene_, 1, OBJECT, 1, OBJ_PARENT);
  EXPECT_EQ(CameraOfShot(scene_, 1), 1);
  EXPECT_EQ(CameraOfShot(scene_, 0), -1);
}

}  // namespace
}  // namespace molt
