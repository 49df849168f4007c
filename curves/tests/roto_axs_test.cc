/*
 * Tests RotoAxs against a bare SceneStore with undo suppressed. The fixture makes node tables for
 * kinds 0 to 15, two shots of aspect 2 with empty spline lists, a cleared splines-changed flag and
 * the key selection table. The tests make splines through NewSpline and read names and vertex keys
 * straight from the store.
 */
#include "curves/roto_axs.h"

#include <gtest/gtest.h>

#include "scene/item_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

class RotoAxsTest : public ::testing::Test {
 protected:
  RotoAxsTest() : roto_(&scene_) {
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
    for (int s = 0; s < 2; ++s) {
      scene_.NewNodeTab(SHOT, s);
      SetStoreDouble(scene_, 2.0, SHOT, s, SHOT_ASPECT);
      NewStoreList(scene_, DT_INT, int32_t{-1}, SHOT, s, SHOT_SPLINES);
    }
    SetStoreInt(scene_, 0, SCENE, SCENE_SPLCHG);
    scene_.NewNodeTab(SCENE, SCENE_KEYSEL);
  }
  // Pairs the SuppressUndo of the constructor.
  ~RotoAxsTest() override { scene_.EndUndoSuppress(); }

  // The RotoKey of one vertex at one frame of SPLINK row s.
  RotoKey At(int s, int vertex, int frame) {
    RotoKey key{};
    scene_.Get(DT_ROTOKEY, &key, sizeof(key), SPLINK, s, vertex, frame);
    return key;
  }
  std::string Name(int s) {
    StringBuf text;
    GetStoreText(scene_, &text, SPLINE, s, SPLINE_NAME);
    return text.Text();
  }

  // Declared before scene_ and roto_, so it is constructed first and destroyed last, around
  // everything the store does.
  CheckCapture checks_;
  SceneStore scene_;
  RotoAxs roto_;
};

TEST_F(RotoAxsTest, SplinesOfEveryKindAndTheirNames) {
  // Full frame at aspect 2: six vertices, origin, basis and the four corners at x = +-2, y = +-1,
  // with the corner flag on the outline points but not on the origin.
  const int32_t full = roto_.NewSpline(0, kSplineFullFrame);
  EXPECT_EQ(Name(full), "Spline1");
  ASSERT_EQ(scene_.GetCount(SPLINK, full), 6);
  EXPECT_EQ(At(full, 2, 0).x, 2.0f);  // the image's corners at aspect 2
  EXPECT_EQ(At(full, 2, 0).y, -1.0f);
  EXPECT_EQ(At(full, 4, 0).x, -2.0f);
  EXPECT_EQ(GetStoreInt(scene_, SPLINE, full, SPLINE_CORNER, 2), 1);
  EXPECT_EQ(GetStoreInt(scene_, SPLINE, full, SPLINE_CORNER, 0), 0);
  EXPECT_EQ(GetStoreInt(scene_, SPLINE, full, SPLINE_COLOR), kNoChosenColor);
  EXPECT_EQ(GetStoreInt(scene_, SCENE, SCENE_SPLCHG), 1);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_SPLINES, 0), full);

  const Point a{1, 1}, b{3, 2};
  const int32_t box = roto_.NewSpline(0, kSplineBox, &a, &b);
  EXPECT_EQ(At(box, 0, 0).x, 2.0f);   // centre
  EXPECT_EQ(At(box, 1, 0).x, 1.0f);   // half width
  EXPECT_EQ(At(box, 2, 0).y, -0.5f);  // half height / half width
  const Point c{1, 1}, d{1, 3};       // zero width: the height is stored as it is
  const int32_t flat = roto_.NewSpline(1, kSplineBox, &c, &d);
  EXPECT_EQ(At(flat, 1, 0).x, 0.0f);
  EXPECT_EQ(At(flat, 3, 0).y, -1.0f);
  // A circle's outline is smooth, so its control points have no corner flag.
  const int32_t circle = roto_.NewSpline(1, kSplineCircle, &a, &b);
  EXPECT_EQ(GetStoreInt(scene_, SPLINE, circle, SPLINE_CORNER, 3), 0);
  const int32_t empty = roto_.NewSpline(1, kSplineEmpty);
  // Only origin and basis.
  EXPECT_EQ(scene_.GetCount(SPLINK, empty), 2);
  EXPECT_EQ(At(empty, 1, 0).x, 1.0f);  // half the aspect
  // Shot 1 now lists flat, circle and empty.
  EXPECT_EQ(scene_.GetCount(SHOT, 1, SHOT_SPLINES), 3);

  // Names: the first free number (Spline2 went with the box's renaming).
  SetStoreText(scene_, "Spline3", SPLINE, box, SPLINE_NAME);
  // Before this, the names run Spline1 to Spline5 and the box takes Spline3 as flat has it; with
  // flat gone, 1, 3, 4 and 5 are in use, so the next two splines get Spline2 and then Spline6.
  roto_.DeleteSpline(flat);
  EXPECT_EQ(Name(roto_.NewSpline(0, kSplineEmpty)), "Spline2");
  EXPECT_EQ(Name(roto_.NewSpline(0, kSplineEmpty)), "Spline6");
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(RotoAxsTest, DeletingRenumbersTheShotsLists) {
  for (int i = 0; i < 6; ++i) roto_.NewSpline(i % 2, kSplineEmpty);
  SetStoreInt(scene_, 3, SHOT, 0, SHOT_SPLINES, 0);  // a second mention of 3 in shot 0
  // Both mentions of 3 go, 4 and 5 shift down to 3 and 4, and 1 and 2 keep their numbers.
  roto_.DeleteSpline(3);
  EXPECT_EQ(roto_.SplineCount(), 5);
  // Shot 0 listed 3, 2, 4; shot 1 listed 1, 3, 5.
  ASSERT_EQ(scene_.GetCount(SHOT, 0, SHOT_SPLINES), 2);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_SPLINES, 0), 2);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 0, SHOT_SPLINES, 1), 3);
  ASSERT_EQ(scene_.GetCount(SHOT, 1, SHOT_SPLINES), 2);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 1, SHOT_SPLINES, 0), 1);
  EXPECT_EQ(GetStoreInt(scene_, SHOT, 1, SHOT_SPLINES, 1), 4);
}

TEST_F(RotoAxsTest, VerticesInterpolateLinearlyBetweenKeys) {
  const int32_t s = roto_.NewSpline(0, kSplineEmpty);
  const RotoKey k10{1, 1, 0}, k20{1, 3, 0}, none{0, 0, 0};
  scene_.Set(DT_ROTOKEY, &none, sizeof(none), SPLINK, s, 0, 0);
  scene_.Set(DT_ROTOKEY, &k10, sizeof(k10), SPLINK, s, 0, 10);
  scene_.Set(DT_ROTOKEY, &k20, sizeof(k20), SPLINK, s, 0, 20);
  scene_.Set(DT_ROTOKEY, &none, sizeof(none), SPLINK, s, 0, 25);
  // Frame 15 lies halfway between the keys at 10 and 20, so x = 1 + 0.5 * (3 - 1) = 2; frame 3
  // takes the first key's 1 and frame 25 the last key's 3.
  roto_.InterpolateVertex(s, 0);
  EXPECT_EQ(At(s, 0, 15).x, 2.0f);
  EXPECT_EQ(At(s, 0, 3).x, 1.0f);
  EXPECT_EQ(At(s, 0, 25).x, 3.0f);
  EXPECT_EQ(At(s, 0, 15).key, 0);
  // A locked spline refuses corner changes with the warning.
  SetStoreInt(scene_, 1, SPLINE, s, SPLINE_LOCK);
  // The lock leaves vertex 1's corner flag at 0.
  roto_.SetCorner(s, 1, 1);
  EXPECT_EQ(GetStoreInt(scene_, SPLINE, s, SPLINE_CORNER, 1), 0);
}

}  // namespace
}  // namespace molt
