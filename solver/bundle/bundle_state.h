// BundleState: everything a bundle adjustment keeps besides the solver object's records: the
// matrices of the normal equations over the unknown layout (solver/bundle_layout.h), the
// per-worker accumulators of the parallel passes, the block pattern and workspace of the
// Cholesky solve, and the distortion partials of each lens during a pass.
//
// The normal equations are split the way the elimination needs them. Frame block j holds U (its
// own square matrix), W (its coupling to its point window [colBfirst, colBtail)), G (its
// coupling to the global columns) and r (its right-hand side); Uinv, T and x are the
// elimination's and the back substitution's. matD (tBcol x tBcol, row-major) holds the point
// and global columns, rhs its right-hand side and y the solution of the reduced system.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/matrix.h"
#include "solver/cholesky.h"
#include "solver/partials/partia_lens.h"

namespace molt {

class Crank;

struct FrameBlockMatrices {
  Matrix U, Uinv, W, T, G, r, x;
};

// One pool worker's accumulators of the observation partials (only the worker writes them).
struct PartialsWorkspace {
  Matrix globalGlobal;  // tLcol x tLcol
  Matrix rhs;           // tBcol x 1
  Matrix point;         // 3 x colL: each point's 3x3 block in its own three columns
  Matrix pointGlobal;   // colL x tLcol
  Matrix lensCols;      // 2 x the current lens's global column count
  int32_t used = 0;
};

// One pool worker's scratch of the elimination.
struct ReduceScratch {
  Matrix slot[8];
  Matrix accumulator;  // the global rows of matD, tLcol x tBcol
  Matrix rhs;          // tBcol x 1
};

struct BundleState {
  explicit BundleState(Crank& crank) : crank(crank) {}

  // Sizes every matrix for the crank's current layout and the pool's worker count.
  void Allocate();
  // Makes (and drops) every lens's distortion partials for one pass.
  void MakePartiaLenses();
  void DropPartiaLenses();
  // Worker slots of the per-worker tables: at least one (the inline runs use index 0).
  int32_t Slots() const { return static_cast<int32_t>(workspaces.size()); }

  Crank& crank;
  std::vector<FrameBlockMatrices> blocks;
  Matrix matD, rhs, y;
  std::vector<PartialsWorkspace> workspaces;
  std::vector<ReduceScratch> reduce;
  std::vector<uint8_t> pattern;  // choNBlk x choNBlk, the blocked Cholesky's block pattern
  CholWorkspace chol;
  std::vector<std::unique_ptr<PartiaLens>> partia;  // per lens, during a pass
  std::vector<LensColumns> lensColumns;             // per lens
  std::vector<std::vector<double>> weightSums;      // per object and tracker, by the error measure
  bool troublePassed = false;  // the last iteration ended on trouble the solve's mode lets pass
};

}  // namespace molt
