#include "foundation/constrained_points.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ui_services.h"

namespace molt {
namespace {

constexpr int kFrames = 10;

// Plain records of a solve, as the analysis reads them.
struct TestTracker {
  ConstraintTracker state;
  std::vector<float> weight;  // per frame; non-zero where the tracker is valid
};

struct TestShot {
  int32_t stereo_mode = 0;
  int32_t stereo_distance_mode = 0;
  std::vector<uint16_t> stereo_flags;
};

struct TestObj {
  int32_t pair_role = 0;
  int32_t partner = -1;
  int32_t solving_mode = 0;
  int32_t fixed_position = 0;
  double random_start_scale = 1;
  std::vector<TestTracker> trackers;
  std::vector<uint8_t> frame_valid;
  std::vector<uint8_t> path_lock;
  std::vector<Vector> locked_position;
  int32_t whole_path_locked = 0;
  TestShot shot;
};

// Builds a solve with constraints applied and objects of kFrames valid frames.
class CrankBuilder : public ConstraintSource {
 public:
  int32_t Constrain() const override { return constrain; }
  int32_t ObjectCount() const override { return static_cast<int32_t>(objects.size()); }
  int32_t PairRole(int32_t o) const override { return objects[o].pair_role; }
  int32_t Partner(int32_t o) const override { return objects[o].partner; }
  int32_t StereoDominance(int32_t o) const override { return objects[o].shot.stereo_mode; }
  int32_t StereoDistanceMode(int32_t o) const override {
    return objects[o].shot.stereo_distance_mode;
  }
  int32_t StereoFlagCount(int32_t o) const override {
    return static_cast<int32_t>(objects[o].shot.stereo_flags.size());
  }
  int32_t StereoFlags(int32_t o, int32_t f) const override {
    return objects[o].shot.stereo_flags[f];
  }
  int32_t SolvingMode(int32_t o) const override { return objects[o].solving_mode; }
  int32_t FixedPosition(int32_t o) const override { return objects[o].fixed_position; }
  double RandomStartScale(int32_t o) const override { return objects[o].random_start_scale; }
  int32_t FrameCount(int32_t) const override { return kFrames; }
  bool FrameValid(int32_t o, int32_t f) const override {
    return f >= 0 && f < kFrames && objects[o].frame_valid[f];
  }
  int32_t PathLock(int32_t o, int32_t f) const override { return objects[o].path_lock[f]; }
  Vector LockedPosition(int32_t o, int32_t f) const override {
    return objects[o].locked_position[f];
  }
  int32_t WholePathLocked(int32_t o) const override { return objects[o].whole_path_locked; }
  int32_t TrackerCount(int32_t o) const override {
    return static_cast<int32_t>(objects[o].trackers.size());
  }
  ConstraintTracker Tracker(int32_t o, int32_t i) const override {
    return objects[o].trackers[i].state;
  }
  bool TrackerValidOn(int32_t o, int32_t i, int32_t f) const override {
    const std::vector<float>& w = objects[o].trackers[i].weight;
    return f >= 0 && f < static_cast<int32_t>(w.size()) && w[f] != 0;
  }

  int AddObject() {
    TestObj obj;
    obj.frame_valid.assign(kFrames, 1);
    obj.path_lock.assign(kFrames, 0);
    obj.locked_position.assign(kFrames, Vector{});
    objects.push_back(std::move(obj));
    return static_cast<int>(objects.size()) - 1;
  }

  // A tracker valid on every frame, locked on `lock` at (x, y, z).
  int AddTracker(int object, int lock, double x = 0, double y = 0, double z = 0) {
    TestTracker t;
    t.state.lock = lock;
    t.state.target = Vector{x, y, z};
    t.state.active = 1;
    t.weight.assign(kFrames, 1.0f);
    auto& list = objects[object].trackers;
    list.push_back(std::move(t));
    return static_cast<int>(list.size()) - 1;
  }

  ConstraintTracker& Tracker(int object, int i) { return objects[object].trackers[i].state; }

  void Link(int object, int from, int to_object, int to, double distance = 0) {
    Tracker(object, from).link_object = to_object;
    Tracker(object, from).link_tracker = to;
    Tracker(object, from).link_distance = distance;
  }

  int Analyze(int object, int* flags, int frame_a = -1, int frame_b = -1) {
    ConstrainedPoints points(*this, object, frame_a, frame_b);
    return points.Analyze(flags);
  }

  int32_t constrain = 1;
  std::vector<TestObj> objects;
};

constexpr int kPos = ConstrainedPoints::kPositionOpen;
constexpr int kRot = ConstrainedPoints::kOrientationOpen;
constexpr int kSize = ConstrainedPoints::kSizeOpen;

TEST(ConstrainedPointsTest, NothingConstrainedLeavesEverythingOpen) {
  CrankBuilder b;
  int obj = b.AddObject();
  b.AddTracker(obj, 0);  // unlocked: not a constraint
  int flags = -1;
  EXPECT_EQ(b.Analyze(obj, &flags), kPos | kRot | kSize);
  EXPECT_EQ(flags, 0);
}

struct LockCase {
  const char* name;
  struct Lock {
    int bits;
    double x, y, z;
  } locks[4];
  int count;
  int result;
  int flags;
};

// The basic lock patterns: what each leaves open.
TEST(ConstrainedPointsTest, TrackerLocks) {
  const LockCase cases[] = {
      {"three non-collinear", {{7, 0, 0, 0}, {7, 1, 0, 0}, {7, 0, 2, 1}}, 3, 0, 0},
      // Rotation about the line through them stays; two fully locked points give the size.
      {"two fully locked", {{7, 0, 0, 0}, {7, 1, 2, 3}}, 2, kRot, ConstrainedPoints::kSomeRotation},
      {"one on x only", {{1, 5, 0, 0}}, 1, kPos | kRot | kSize,
       ConstrainedPoints::kSomeTranslation},
      // Every axis locked somewhere fixes the origin, nothing else.
      {"one fully locked", {{7, 1, 2, 3}}, 1, kRot | kSize, 0},
      // Locked to zero on y and z: the target is ignored, values coincide, so no spread.
      {"zero locks", {{7, 0, 0, 0}, {8 | 6, 9, 9, 9}}, 2, kRot | kSize,
       ConstrainedPoints::kSomeRotation},
  };
  for (const LockCase& c : cases) {
    CrankBuilder b;
    int obj = b.AddObject();
    for (int i = 0; i < c.count; ++i) {
      b.AddTracker(obj, c.locks[i].bits, c.locks[i].x, c.locks[i].y, c.locks[i].z);
    }
    int flags = -1;
    EXPECT_EQ(b.Analyze(obj, &flags), c.result) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
  }
}

TEST(ConstrainedPointsTest, ConstraintsIgnoredWhenNotApplied) {
  CrankBuilder b;
  int obj = b.AddObject();
  b.AddTracker(obj, 7, 0, 0, 0);
  b.AddTracker(obj, 7, 1, 0, 0);
  b.AddTracker(obj, 7, 0, 1, 0);
  b.constrain = 0;
  EXPECT_EQ(b.Analyze(obj, nullptr), kPos | kRot | kSize);
  // An object solved indirectly applies its tracker locks anyway.
  b.objects[obj].solving_mode = ConstraintSource::kSolvedIndirectly;
  EXPECT_EQ(b.Analyze(obj, nullptr), 0);
}

TEST(ConstrainedPointsTest, DistanceAndFixedPositionGiveTheSize) {
  CrankBuilder b;
  int obj = b.AddObject();
  int a = b.AddTracker(obj, 0);
  int c = b.AddTracker(obj, 0);
  b.Link(obj, a, obj, c, 2.5);
  ConstrainedPoints points(b, obj, -1, -1);
  EXPECT_EQ(points.Analyze(), kPos | kRot);
  EXPECT_EQ(points.DistanceCount(), 1);

  CrankBuilder fixed;
  int f = fixed.AddObject();
  fixed.objects[f].fixed_position = 1;
  EXPECT_EQ(fixed.Analyze(f, nullptr), kPos | kRot);
}

// A point linked on x and y to a fully locked point, at a distance, gets its z from the
// distance and becomes fully locked; with a third point that pins the orientation.
TEST(ConstrainedPointsTest, DistanceCompletesAFiveAxisPair) {
  CrankBuilder b;
  int obj = b.AddObject();
  int full = b.AddTracker(obj, 7, 0, 0, 0);
  int partial = b.AddTracker(obj, 3);
  b.AddTracker(obj, 7, 0, 1, 0);
  b.Link(obj, partial, obj, full, 2);
  ConstrainedPoints points(b, obj, -1, -1);
  int flags = -1;
  EXPECT_EQ(points.Analyze(&flags), 0);
  EXPECT_EQ(flags, 0);
  ASSERT_EQ(points.Points().Count(), 3);
  EXPECT_EQ(points.Points()[1].tracker_object, obj);
  EXPECT_EQ(points.Points()[1].tracker_index, partial);
  EXPECT_EQ(points.Points()[1].locked, 7);
  EXPECT_EQ(points.DistanceCount(), 1);
}

TEST(ConstrainedPointsTest, LinkChainsCopyCoordinatesAndEndOnCycles) {
  CrankBuilder b;
  int obj = b.AddObject();
  int a = b.AddTracker(obj, 7);
  int c = b.AddTracker(obj, 7);
  b.Link(obj, a, obj, c);
  b.Link(obj, c, obj, a);  // A -> B -> A
  ConstrainedPoints points(b, obj, -1, -1);
  int flags = -1;
  // Both points end on one position: no orientation. Two fully locked points count as size.
  EXPECT_EQ(points.Analyze(&flags), kRot);
  EXPECT_EQ(flags, 0);
  ASSERT_EQ(points.Points().Count(), 2);
  EXPECT_EQ(points.Points()[0].cycle, 7);
  EXPECT_EQ(points.Points()[0].position, points.Points()[1].position);
}

// A chain that loops without coming back to its start (A -> B -> C -> B) must still end.
TEST(ConstrainedPointsTest, LinkLoopAwayFromTheStartEnds) {
  CrankBuilder b;
  int obj = b.AddObject();
  int a = b.AddTracker(obj, 7);
  int p = b.AddTracker(obj, 7);
  int q = b.AddTracker(obj, 7);
  b.Link(obj, a, obj, p);
  b.Link(obj, p, obj, q);
  b.Link(obj, q, obj, p);
  ConstrainedPoints points(b, obj, -1, -1);
  EXPECT_EQ(points.Analyze(), kRot);
}

TEST(ConstrainedPointsTest, LinkToAnotherObjectCountsAsKnown) {
  CrankBuilder b;
  int obj = b.AddObject();
  int other = b.AddObject();
  int target = b.AddTracker(other, 0);
  for (double x : {0.0, 1.0, 2.0}) {
    int t = b.AddTracker(obj, 7, x, x * x, 0);
    b.Link(obj, t, other, target);
  }
  EXPECT_EQ(b.Analyze(obj, nullptr), 0);
  // Only while the linked tracker is active, unless every tracker counts (frame -1).
  b.Tracker(other, target).active = 0;
  EXPECT_EQ(b.Analyze(obj, nullptr, 3), kPos | kRot | kSize);
  EXPECT_EQ(b.Analyze(obj, nullptr), 0);
}

TEST(ConstrainedPointsTest, PathLocks) {
  CrankBuilder b;
  int obj = b.AddObject();
  TestObj& o = b.objects[obj];
  // Two locked path positions and full rotation locks on two frames of each axis.
  o.path_lock[0] = 7 | 8 | 16 | 32;
  o.path_lock[1] = 7 | 8 | 16 | 32;
  o.locked_position[1] = Vector{4, 0, 0};
  int flags = -1;
  EXPECT_EQ(b.Analyze(obj, &flags), 0);
  EXPECT_EQ(flags, 0);

  // One rotation axis locked on one frame only: one of the open rotations is taken.
  CrankBuilder one;
  int obj1 = one.AddObject();
  one.objects[obj1].path_lock[0] = 7 | 8;
  EXPECT_EQ(one.Analyze(obj1, &flags), kRot | kSize);
  EXPECT_EQ(flags, ConstrainedPoints::kSomeRotation);

  // The whole-path flag counts every included frame on the third axis.
  CrankBuilder whole;
  int obj2 = whole.AddObject();
  whole.objects[obj2].path_lock[0] = 7 | 8 | 16;
  whole.objects[obj2].whole_path_locked = 1;
  EXPECT_EQ(whole.Analyze(obj2, &flags), kSize);
}

TEST(ConstrainedPointsTest, FrameSelection) {
  CrankBuilder b;
  int obj = b.AddObject();
  for (double x : {0.0, 1.0, 2.0}) b.AddTracker(obj, 7, x, x * x, 0);
  // Not valid on frame 4: these trackers do not count there.
  for (int i = 0; i < 3; ++i) b.objects[obj].trackers[i].weight[4] = 0;
  EXPECT_EQ(b.Analyze(obj, nullptr, 4), kPos | kRot | kSize);
  EXPECT_EQ(b.Analyze(obj, nullptr, 3), 0);
  // A second frame the tracker is not valid on excludes it unless it is active.
  EXPECT_EQ(b.Analyze(obj, nullptr, 3, 4), 0);
  for (int i = 0; i < 3; ++i) b.Tracker(obj, i).active = 0;
  EXPECT_EQ(b.Analyze(obj, nullptr, 3, 4), kPos | kRot | kSize);
  EXPECT_EQ(b.Analyze(obj, nullptr, 3, 3), 0);

  // With -2 only active trackers count; path points still do.
  b.objects[obj].path_lock[2] = 7;
  int flags = -1;
  EXPECT_EQ(b.Analyze(obj, &flags, -2), kRot | kSize);
  EXPECT_EQ(flags, 0);
}

// A stereo pair is analysed from its leading camera (the first shot's stereo mode 0 or 2: the
// first camera, 1 or 3: the second), with the distance between the cameras as size
// information; the other camera is analysed alone.
TEST(ConstrainedPointsTest, StereoPairDistance) {
  CrankBuilder b;
  int left = b.AddObject();
  int right = b.AddObject();
  TestObj& l = b.objects[left];
  TestObj& r = b.objects[right];
  l.pair_role = 1;
  l.partner = right;
  r.pair_role = 2;
  r.partner = left;
  l.shot.stereo_flags.assign(kFrames, 0);
  l.shot.stereo_flags[5] = 1;
  r.frame_valid[6] = 0;

  struct Case {
    int mode, frame_a, frame_b, expected;
  };
  const Case cases[] = {
      {1, -1, -1, 1}, {1, 5, 5, 1}, {0, -1, -1, 0}, {2, -2, -2, 0},
      {3, -1, -1, 1}, {3, -2, -2, 1}, {3, 5, -1, 2},  // one frame counted for A and for B
      {3, 5, 4, 1},   {3, 4, 4, 0},   {3, 6, 6, 0},
  };
  for (int leader_mode : {0, 2, 1, 3}) {
    l.shot.stereo_mode = leader_mode;
    int leader = leader_mode == 0 || leader_mode == 2 ? left : right;
    int follower = leader == left ? right : left;
    EXPECT_EQ(b.StereoCoupling(leader), 1);
    EXPECT_EQ(b.StereoCoupling(follower), -1);
    for (const Case& c : cases) {
      l.shot.stereo_distance_mode = c.mode;
      ConstrainedPoints points(b, leader, c.frame_a, c.frame_b);
      EXPECT_EQ(points.StereoDistanceCount(), c.expected)
          << "mode " << c.mode << " frames " << c.frame_a << "," << c.frame_b;
      EXPECT_EQ(points.Analyze(), c.expected ? kPos | kRot : kPos | kRot | kSize);
      EXPECT_EQ(ConstrainedPoints(b, follower, c.frame_a, c.frame_b).StereoDistanceCount(),
                0);
    }
  }
  // The flag on frame 5 is lost once frame 5 is not valid for both cameras.
  l.shot.stereo_mode = 0;
  l.shot.stereo_distance_mode = 3;
  r.frame_valid[5] = 0;
  EXPECT_EQ(ConstrainedPoints(b, left, -2, -2).StereoDistanceCount(), 0);
}

// The points of both cameras of a pair are collected; links between them do not count as
// known from the other object.
TEST(ConstrainedPointsTest, StereoPairCollectsBothCameras) {
  CrankBuilder b;
  int left = b.AddObject();
  int right = b.AddObject();
  b.objects[left].pair_role = 1;
  b.objects[left].partner = right;
  b.objects[left].shot.stereo_mode = 1;  // the second camera leads
  b.objects[right].pair_role = 2;
  b.objects[right].partner = left;
  b.AddTracker(left, 7, 0, 0, 0);
  b.AddTracker(right, 7, 1, 0, 0);
  int linked = b.AddTracker(right, 7, 0, 1, 0);
  b.Link(right, linked, left, 0);
  ConstrainedPoints points(b, right, -1, -1);
  ASSERT_EQ(points.Points().Count(), 2);  // the linked tracker has no fixed coordinates
  EXPECT_EQ(points.Points()[0].tracker_object, left);  // collected from the first
  EXPECT_EQ(points.Points()[0].tracker_index, 0);
  int flags = -1;
  EXPECT_EQ(points.Analyze(&flags), kRot);
  EXPECT_EQ(flags, ConstrainedPoints::kSomeRotation);
}

TEST(ConstrainedPointsTest, UnknownObjectIsAConsistencyFailure) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  CrankBuilder b;
  b.AddObject();
  ConstrainedPoints points(b, 3, -1, -1);
  EXPECT_EQ(points.Analyze(), kPos | kRot | kSize);
  int asserts = 0;
  for (const auto& asked : ui.TakeLog()) {
    if (asked.kind != "assert") continue;
    ++asserts;
    EXPECT_NE(asked.text.find("crank.HasObject(object)"), std::string::npos);
  }
  EXPECT_EQ(asserts, 1);
}

}  // namespace
}  // namespace molt
