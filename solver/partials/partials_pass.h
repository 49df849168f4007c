// The assembly of the normal equations from every observation, once per bundle iteration:
// the frame blocks are cut into chunks for the pool's workers; each block belongs to one task,
// which clears and fills its matrices, while everything shared (the point, global and
// right-hand-side parts of matD) goes into the worker's own accumulators and is merged in worker
// order afterwards. Without pool workers every observation writes straight into matD.
#pragma once

namespace molt {

struct BundleState;

// Fills the frame blocks, matD and its right-hand side from the observations (they must have
// been cleared; the blocks are cleared here). matD ends symmetric.
void ComputePartials(BundleState& st);

}  // namespace molt
