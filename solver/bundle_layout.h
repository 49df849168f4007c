// The unknown layout of a bundle adjustment: which cameras, moving objects and trackers take
// part, the number of every unknown, and the shape of the normal equations.
//
// All per-frame unknowns (poses, per-frame field of view, per-frame lens values) are grouped
// into frame blocks that are eliminated before the solve; the 3-D tracker points and the
// per-shot (global) unknowns form the reduced matrix. Tracker columns are ordered by the middle
// of each tracker's frame range, so that the trackers one frame block observes lie in one short
// run of columns (the block's point window) and the elimination touches only a band of the
// reduced matrix.
//
// This is the layout computation on its own, over small records of what it reads of the
// solver's lenses, objects and trackers; the records also receive what it writes. The solver
// object copies its state in, runs BuildBundleLayout, and allocates the block matrices from the
// shapes (BlockMatrixShapes) in its own pool.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/tab.h"
#include "solver/reduction_choice.h"

namespace molt {

// A (block, offset) pair of a per-frame unknown; -1, -1 when absent.
struct BlockSlot {
  int32_t block = -1;
  int32_t offset = -1;
};

struct LayoutTracker {
  // Read.
  bool solving = false;       // the tracker's point is solved
  std::vector<float> weight;  // per frame; non-zero where it observes
  int32_t link_object = -1;   // the object and index of the tracker it is linked to, or -1
  int32_t link_tracker = -1;
  // Written.
  int32_t column = -1;          // first of its three point columns, -1 none
  int32_t first_weighted = -1;  // first and last frame of non-zero weight (-1 none)
  int32_t last_weighted = -1;

  bool WeightedAt(int32_t frame) const {
    return frame >= 0 && frame < static_cast<int32_t>(weight.size()) && weight[frame] != 0;
  }
};

// A position shared by the frames first .. last of an object, solved as one 3-D unknown.
struct LayoutSharedPosition {
  int32_t first = 0;
  int32_t last = -1;
  int32_t count = 0;    // read: the prepared count of valid frames (0: not solved)
  int32_t column = -1;  // written
};

struct LayoutObject {
  // Read.
  int32_t lens = 0;            // index of its lens
  int32_t is_object = 0;       // 0 camera, 1 moving object posed relative to its camera, 2 in world
  bool rotation_only = false;  // position not solved: 3 unknowns per frame instead of 6
  bool ignore = false;
  int32_t stereo = 0;    // 1: the left object of a stereo pair
  int32_t partner = -1;  // its partner object
  int32_t solved_frames = 0;
  std::vector<uint8_t> valid;  // per frame (camValid)
  std::vector<LayoutTracker> trackers;
  std::vector<LayoutSharedPosition> shared;
  // Written.
  int32_t active_frames = 0;
  int32_t active_trackers = 0;
  bool active = false;
  bool stereo_link = false;
  std::vector<int32_t> block;          // oBlk per frame
  std::vector<int32_t> offset;         // oCol per frame
  std::vector<int32_t> shared_column;  // per frame, -1 none
  double error_weight = 0;

  int32_t FrameCount() const { return static_cast<int32_t>(valid.size()); }
  bool ValidAt(int32_t frame) const {
    return frame >= 0 && frame < FrameCount() && valid[frame] != 0;
  }
  int32_t UnknownsPerFrame() const { return rotation_only ? 3 : 6; }
};

// A parameter source of the lens: its mode (1 or 2 solve per shot) and a calculate flag per
// value.
struct LayoutSource {
  int32_t mode = 0;
  std::vector<uint8_t> calculate;
  std::vector<int32_t> offset;  // written: per value, -1 when not solved
};

// The classic lens parameters with global columns, in column order: p3 and p4 share a flag and
// take two columns.
enum ClassicParam { kP0, kP1, kP2, kP3P4, kP5, kP7, kP6, kClassicCount };

struct LayoutLens {
  // Read.
  std::vector<uint8_t> valid;       // lensValid per frame
  std::vector<int32_t> objects;     // its objects, the camera first
  int32_t fov_mode = 0;             // 0 known, 1 fixed, 2 zooming, 3 fixed with estimate
  int32_t frame_lens_unknowns = 0;  // k: per-frame lens unknowns at each frame
  int32_t partner = -1;             // the other lens of a stereo pair
  int32_t stereo_role = 0;          // 1: the leading lens
  double identical_fov_weight = 0;
  int32_t image_width = 1;
  int32_t kind = 1;  // lens kind, 1 classic
  uint8_t classic_calculate[kClassicCount] = {};
  LayoutSource auxiliary[2];
  std::vector<LayoutSource> sources;  // the sources of the other kinds
  bool rolling_shutter_calculate = false;
  int32_t stereo_value_state[6] = {};  // 2: solved
  std::vector<int32_t> ranged_stereo_counts[2];
  // Written.
  bool active = false;
  bool zooms = false;
  bool fov_tie = false;
  int32_t objects_with_frames = 0;
  int32_t active_trackers = 0;
  int32_t stereo_links = 0;
  int32_t first_global = -1;
  int32_t global_count = 0;
  int32_t fov_offset = -1;
  int32_t rolling_shutter_offset = -1;
  int32_t classic_offset[kClassicCount] = {-1, -1, -1, -1, -1, -1, -1};
  std::vector<BlockSlot> frame_fov;          // per frame
  std::vector<BlockSlot> frame_lens;         // per frame
  std::vector<int32_t> stereo_value_column;  // per solved stereo value
  std::vector<int32_t> ranged_stereo_column[2];

  int32_t FrameCount() const { return static_cast<int32_t>(valid.size()); }
  bool ValidAt(int32_t frame) const {
    return frame >= 0 && frame < FrameCount() && valid[frame] != 0;
  }
};

// The records of one bundle adjustment: what the layout reads and writes.
struct BundleProblem {
  std::vector<LayoutLens> lenses;
  std::vector<LayoutObject> objects;
  SolverCutset cutset;
};

// The layout itself.
struct BundleLayout {
  int32_t nblk = 0;
  Tab<int32_t> blkBnvar;               // unknowns of each block
  Tab<int32_t> colBfirst;              // each block's point window [first, tail), -1, -1 while
  Tab<int32_t> colBtail;               // the block observes no point
  std::vector<Tab<uint64_t>> members;  // per block: frame << 32 | object index
  int32_t colL = 0;                    // point columns
  int32_t tLcol = 0;                   // global columns after them
  int32_t tBcol = 0;                   // all columns of the reduced matrix
  int32_t widest = 1;                  // the widest image of the lenses that take part
  int32_t reduction_block = 0;         // 0: the plain method
  int32_t choNBlk = 0;                 // blocks of the blocked Cholesky
  std::vector<int32_t> choStarts;      // choNBlk + 1 starts, the last tBcol

  // The (object, frame) pairs of the members of a block.
  static int32_t MemberObject(uint64_t member) {
    return static_cast<int32_t>(member & 0xFFFFFFFFu);
  }
  static int32_t MemberFrame(uint64_t member) { return static_cast<int32_t>(member >> 32); }

  // Appends a block of nvar_hint unknowns and returns its index.
  int32_t AddBlock(int32_t nvar_hint);
  // Sets the unknowns of the last block; 0 removes it again.
  void SetLastBlockSize(int32_t nvar);
  // Adds (object, frame) to the block and widens its point window by every tracker of the
  // object that has a point column and a non-zero weight at the frame.
  void AddBlockMember(int32_t block, int32_t object_index, const LayoutObject& object,
                      int32_t frame);
};

// Builds the layout of `problem` (see the file comment), writing the records' outputs.
void BuildBundleLayout(BundleProblem& problem, BundleLayout& layout);

// The shapes of the seven matrices of a block, in order U, Uinv, W, T, G, r, x.
struct BlockShape {
  int64_t rows;
  int64_t cols;
};
void BlockMatrixShapes(const BundleLayout& layout, int32_t block, BlockShape shapes[7]);

}  // namespace molt
