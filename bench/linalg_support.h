// Shared pieces of the dense linear-algebra benchmarks: random operands, copies into the peers'
// layouts, the LAPACK routines the peers call, and the set-up that makes the peers run as they
// would in a program.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <Eigen/Dense>
#include <algorithm>
#include <random>
#include <vector>

#include "foundation/matrix.h"

extern "C" void openblas_set_num_threads(int threads);

extern "C" {
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
void dgesdd_(const char* jobz, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work,
             const int* lwork, int* iwork, int* info);
void dgelss_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* info);
}

namespace molt {
namespace bench {

inline Matrix RandomMatrix(int64_t m, int64_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix a(m, n);
  for (int64_t i = 0; i < a.count; ++i) a.data[i] = dist(rng);
  return a;
}

inline Eigen::MatrixXd ToEigen(const Matrix& a) {
  Eigen::MatrixXd e(a.m, a.n);
  for (int64_t i = 0; i < a.m; ++i) {
    for (int64_t j = 0; j < a.n; ++j) e(i, j) = a(i, j);
  }
  return e;
}

template <int R, int C>
Eigen::Matrix<double, R, C> RandomFixed(uint64_t seed) {
  return ToEigen(RandomMatrix(R, C, seed));
}

// Column-major copy for LAPACK.
inline std::vector<double> ColumnMajor(const Matrix& a) {
  std::vector<double> c(a.count);
  for (int64_t i = 0; i < a.m; ++i) {
    for (int64_t j = 0; j < a.n; ++j) c[j * a.m + i] = a(i, j);
  }
  return c;
}

// Lets the operands of a fixed-size product escape, so that ClobberMemory makes every
// iteration read them again as the kernels do. Without it the compiler may keep small operands
// in registers across iterations (their addresses are never taken) and time only part of the
// work.
template <class... M>
void Escape(M&... m) {
  (benchmark::DoNotOptimize(m.data()), ...);
}

// The peers as a program runs them: OpenBLAS on one thread (these rows are single-threaded on
// our side too), and freed blocks kept in the heap. Eigen's products of dynamic size allocate
// their packing buffers on every call; at a few hundred KB the C library would map and unmap
// them each time (over a hundred page faults per call), which a program that calls the same
// product again and again does not pay once its heap has grown. Raising the thresholds keeps
// those buffers in the heap between calls; our kernels allocate nothing either way.
inline bool SetUpPeers() {
  openblas_set_num_threads(1);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return true;
}
inline const bool kPeersSetUp = SetUpPeers();

// The LAPACK least-squares peer: solves the m x n system a x = b (column order, one right-hand
// side) in every iteration, from fresh copies, with its work space asked for once.
inline void RunDgelss(benchmark::State& state, int m, int n, const std::vector<double>& a,
                      const std::vector<double>& b) {
  std::vector<double> work_a(a.size()), work_b(b.size()), s(n);
  const int nrhs = 1;
  const double rcond = 1e-12;
  int rank = 0, info = 0, lwork = -1;
  double query = 0;
  dgelss_(&m, &n, &nrhs, work_a.data(), &m, work_b.data(), &m, s.data(), &rcond, &rank, &query,
          &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), work_a.begin());
    std::copy(b.begin(), b.end(), work_b.begin());
    dgelss_(&m, &n, &nrhs, work_a.data(), &m, work_b.data(), &m, s.data(), &rcond, &rank,
            work.data(), &lwork, &info);
    benchmark::DoNotOptimize(work_b.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace bench
}  // namespace molt
