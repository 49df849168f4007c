// The singular value decomposition under every least-squares solve, rank test, null vector and
// pseudo-inverse (foundation/matrix.h), also called directly on raw arrays by solvers.
//
// Both routines are one algorithm: Golub-Reinsch, as Householder bidiagonalisation with
// per-column and per-row scaling followed by implicit-shift QR sweeps, run from the last
// singular value to the first. Singular values come out non-negative but NOT sorted; callers
// that need the largest or smallest search for it. They also give bit-identical results for
// the same matrix in either layout.
#pragma once

#include <cstdint>

namespace molt {

// The result of SingularValueDecomposeByColumns when it saw its cancel flag set.
inline constexpr int kSvdCancelled = 999999;

// At most this many QR sweeps are spent on one singular value before giving up.
inline constexpr int kSvdMaxSweeps = 100;

// Lowers (or restores) the sweep limit so that tests can reach the non-convergence paths of
// the routines and of their callers. Not for production code.
void SetSvdSweepLimitForTest(int limit);

// a: m x n, row-major (element (i, j) at i * n + j); replaced by U (m x n, orthonormal
// columns when m >= n). v: receives V (n x n, row-major). w: receives the n singular values.
// work: optional scratch of n doubles (allocated inside when null). Afterwards the original a
// equals U * diag(w) * V^T. Returns -1 when every value converged, else the index of the value
// that did not (the arrays then hold the partial state).
int SingularValueDecompose(double* a, double* v, int m, int n, double* w, double* work = nullptr);

// The same for column-major arrays: a with leading dimension m (element (i, j) at j * m + i),
// v with leading dimension n. cancel optionally points at a flag that another thread may set
// (non-zero = stop); it is looked at only when m * n >= kSvdCancelMinElements, between steps,
// and when seen set the routine returns kSvdCancelled at once with the arrays partly
// processed.
int SingularValueDecomposeByColumns(double* a, double* v, int m, int n, double* w,
                                    const int* cancel = nullptr);
inline constexpr int64_t kSvdCancelMinElements = 160000;

// Only the singular values of the column-major a (leading dimension m), into w: the same
// decomposition without building U and V, so w and the result are bit for bit those of the two
// routines above for the same matrix, partial state on non-convergence included. a is
// overwritten with scratch.
int SingularValuesByColumns(double* a, int m, int n, double* w);

// sqrt(a^2 + b^2) without overflow, carrying a sign: a * sqrt(1 + (b/a)^2) when |a| > |b|,
// else b * sqrt(1 + (a/b)^2) when b != 0, else a.
double Pythag(double a, double b);

}  // namespace molt
