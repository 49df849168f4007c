// All eigenvalues and eigenvectors of a real symmetric matrix, by the cyclic Jacobi method. The
// solver and the mesh alignment use it on 4 x 4 matrices to find the quaternion of a best-fit
// rotation: the eigenvector of the largest eigenvalue.
#pragma once

#include "foundation/matrix.h"

namespace molt {

// matA: n x n (a consistency failure "matA.m == matA.n" otherwise; the row count is then used
// as n). Only its diagonal and the entries above it are read, as a symmetric matrix; the
// entries above the diagonal are overwritten by the iteration (zero or nearly so at the end),
// the diagonal and the entries below it are left alone.
// values: resized to n x 1, the eigenvalues, in no particular order (callers that want the
// largest search for it). vectors: resized to n x n, orthonormal eigenvectors as columns,
// column j belonging to value j.
// Returns 1 when the off-diagonal part vanished exactly, 0 when 50 sweeps did not get there
// (values and vectors then hold the last iterate).
int EigenDecompose(Matrix& matA, Matrix& values, Matrix& vectors);

}  // namespace molt
