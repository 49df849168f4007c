// The Cholesky solvers of the bundle adjustment's reduced normal equations A x = b (A
// symmetric positive definite, m x m, only its lower triangle read).
//
// FastCholSolve factors A in place, block by block, following the bundle's own block layout and
// a block-sparsity pattern that it keeps up to date with the fill-in. CholSolve leaves A alone:
// it orders a copy by decreasing diagonal and factors that in blocks of 48.
//
// Both run the same right-looking blocked factorisation: per block column k, a column step
// turns every panel below the diagonal block into L_ik and updates its own diagonal block, then
// a reduction step subtracts L_dk L_ek^T from every block below and factors the next diagonal
// block. Each block is written by one task per step, with sums in the fixed orders of the
// kernels, so the result is the same bit for bit whatever the number of pool threads (none
// included): threads only decide who does which block.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/matrix.h"

namespace molt {

// FastCholSolve's result when the cancel flag was seen set.
inline constexpr int kCholCancelled = 999999;

// CholSolve's block size.
inline constexpr int kCholPlainBlock = 48;

// One diagonal element while CholSolve orders the rows.
struct DiagEntry {
  double value;
  int32_t index;
};

// One work item of a reduction step: row -1 factors diagonal block `col`; otherwise the block
// (row, col), row > col, receives the update of the current block column.
struct BlockPair {
  int32_t row;
  int32_t col;
};

// Buffers kept by the bundle's solver object across iterations, so that repeated solves of one
// size allocate nothing. They only grow.
struct CholWorkspace {
  int64_t capacity = 0;              // m at the last growth of the factor, order and temp
  std::vector<double> factor;        // capacity x capacity
  std::vector<int32_t> permutation;  // CholSolve's order: row i of the copy is row permutation[i]
  std::vector<int32_t> inverse;      // and row e goes to inverse[e]
  std::vector<double> temp;
  std::vector<Matrix> scratch;      // per pool thread: a panel times an inverse factor
  std::vector<Matrix> transposed;   // per block: its panel of the running block column, transposed
  std::vector<DiagEntry> diagonal;  // the ordering table of CholSolve
};

// Solves A x = b by the blocked, block-sparse factorisation of A in place. Block k covers rows
// and columns block_start[k] .. block_start[k+1] - 1 (ascending, block_start[0] = 0,
// block_start[nblk] = m). pattern is nblk x nblk bytes, row-major: entry [i][k], i > k, non-zero
// when block (i, k) may hold non-zeros; on return every block that received an update
// (fill-in included) is 1. cancel points at the caller's stop flag (null: never stops); it is
// read at the start of every block column and once more at the end.
// Returns -1 on success (x the solution, A's lower triangle L); kCholCancelled when stopped;
// otherwise the global row whose pivot was not positive (x untouched, A partly overwritten).
// A NaN pivot is not a breakdown: it reaches x. The workspace may be null (its buffers are then
// made for the call).
int FastCholSolve(Matrix& A, Matrix& x, const Matrix& b, int32_t nblk, const int32_t* block_start,
                  uint8_t* pattern, CholWorkspace* workspace, const int32_t* cancel);

// Solves A x = b on a copy of A ordered by decreasing diagonal, leaving A unchanged. Returns
// m - c, with c the number of columns factored: 0 on success (x the solution); on a pivot that
// was not positive c is its position in the diagonal order (x untouched); m + 1 when the cancel
// flag was seen at the start of a block column. An empty A returns 0. The workspace may be null
// (buffers are then made for the call).
int CholSolve(const Matrix& A, Matrix& x, const Matrix& b, CholWorkspace* workspace,
              const int32_t* cancel);

}  // namespace molt
