// The factorisation and substitution steps shared by the two Cholesky solvers
// (solver/cholesky.h). Internal to the solver.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/matrix.h"

namespace molt {

struct CholWorkspace;

// Columns per panel of the dense factorisation.
inline constexpr int kCholDensePanel = 4;

// Factors the n x n block at a (row stride `stride`) in place: right-looking, no pivoting, the
// lower triangle replaced by L (the upper triangle is not touched). scratch holds
// kCholDensePanel * n doubles. Returns n on success, else the column whose pivot was not
// positive (a NaN pivot passes and propagates).
int CholFactorDense(double* a, int64_t stride, int n, double* scratch);

// Solves L Y = T in place for the n x cols matrix T (row stride t_stride), a panel P
// transposed, so that Y is the transposed panel of the factor, P L^-T. l holds L (n x n, its
// lower triangle read, row stride l_stride), rinv the reciprocals of its diagonal. Row j of Y is
// row j of T less L_jc times each earlier row c of Y, in the order of c, times rinv_j; the rows
// go in groups of four, each group subtracted together from every later row.
void CholSolvePanelTransposed(double* t, int64_t t_stride, int n, int cols, const double* l,
                              int64_t l_stride, const double* rinv);

// How a blocked factorisation hands its steps to the pool.
enum class CholChunking {
  kSparse,  // ceil(items / (8 T)) items per chunk; single items run inline
  kDense,   // one item per chunk
};

// The blocked right-looking factorisation of the m x m matrix at a (row stride `stride`) in
// nblk blocks starting at block_start (nblk + 1 entries, the last m). pattern: nblk x nblk
// bytes, updated with the fill-in; null means every block is non-zero. work: the per-thread
// products and per-block transposed panels, grown here as needed. Returns -1 on success,
// kCholCancelled when the cancel flag was seen at the start of a block column, else the global
// row whose pivot was not positive.
struct BlockedCholProblem {
  double* a;
  int64_t stride;
  int64_t m;
  int32_t nblk;
  const int32_t* block_start;
  uint8_t* pattern;
  CholWorkspace* work;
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
