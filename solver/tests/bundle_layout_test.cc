#include "solver/bundle_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {
namespace {

LayoutTracker Tracker(bool solving, std::vector<float> weight) {
  LayoutTracker t;
  t.solving = solving;
  t.weight = std::move(weight);
  return t;
}

LayoutObject Object(int32_t lens, int32_t is_object, std::vector<uint8_t> valid) {
  LayoutObject o;
  o.lens = lens;
  o.is_object = is_object;
  o.valid = std::move(valid);
  for (uint8_t v : o.valid) o.solved_frames += v;
  return o;
}

std::vector<int32_t> Values(const Tab<int32_t>& t) {
  return std::vector<int32_t>(t.begin(), t.end());
}

// A camera on a lens of fixed, unknown field of view, with a moving object posed relative to
// it. Frame 2 has no valid camera frame, so its block disappears again.
BundleProblem FixedLensProblem() {
  BundleProblem p;
  p.cutset = ParseSolverCutset(48, "* *");  // no entries: the block size alone decides
  LayoutLens lens;
  lens.valid = {1, 1, 1, 1};
  lens.objects = {0, 1};
  lens.fov_mode = 1;
  lens.image_width = 1920;
  lens.classic_calculate[kP0] = 1;
  lens.classic_calculate[kP3P4] = 1;
  p.lenses.push_back(lens);
  LayoutObject camera = Object(0, 0, {1, 1, 0, 1});
  camera.trackers = {Tracker(true, {0, 0, 1, 1}), Tracker(true, {1, 1, 0, 0}),
                     Tracker(false, {1, 1, 1, 1}), Tracker(true, {1, 1, 1, 1})};
  LayoutObject moving = Object(0, 1, {0, 1, 0, 1});
  moving.trackers = {Tracker(true, {0, 1, 0, 1})};
  moving.shared.push_back({1, 3, 2, -1});
  p.objects = {camera, moving};
  return p;
}

TEST(BundleLayoutTest, FixedLensWithARelativeObject) {
  BundleProblem p = FixedLensProblem();
  BundleLayout l;
  BuildBundleLayout(p, l);
  const LayoutObject& cam = p.objects[0];
  const LayoutObject& obj = p.objects[1];
  // The camera's one object is not re-sorted: columns in tracker order; the relative object's
  // tracker follows.
  EXPECT_EQ(cam.trackers[0].column, 0);
  EXPECT_EQ(cam.trackers[1].column, 3);
  EXPECT_EQ(cam.trackers[2].column, -1);
  EXPECT_EQ(cam.trackers[3].column, 6);
  EXPECT_EQ(obj.trackers[0].column, 9);

  // Camera blocks at frames 0, 1, 3 (frame 2's removed), then the object's own blocks.
  EXPECT_EQ(l.nblk, 5);
  EXPECT_EQ(Values(l.blkBnvar), (std::vector<int32_t>{6, 6, 6, 6, 6}));
  EXPECT_EQ(Values(l.colBfirst), (std::vector<int32_t>{3, 3, 0, 9, 9}));
  EXPECT_EQ(Values(l.colBtail), (std::vector<int32_t>{9, 9, 9, 12, 12}));
  EXPECT_EQ(cam.block, (std::vector<int32_t>{0, 1, -1, 2}));
  EXPECT_EQ(cam.offset, (std::vector<int32_t>{0, 0, -1, 0}));
  EXPECT_EQ(obj.block, (std::vector<int32_t>{-1, 3, -1, 4}));
  ASSERT_EQ(l.members[4].Count(), 1);
  EXPECT_EQ(BundleLayout::MemberObject(l.members[4][0]), 1);
  EXPECT_EQ(BundleLayout::MemberFrame(l.members[4][0]), 3);

  // Globals: the field of view, p0, then p3 and p4 together; the shared position after them.
  EXPECT_EQ(l.colL, 12);
  EXPECT_EQ(p.lenses[0].first_global, 12);
  EXPECT_EQ(p.lenses[0].global_count, 4);
  EXPECT_EQ(p.lenses[0].fov_offset, 0);
  EXPECT_EQ(p.lenses[0].classic_offset[kP0], 1);
  EXPECT_EQ(p.lenses[0].classic_offset[kP3P4], 2);
  EXPECT_EQ(p.lenses[0].classic_offset[kP5], -1);
  EXPECT_EQ(obj.shared[0].column, 16);
  EXPECT_EQ(obj.shared_column, (std::vector<int32_t>{-1, 16, 16, 16}));
  EXPECT_EQ(l.tBcol, 19);
  EXPECT_EQ(l.tLcol, 7);
  EXPECT_DOUBLE_EQ(cam.error_weight, 1.0 / 4);

  // Blocked Cholesky over 12 point columns and 7 global ones.
  EXPECT_EQ(l.reduction_block, 48);
  EXPECT_EQ(l.choNBlk, 2);
  EXPECT_EQ(l.choStarts, (std::vector<int32_t>{0, 12, 19}));
  BlockShape shapes[7];
  BlockMatrixShapes(l, 2, shapes);
  EXPECT_EQ(shapes[2].cols, 9);  // W: the block's window
  EXPECT_EQ(shapes[4].cols, 7);  // G: the global columns
}

TEST(BundleLayoutTest, ZoomingLensSharesTheFrameBlocks) {
  BundleProblem p = FixedLensProblem();
  p.lenses[0].fov_mode = 2;
  p.lenses[0].frame_lens_unknowns = 2;
  p.objects[1].rotation_only = true;
  BundleLayout l;
  BuildBundleLayout(p, l);
  // Two objects: the trackers are sorted by the middle of their frames: (1, 1), (0, 0, 0, 3
  // ...): camera t1 (0 + 1), t3 (0 + 3) and the object's (1 + 3), camera t0 (2 + 3).
  EXPECT_EQ(p.objects[0].trackers[1].column, 0);
  EXPECT_EQ(p.objects[0].trackers[3].column, 3);
  EXPECT_EQ(p.objects[1].trackers[0].column, 6);
  EXPECT_EQ(p.objects[0].trackers[0].column, 9);
  // Frames 0, 1, 3: camera 6, the rotation-only object 3 where valid, FOV 1, lens 2.
  EXPECT_EQ(Values(l.blkBnvar), (std::vector<int32_t>{9, 12, 12}));
  EXPECT_EQ(p.objects[1].block, (std::vector<int32_t>{-1, 1, -1, 2}));
  EXPECT_EQ(p.objects[1].offset, (std::vector<int32_t>{-1, 6, -1, 6}));
  EXPECT_EQ(p.lenses[0].frame_fov[1].block, 1);
  EXPECT_EQ(p.lenses[0].frame_fov[1].offset, 9);
  EXPECT_EQ(p.lenses[0].frame_lens[1].offset, 10);
  EXPECT_EQ(p.lenses[0].frame_fov[2].block, -1);
  EXPECT_EQ(p.lenses[0].fov_offset, -1);  // zooming: no field of view for the whole shot
}

// A stereo pair of two fixed lenses: one block per frame with both cameras, no per-frame lens
// unknowns, and a linked tracker of the right camera on its partner's columns.
TEST(BundleLayoutTest, StereoPairSharesBlocksAndLinkedColumns) {
  BundleProblem p;
  p.cutset = ParseSolverCutset(0, "");
  for (int i = 0; i < 2; ++i) {
    LayoutLens lens;
    lens.valid = {1, 1, 1};
    lens.objects = {i};
    lens.fov_mode = 1;
    lens.frame_lens_unknowns = 1;
    lens.partner = 1 - i;
    lens.stereo_role = i == 0 ? 1 : 2;
    lens.identical_fov_weight = 60;
    p.lenses.push_back(lens);
  }
  p.lenses[0].stereo_value_state[0] = 2;
  p.lenses[0].stereo_value_state[3] = 2;
  p.lenses[0].ranged_stereo_counts[0] = {0, 3};
  LayoutObject left = Object(0, 0, {1, 1, 1});
  left.stereo = 1;
  left.partner = 1;
  left.trackers = {Tracker(true, {1, 1, 1})};
  LayoutObject right = Object(1, 0, {1, 1, 0});
  right.trackers = {Tracker(true, {1, 1, 0}), Tracker(true, {0, 1, 1})};
  right.trackers[0].link_object = 0;
  right.trackers[0].link_tracker = 0;
  p.objects = {left, right};
  BundleLayout l;
  BuildBundleLayout(p, l);
  EXPECT_TRUE(p.objects[0].stereo_link);
  EXPECT_EQ(p.lenses[0].stereo_links, 1);
  EXPECT_TRUE(p.lenses[0].fov_tie);
  EXPECT_EQ(p.objects[0].trackers[0].column, 0);
  EXPECT_EQ(p.objects[1].trackers[0].column, 0);  // shares its partner's point
  EXPECT_EQ(p.objects[1].trackers[1].column, 3);
  EXPECT_EQ(Values(l.blkBnvar), (std::vector<int32_t>{12, 12, 6}));
  EXPECT_EQ(p.objects[1].block, (std::vector<int32_t>{0, 1, -1}));
  EXPECT_EQ(p.objects[1].offset, (std::vector<int32_t>{6, 6, -1}));
  EXPECT_EQ(p.lenses[0].frame_lens[0].block, -1);
  // Globals: one field of view per lens (columns 6, 7), then the two solved stereo values and
  // the ranged one with a count.
  EXPECT_EQ(p.lenses[0].first_global, 6);
  EXPECT_EQ(p.lenses[1].first_global, 7);
  EXPECT_EQ(p.lenses[0].stereo_value_column, (std::vector<int32_t>{8, 9}));
  EXPECT_EQ(p.lenses[0].ranged_stereo_column[0], (std::vector<int32_t>{-1, 10}));
  EXPECT_EQ(l.tBcol, 11);
  EXPECT_EQ(l.reduction_block, 0);
  EXPECT_EQ(l.choNBlk, 0);
}

TEST(BundleLayoutTest, InactiveObjectsTakeNoColumns) {
  BundleProblem p = FixedLensProblem();
  p.objects[0].ignore = true;  // no active trackers
  BundleLayout l;
  BuildBundleLayout(p, l);
  for (const LayoutTracker& t : p.objects[0].trackers) EXPECT_EQ(t.column, -1);
  EXPECT_FALSE(p.objects[0].active);
  EXPECT_EQ(p.objects[0].block, (std::vector<int32_t>{-1, -1, -1, -1}));
  // The camera frames give no block; the relative object keeps its own two.
  EXPECT_EQ(l.nblk, 2);
  EXPECT_EQ(p.objects[1].trackers[0].column, 0);

  // Nothing valid at all: no blocks, no columns.
  BundleProblem none = FixedLensProblem();
  none.lenses[0].valid = {0, 0, 0, 0};
  BuildBundleLayout(none, l);
  EXPECT_EQ(l.tBcol, 3);  // only the shared position
  EXPECT_EQ(none.lenses[0].global_count, 0);
}

TEST(BundleLayoutTest, InconsistentRecordsAreRefused) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  BundleProblem p = FixedLensProblem();
  p.lenses[0].objects.push_back(7);
  BundleLayout l;
  BuildBundleLayout(p, l);
  EXPECT_EQ(l.nblk, 0);
  EXPECT_EQ(l.tBcol, 0);
  auto log = ui.TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().text.find("RecordsConsistent()"), std::string::npos);
}

}  // namespace
}  // namespace molt
