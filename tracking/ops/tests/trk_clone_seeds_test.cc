// Cloning, seed placement along camera rays, and individual paths.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/item_attr_numbers.h"
#include "scene/store_text.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

// Fixture for cloning and seed tests: Name reads a tracker's stored name, Clone runs CloneTracker
// quietly and returns the index it gives, and Wall builds a mesh for seeds to be dropped onto.
class TrkCloneSeedsTest : public TrackerTest {
 protected:
  std::string Name(int32_t t) { return Text(TRACKER, t, TRACKER_NAME); }
  int32_t Clone(int32_t t, const char* suffix) {
    int32_t c = -1;
    Quiet([&] { c = trk().CloneTracker(t, suffix, 1); });
    return c;
  }
  // A square of side 20 in the plane z = -10, facing the camera at the origin.
  void Wall() {
    // Matches the record written to the face list: flags, then three corner indices. s.Set copies
    // sizeof(Face) bytes.
    struct Face {
      int32_t flags, a, b, c;
    };
    Quiet([&] {
      SceneStore& s = *doc_;
      s.NewNodeTab(MESH, 0);
      SetStoreText(s, "Wall", MESH, 0, MESH_NAME);
      SetStoreInt(s, -1, MESH, 0, MESH_PARENT);
      SetStoreInt(s, 1, MESH, 0, MESH_SHOW);
      SetStoreVector(s, Vector{1, 1, 1}, MESH, 0, MESH_SCALE);
      SetStoreTransform(s, Transform::Identity(), MESH, 0, MESH_TRANSFORM);
      SetStoreInt(s, 0, MESH, 0, MESH_ISFAR);
      // The list is created first, then each of the four corners is written at its own index.
      NewStoreList(s, DT_VECTOR, Vector{}, MESH, 0, 8);
      const Vector corners[4] = {{-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10}};
      for (int i = 0; i < 4; ++i) SetStoreVector(s, corners[i], MESH, 0, 8, i);
      NewStoreList(s, DT_FACE, Face{0, 0, 0, 0}, MESH, 0, 9);
      // Both triangles share corners 0 and 2, so together they cover the square.
      const Face faces[2] = {{7, 0, 1, 2}, {7, 0, 2, 3}};
      for (int i = 0; i < 2; ++i) s.Set(DT_FACE, &faces[i], sizeof(Face), MESH, 0, 9, i);
      // Object 0 gets an identity transform at frame 4, the frame the seed tests drop and align
      // at.
      doc_->objects().SetBestXformAt(0, 4, Transform::Identity(), 2);
    });
  }
};

TEST_F(TrkCloneSeedsTest, ClonesGetFreeNamesAndNewIds) {
  const int32_t t = TrackedTracker(2, 9);
  for (int i = 0; i < 3; ++i) MakeTracker();
  Quiet([&] {
    trk().SetName(t, "Tracker5");
    trk().SetSelected(t, 1);
    SetStoreVector(*doc_, Vector{1, 2, 3}, TRACKER, t, TRACKER_SEED);
  });
  // The second "_1" clone finds "Tracker5_1" taken, so it becomes "Tracker5_2". Cloning that first
  // clone with "_1" gives "Tracker5_3".
  const int32_t a = Clone(t, "_1");
  const int32_t b = Clone(t, "_1");
  EXPECT_EQ(Name(a), "Tracker5_1");
  EXPECT_EQ(Name(b), "Tracker5_2");
  EXPECT_EQ(Name(Clone(a, "_1")), "Tracker5_3");
  // A suffix that is free is used as given. When it is taken, a digit is added after it ("Tracker5
  // Far1"). An empty suffix takes the digit directly ("Tracker51").
  const int32_t far = Clone(t, " Far");
  EXPECT_EQ(Name(far), "Tracker5 Far");
  EXPECT_EQ(Name(Clone(far, " Far")), "Tracker5 Far1");
  EXPECT_EQ(Name(Clone(t, "")), "Tracker51");
  // Only the name and the ids differ; the copy has a cache entry of its own.
  EXPECT_NE(trk().Uid(a), trk().Uid(t));
  EXPECT_EQ(GetStoreId(*doc_, TRACKER, a, TRACKER_OWNID), trk().Uid(a));
  EXPECT_EQ(trk().KeyCount(a), trk().KeyCount(t));
  EXPECT_EQ(trk().PosAt(a, 6, 0), trk().PosAt(t, 6, 0));
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, a, TRACKER_SEED), (Vector{1, 2, 3}));
  EXPECT_EQ(trk().IsSelected(a), 1);
  // Every clone adds its own cache entry, so entries and trackers stay one to one.
  EXPECT_EQ(trk().CacheCount(), trk().TrackerCount());
  EXPECT_NE(trk().CacheEntry(a), trk().CacheEntry(t));
  EXPECT_EQ(trk().CacheEntry(a)->uid, trk().Uid(a));
  // The newest clone is the last index in object 0's tracker list.
  EXPECT_EQ(trk().ObjectTrackerAt(0, trk().ObjectTrackerCount(0) - 1), trk().TrackerCount() - 1);
}

TEST_F(TrkCloneSeedsTest, IndividualPathsFillTheirGaps) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    // Solved samples sit at 10 and 20. Frame 30 is an empty sample that marks where the path ends.
    trk().SetIndividualPosAt(t, 10, Vector{1, 0, 0}, kIndividSolved);
    trk().SetIndividualPosAt(t, 20, Vector{3, 2, 0}, kIndividSolved);
    trk().SetIndividualPosAt(t, 30, Vector{}, kIndividNone);
    trk().FilterIndividualPath(t);
  });
  Vector p;
  // Frame 15 is halfway between 10 and 20: x = (1+3)/2 = 2 and y = (0+2)/2 = 1.
  EXPECT_EQ(trk().IndividualPosAt(t, 15, &p), kIndividFilled);
  EXPECT_NEAR(p.x, 2, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  // Before the first solved frame, the path holds the first solved value. Up to its end at 30, it
  // holds the last one.
  EXPECT_EQ(trk().IndividualPosAt(t, 3, &p), kIndividFilled);
  EXPECT_EQ(p, (Vector{1, 0, 0}));
  EXPECT_EQ(trk().IndividualPosAt(t, 30, &p), kIndividFilled);
  EXPECT_EQ(p, (Vector{3, 2, 0}));
  EXPECT_EQ(trk().IndividualPosAt(t, 31, &p), kIndividNone);  // past the end
  EXPECT_EQ(trk().IndividualPosAt(t, 20, &p), kIndividSolved);
  Quiet([&] { trk().ClearIndividualPath(t); });
  EXPECT_EQ(doc_->GetCount(TRACKER, t, TRACKER_INDPATH), 0);
}

// Only trackers with a 2D position at frame 4 are dropped. The centre ray meets the wall at
// (0,0,-10).
TEST_F(TrkCloneSeedsTest, SeedsDroppedOnAMeshStayOnTheirRaysWhenRealigned) {
  Wall();
  const int32_t centre = MakeTracker(), aside = MakeTracker(), missing = MakeTracker();
  Quiet([&] {
    for (int32_t t : {centre, aside, missing}) {
      trk().SetEnableKey(t, 0, 1);
      trk().SetSelected(t, 1);
    }
    trk().SetHistAt(centre, 4, 7, Point{0, 0}, 1, 1);
    trk().SetHistAt(aside, 4, 7, Point{0.3, -0.2}, 1, 1);
    trk().DropOntoMesh(0, 4);
  });
  Vector p;
  trk().SeedPosAt(centre, 4, &p);
  EXPECT_NEAR(p.x, 0, 1e-9);
  EXPECT_NEAR(p.z, -10, 1e-9);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, centre, TRACKER_ISSEED), 1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, centre, TRACKER_AXLOCK) & kAxisLockMask, kAxisLockXYZ);
  // Without a record at frame 4, the tracker is left as a non-seed.
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, missing, TRACKER_ISSEED), 0);  // no position at 4
  // The off-centre seed lies on its ray: up and right of the centre on the wall.
  const Vector dropped = GetStoreVector(*doc_, TRACKER, aside, TRACKER_SEED);
  EXPECT_NEAR(dropped.z, -10, 1e-9);
  EXPECT_GT(dropped.x, 0);
  EXPECT_GT(dropped.y, 0);
  // "Align 3D seeds from 2D" puts the seeds back on the same rays: nothing moves.
  Quiet([&] { trk().AdjustSeeds(4, 1, 1); });
  const Vector aligned = GetStoreVector(*doc_, TRACKER, aside, TRACKER_SEED);
  EXPECT_NEAR(aligned.x, dropped.x, 1e-9);
  EXPECT_NEAR(aligned.y, dropped.y, 1e-9);
  EXPECT_NEAR(aligned.z, dropped.z, 1e-9);
}

// Camera at (1,0,0), scale 2 about it: x = 1+2·(3−1) = 5, y = 2·2 = 4, z = 2·(−5) = −10. The
// Y-only lock widens to XYZ.
TEST_F(TrkCloneSeedsTest, NudgingScalesSeedsAboutTheCamera) {
  Quiet([&] {
    Transform camera = Transform::Identity();
    camera.t[0] = 1;
    doc_->objects().SetBestXformAt(0, 4, camera, 2);
  });
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetSelected(t, 1);
    SetStoreInt(*doc_, kAxisLockY, TRACKER, t, TRACKER_AXLOCK);
    SetStoreVector(*doc_, Vector{3, 2, -5}, TRACKER, t, TRACKER_SEED);
    trk().AdjustSeeds(4, 2, 0);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_AXLOCK) & kAxisLockMask, kAxisLockXYZ);
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, t, TRACKER_SEED), (Vector{5, 4, -10}));
  // A tracker without locks or seed becomes a seed tracker at its solved position.
  const int32_t s = MakeTracker();
  Quiet([&] {
    // Deselecting t keeps the second scaling from touching it.
    trk().SetSelected(t, 0);
    trk().SetSelected(s, 1);
    trk().SetSolved(s, Vector{1, 0, -4}, 1);
    trk().AdjustSeeds(4, 3, 0);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, s, TRACKER_ISSEED), 1);
  // A factor of 3 from the camera at (1,0,0): x = 1+3·0 = 1, z = 3·(−4) = −12.
  EXPECT_EQ(GetStoreVector(*doc_, TRACKER, s, TRACKER_SEED), (Vector{1, 0, -12}));
}

}  // namespace
}  // namespace molt
