// One observation's contribution to the normal equations: its weighted partials, grouped by
// where the unknowns live (the frame block, the point, the global columns), multiplied out as
// J^T J and J^T r and added into the frame block's matrices and into matD (straight, or through
// a worker's private accumulators).
#pragma once

#include <cstdint>

namespace molt {

struct BundleState;
struct PartialsWorkspace;

// A 2 x n piece of an observation's Jacobian, row-major (x row then y row), whose unknowns start
// at `at`: an offset inside the frame block, or a column of matD.
struct ObsPart {
  const double* J = nullptr;
  int32_t n = 0;
  int32_t at = 0;
};

struct Observation {
  int32_t block = -1;
  ObsPart blockParts[4];
  int32_t blockPartCount = 0;
  double point[6] = {};  // 2 x 3
  int32_t pointColumn = -1;
  ObsPart globalParts[3];
  int32_t globalPartCount = 0;
  double r[2] = {0, 0};  // weighted residual
};

// Adds the observation's products. ws null: the point and global sums go straight into matD
// and its right-hand side (the serial pass); otherwise into the worker's accumulators. Only the
// point-by-global part above the diagonal is written; the pass mirrors it at the end.
void AccumulateObservation(BundleState& st, const Observation& obs, PartialsWorkspace* ws);

}  // namespace molt
