// 3-D queries, colour and description text of trackers.
#include <gtest/gtest.h>

#include "foundation/error_log.h"
#include "phases/pass_thru_phase.h"
#include "scene/color_table.h"
#include "scene/pref_store.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

class TrkInfoTest : public TrackerTest {
 protected:
  std::string Info(int32_t t, int frame) {
    StringBuf text;
    trk().InfoText(t, frame, &text);
    return std::string(text.Text(), text.Length());
  }
  void Set(int32_t t, int32_t attr, int32_t v) {
    Quiet([&] { SetStoreInt(*doc_, v, TRACKER, t, attr); });
  }
  void SetVector(int32_t t, int32_t attr, Vector v) {
    Quiet([&] { SetStoreVector(*doc_, v, TRACKER, t, attr); });
  }
  // Places an object at a position at a frame.
  void Place(int32_t object, int frame, Vector at) {
    Transform x = Transform::Identity();
    x.t[0] = at.x, x.t[1] = at.y, x.t[2] = at.z;
    Quiet([&] { doc_->objects().SetBestXformAt(object, frame, x, 2); });
  }
};

TEST_F(TrkInfoTest, LockTargetsAndWorldPositions) {
  const int32_t t = MakeTracker();
  SetVector(t, TRACKER_SEED, Vector{1, 2, 3});
  SetVector(t, TRACKER_SOLVE, Vector{4, 5, 6});
  Set(t, TRACKER_ISSOLVED, 1);
  Set(t, TRACKER_AXLOCK, kAxisLockX | kAxisLockZ);
  EXPECT_EQ(trk().LockTarget(t), (Vector{1, 5, 3}));  // the solved y on the unlocked axis
  Set(t, TRACKER_ISSEED, 1);
  EXPECT_EQ(trk().LockTarget(t), (Vector{1, 2, 3}));  // a seed tracker keeps its whole seed

  // A far tracker's seed follows its object's path position.
  Set(t, TRACKER_WANTFAR, 1);
  Place(0, 2, Vector{0, 0, 0});
  Place(0, 7, Vector{10, -4, 1});
  Vector at2, at7;
  EXPECT_TRUE(trk().SeedPosAt(t, 2, &at2));
  EXPECT_TRUE(trk().SeedPosAt(t, 7, &at7));
  EXPECT_EQ(at7 - at2, (Vector{10, -4, 1}));
  // Storing a world position gives it back.
  Quiet([&] { trk().SetSeedPosAt(t, 7, Vector{3, 3, 3}); });
  EXPECT_TRUE(trk().SeedPosAt(t, 7, &at7));
  EXPECT_EQ(at7, (Vector{3, 3, 3}));

  // A moving object's tracker is stored in the object's coordinates.
  int32_t object = -1;
  Quiet([&] { object = doc_->objects().NewObject(1); });
  const int32_t m = MakeTracker(object);
  Place(object, 4, Vector{1, 1, 1});
  SetVector(m, TRACKER_SOLVE, Vector{1, 0, 0});
  Vector p;
  EXPECT_FALSE(trk().SolvedPosAt(m, 4, &p));  // unsolved
  Set(m, TRACKER_ISSOLVED, 1);
  EXPECT_TRUE(trk().SolvedPosAt(m, 4, &p));
  EXPECT_EQ(p, (Vector{2, 1, 1}));
  Quiet([&] { trk().SetSeedPosAt(m, 4, Vector{0, 0, 0}); });
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, m, TRACKER_SEED), (Vector{-1, -1, -1}));
  // An individually solved tracker reads its path, and nothing past its end.
  Set(m, TRACKER_ISSOLVED, kIndividSolved);
  Quiet([&] { trk().SetIndividualPosAt(m, 3, Vector{7, 8, 9}, kIndividSolved); });
  EXPECT_TRUE(trk().SolvedPosAt(m, 3, &p));
  EXPECT_EQ(p, (Vector{7, 8, 9}));
  EXPECT_FALSE(trk().SolvedPosAt(m, 40, &p));
}

TEST_F(TrkInfoTest, PhasesSeeTheSameSolvedPositions) {
  int32_t object = -1;
  Quiet([&] { object = doc_->objects().NewObject(1); });
  Place(0, 6, Vector{1, 2, 3});
  Place(object, 6, Vector{-1, 0, 4});
  const int32_t on_camera = MakeTracker(0), on_object = MakeTracker(object), far = MakeTracker(0);
  for (int32_t t : {on_camera, on_object, far}) {
    SetVector(t, TRACKER_SOLVE, Vector{0.5, 0.25, -2});
    Set(t, TRACKER_ISSOLVED, 1);
  }
  Set(far, TRACKER_GOTFAR, 1);
  PassThruPhase phase(doc_.get());
  for (int32_t t : {on_camera, on_object, far}) {
    Vector a, b;
    ASSERT_TRUE(trk().SolvedPosAt(t, 6, &a));
    ASSERT_TRUE(phase.TrackerSolvedPosAt(t, 6, &b));
    EXPECT_EQ(a, b) << t;
  }
  Vector p;
  trk().SolvedPosAt(far, 6, &p);
  EXPECT_EQ(p, (Vector{1.5, 2.25, 1}));
  Set(far, TRACKER_ISSOLVED, 0);
  EXPECT_FALSE(phase.TrackerSolvedPosAt(far, 6, &p));
}

TEST_F(TrkInfoTest, ColoursFollowThePreferencesUntilChosen) {
  const int32_t t = MakeTracker();
  EXPECT_EQ(trk().DisplayColor(t), PrefColor(10));
  Set(t, TRACKER_BLIP, 4);
  EXPECT_EQ(trk().DisplayColor(t), PrefColor(115));
  Set(t, TRACKER_ISZWT, 1);
  EXPECT_EQ(trk().DisplayColor(t), PrefColor(114));
  Set(t, TRACKER_COLOR, 0x123456);
  EXPECT_EQ(trk().DisplayColor(t), 0x123456);
}

TEST_F(TrkInfoTest, Descriptions) {
  const int32_t t = MakeTracker();
  // Unsolved, unlocked, never reached and disabled: the name alone.
  EXPECT_EQ(Info(t, 50), "Tracker1");
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    trk().SetHistAt(t, 5, 7, Point{0, 0.5}, 1, 1);
    SetStoreInt(*doc_, 1, SCENE, SCENE_AXES);
    SetStoreDouble(*doc_, 100.0, OBJECT, 0, OBJ_WLDSZ);  // 5 - 2 = 3 decimals
  });
  Set(t, TRACKER_ISZWT, 1);
  Set(t, TRACKER_CLIFF, 1);
  Set(t, TRACKER_EXPORTABLE, 0);
  Set(t, TRACKER_AXLOCK, kAxisLockXYZ);
  SetVector(t, TRACKER_SEED, Vector{1, 2, 3});
  SetVector(t, TRACKER_SOLVE, Vector{1, 2, 3});
  Set(t, TRACKER_ISSOLVED, 1);
  Quiet([&] { SetStoreDouble(*doc_, 0.01, TRACKER, t, TRACKER_ERR); });
  EXPECT_EQ(Info(t, 5),
            "Tracker1 (ZWT, cliffhanger, no export)\r\n"
            "2D: 960.0, 810.0\r\n"
            "Locks: x=1.000 y=3.000 z=-2.000\r\n"
            "3D: 1.000, 3.000, -2.000\r\n"
            "Error: 9.60 hpix");
  // Locked to another tracker, with a distance; axis mode 1 shows the stored y bit as z.
  const int32_t other = MakeTracker();
  Set(t, TRACKER_AXLOCK, kAxisLockX | kAxisLockY);
  Set(t, TRACKER_LINK, other);
  Set(t, TRACKER_ISSOLVED, 0);
  Quiet([&] { SetStoreDouble(*doc_, 2.5, TRACKER, t, TRACKER_DIST); });
  EXPECT_EQ(Info(t, 5),
            "Tracker1 (ZWT, cliffhanger, no export)\r\n"
            "2D: 960.0, 810.0\r\n"
            "XZ locked to: Tracker2 distance 2.500");
  EXPECT_TRUE(Checks().empty());
}

TEST_F(TrkInfoTest, OddScenesDescribeWithoutFailedChecks) {
  const int32_t t = MakeTracker();
  const std::string long_name(6000, 'k');
  Quiet([&] {
    trk().SetName(t, long_name.c_str());
    SetStoreInt(*doc_, 7, SCENE, SCENE_AXES);            // an axis mode this program lacks
    SetStoreDouble(*doc_, -3.0, OBJECT, 0, OBJ_WLDSZ);  // a world size that is not positive
    SetStoreInt(*doc_, kAxisLockX, TRACKER, t, TRACKER_AXLOCK);
    SetStoreVector(*doc_, Vector{0.5, 0, 0}, TRACKER, t, TRACKER_SEED);
  });
  EXPECT_EQ(Info(t, 0), long_name + "\r\nLocks: x=0.50000");
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
