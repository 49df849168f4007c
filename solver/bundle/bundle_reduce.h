// The elimination of the frame blocks (the Schur complement) and the back substitution.
//
// With U_j a frame block's own matrix, W_j its coupling to its point window, G_j its coupling to
// the global columns and r_j its right-hand side, matD over the window and the global columns
// loses [W_j G_j]^T Uinv_j [W_j G_j] and the right-hand side loses [W_j G_j]^T Uinv_j r_j; after
// the reduced system is solved for y, x_j = Uinv_j (r_j - W_j y_window - G_j y_global).
//
// The point part of matD is cut into square blocks, and each pair of blocks (lower triangle) is
// one task that subtracts every frame block's share in frame-block order, so that part does not
// depend on the number of threads. The global rows and the right-hand side are summed in
// per-worker accumulators and added in worker order. Afterwards only the lower triangle of the
// point part is meaningful (the Cholesky solvers read nothing else).
#pragma once

#include <cstdint>

namespace molt {

struct BundleState;

// Pseudo-inverts every U_j (singular values up to 1e-10 of the largest dropped), then reduces
// matD and its right-hand side. With the blocked method's pattern present, a pair of point
// blocks that no frame window reaches gets pattern byte 0 unless it holds 2 (constraint rows).
void ReduceBundle(BundleState& st);

// x_j of every block from the reduced solution st.y; r_j is consumed.
void BackSubstitute(BundleState& st);

}  // namespace molt
