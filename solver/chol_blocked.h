// The factorisation and substitution steps shared by the two Cholesky solvers
// (solver/cholesky.h). Internal to the solver.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/matrix.h"

namespace molt {

// Factors the n x n block at a (row stride `stride`) in place: right-looking, no pivoting, the
// lower triangle replaced by L. scratch holds n doubles. Returns n on success, else the column
// whose pivot was not positive (a NaN pivot passes and propagates).
int CholFactorDense(double* a, int64_t stride, int n, double* scratch);

// How a blocked factorisation hands its steps to the pool.
enum class CholChunking {
  kSparse,  // ceil(items / (8 T)) items per chunk; single items run inline
  kDense,   // one item per chunk
};

// The blocked right-looking factorisation of the m x m matrix at a (row stride `stride`) in
// nblk blocks starting at block_start (nblk + 1 entries, the last m). pattern: nblk x nblk
// bytes, updated with the fill-in; null means every block is non-zero. scratch: the per-thread
// product matrices, grown here to the pool's thread count. Returns -1 on success,
// kCholCancelled when the cancel flag was seen at the start of a block column, else the global
// row whose pivot was not positive.
struct BlockedCholProblem {
  double* a;
  int64_t stride;
  int64_t m;
  int32_t nblk;
  const int32_t* block_start;
  uint8_t* pattern;
  std::vector<Matrix>* scratch;
  const int32_t* cancel;
  CholChunking chunking;
};
int64_t BlockedCholFactor(const BlockedCholProblem& p);

// Solves L L^T x = b in place in x (b read first, so x may be b's storage) for the m x m lower
// factor at l: forward with DotF64 and a reciprocal, back with a true division and AxpyF64.
void CholSubstituteInPlace(const double* l, int64_t stride, int64_t m, double* x);

// Reads a stop flag that another thread may set.
inline bool CholCancelRequested(const int32_t* cancel) {
  return cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
}

}  // namespace molt
