// The decomposition-based operations of Matrix beyond the plain SVD and least squares
// (linalg_bench.cc): the square solve through the column-order decomposition that can be
// cancelled (large systems), that decomposition alone at 400 x 400 and above, pseudo-inverses
// and ranks. Peers: Eigen (BDCSVD, compiled here with AVX and no fused multiply-add) and LAPACK
// from OpenBLAS 0.3 on one thread (dgelss, dgesvd, dgesdd). All rows run on one thread.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <algorithm>
#include <vector>

#include "bench/linalg_support.h"
#include "foundation/matrix.h"
#include "foundation/svd.h"

namespace molt {
namespace {

using bench::ColumnMajor;
using bench::RandomMatrix;
using bench::ToEigen;

constexpr double kThreshold = -1e-12;

// A symmetric matrix, as SolveSquare's callers pass (one triangle copied onto the other).
Matrix RandomSymmetric(int64_t n, uint64_t seed) {
  // Copies the lower triangle onto the upper one: for n = 3, a(0,1) takes a(1,0), a(0,2) takes
  // a(2,0) and a(1,2) takes a(2,1), while the diagonal stays random.
  Matrix a = RandomMatrix(n, n, seed);
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < i; ++j) a(j, i) = a(i, j);
  }
  return a;
}

void SquareSizes(benchmark::internal::Benchmark* b) {
  b->Arg(12)->Arg(64)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
}

// a and b are built once outside the timed loop, so every iteration solves the same system into x.
void BM_SolveSquare_Moltrave(benchmark::State& state) {
  const int64_t n = state.range(0);
  Matrix a = RandomSymmetric(n, 1), b = RandomMatrix(n, 1, 2), x(n, 1);
  // Every Moltrave call in this file gets the same kThreshold, while the Eigen and LAPACK peers
  // cut singular values below 1e-12 times the largest.
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.SolveSquare(x, b, kThreshold));
    benchmark::ClobberMemory();
  }
}
void BM_SolveSquare_EigenBdc(benchmark::State& state) {
  const int64_t n = state.range(0);
  Eigen::MatrixXd a = ToEigen(RandomSymmetric(n, 1));
  Eigen::VectorXd b = ToEigen(RandomMatrix(n, 1, 2)), x(n);
  // The decomposition is sized up front, so each compute reuses its buffers instead of allocating
  // inside the timed loop.
  Eigen::BDCSVD<Eigen::MatrixXd> svd(n, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    x = svd.solve(b);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}
void BM_SolveSquare_LapackDgelss(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // LAPACK takes column-major storage, so A and b are converted before the shared dgelss runner
  // times the solve.
  bench::RunDgelss(state, n, n, ColumnMajor(RandomSymmetric(n, 1)),
                   ColumnMajor(RandomMatrix(n, 1, 2)));
}
BENCHMARK(BM_SolveSquare_Moltrave)->Apply(SquareSizes);
BENCHMARK(BM_SolveSquare_EigenBdc)->Apply(SquareSizes);
BENCHMARK(BM_SolveSquare_LapackDgelss)->Apply(SquareSizes);

// The column-order decomposition alone (U, singular values and V) on large square matrices.
void LargeSizes(benchmark::internal::Benchmark* b) {
  b->Arg(400)->Arg(600)->Unit(benchmark::kMillisecond);
}

void BM_SvdByColumns_Moltrave(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The input is column-major, as the by-columns decomposition and the LAPACK peer both read it.
  const std::vector<double> a = ColumnMajor(RandomMatrix(n, n, 1));
  std::vector<double> u(a.size()), v(a.size()), w(n);
  // The cancel flag stays 0 for the whole run.
  const int cancel = 0;
  for (auto _ : state) {
    // u is refilled from A before every call because the decomposition takes its input in u, and
    // it is timed with the call.
    std::copy(a.begin(), a.end(), u.begin());
    benchmark::DoNotOptimize(
        SingularValueDecomposeByColumns(u.data(), v.data(), n, n, w.data(), &cancel));
    benchmark::ClobberMemory();
  }
}
void BM_SvdByColumns_EigenBdc(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Eigen::MatrixXd a = ToEigen(RandomMatrix(n, n, 1));
  Eigen::BDCSVD<Eigen::MatrixXd> svd(n, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
    benchmark::ClobberMemory();
  }
}
void BM_SvdByColumns_LapackDgesvd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = ColumnMajor(RandomMatrix(n, n, 1));
  std::vector<double> work_a(a.size()), s(n), u(a.size()), vt(a.size());
  // With lwork = -1, dgesvd only writes the workspace size it wants into query; that size is then
  // allocated once, outside the timed loop.
  int lwork = -1, info = 0;
  double query = 0;
  // "S", "S" asks for the thin U and V^T; for these square sizes that is n columns of each.
  dgesvd_("S", "S", &n, &n, work_a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &query,
          &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    // dgesvd overwrites its input matrix, so each run starts from a fresh copy of A.
    std::copy(a.begin(), a.end(), work_a.begin());
    dgesvd_("S", "S", &n, &n, work_a.data(), &n, s.data(), u.data(), &n, vt.data(), &n,
            work.data(), &lwork, &info);
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SvdByColumns_Moltrave)->Apply(LargeSizes);
BENCHMARK(BM_SvdByColumns_EigenBdc)->Apply(LargeSizes);
BENCHMARK(BM_SvdByColumns_LapackDgesvd)->Apply(LargeSizes);

void Sizes(benchmark::internal::Benchmark* b) {
  // Pairs are rows x columns; 200 x 50 is tall, so its pseudo-inverse is 50 x 200.
  b->Args({6, 6})->Args({12, 12})->Args({64, 64})->Args({200, 50});
}

// Pseudo-inverse: the decomposition, the cut, and V diag(1 / w) U^T.
void BM_PseudoInverse_Moltrave(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Matrix a = RandomMatrix(m, n, 1), res(n, m);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.PseudoInverse(res, kThreshold));
    benchmark::ClobberMemory();
  }
}
void BM_PseudoInverse_EigenBdc(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Eigen::MatrixXd a = ToEigen(RandomMatrix(m, n, 1)), res(n, m);
  Eigen::BDCSVD<Eigen::MatrixXd> svd(m, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& s = svd.singularValues();
    // BDCSVD keeps singular values in descending order, so s(0) is the largest; values at or below
    // 1e-12 times it get 0 instead of an inverse.
    Eigen::VectorXd inv = (s.array() > 1e-12 * s(0)).select(s.array().inverse(), 0.0);
    // With thin U (m x n) and V (n x n), the product is n x m; noalias writes it straight into res
    // without a temporary.
    res.noalias() = svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();
    benchmark::DoNotOptimize(res.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PseudoInverse_Moltrave)->Apply(Sizes);
BENCHMARK(BM_PseudoInverse_EigenBdc)->Apply(Sizes);

// Rank: singular values only, on every side.
void RankSizes(benchmark::internal::Benchmark* b) {
  Sizes(b);
  // Adds 400 x 400 to the shared sizes; rank needs only singular values, so the larger case stays
  // affordable.
  b->Args({400, 400});
}

void BM_Rank_Moltrave(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Matrix a = RandomMatrix(m, n, 1);
  for (auto _ : state) benchmark::DoNotOptimize(a.Rank(kThreshold));
}
void BM_Rank_EigenBdc(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Eigen::MatrixXd a = ToEigen(RandomMatrix(m, n, 1));
  // Without ComputeThinU or ComputeThinV, compute finds singular values only, matching the other
  // rank peers.
  Eigen::BDCSVD<Eigen::MatrixXd> svd(m, n);
  for (auto _ : state) {
    svd.compute(a);
    // Eigen's rank counts singular values above this threshold times the largest one.
    svd.setThreshold(1e-12);
    benchmark::DoNotOptimize(svd.rank());
  }
}
void BM_Rank_LapackDgesdd(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const std::vector<double> a = ColumnMajor(RandomMatrix(m, n, 1));
  std::vector<double> work_a(a.size()), s(std::min(m, n));
  // dgesdd's integer workspace needs 8 * min(m, n) entries.
  std::vector<int> iwork(8 * std::min(m, n));
  int lwork = -1, info = 0, one = 1;
  double query = 0, none = 0;
  // Job "N" computes singular values only; U and V^T are not referenced, so one dummy double with
  // leading dimension 1 stands in for each.
  dgesdd_("N", &m, &n, work_a.data(), &m, s.data(), &none, &one, &none, &one, &query, &lwork,
          iwork.data(), &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), work_a.begin());
    dgesdd_("N", &m, &n, work_a.data(), &m, s.data(), &none, &one, &none, &one, work.data(),
            &lwork, iwork.data(), &info);
    int rank = 0;
    // dgesdd returns the values in descending order; for s = {5, 1e-13} only 5 counts, since 1e-13
    // is below 5e-12.
    for (double v : s) rank += v > 1e-12 * s[0];
    benchmark::DoNotOptimize(rank);
  }
}
BENCHMARK(BM_Rank_Moltrave)->Apply(RankSizes);
BENCHMARK(BM_Rank_EigenBdc)->Apply(RankSizes);
BENCHMARK(BM_Rank_LapackDgesdd)->Apply(RankSizes);

}  // namespace
}  // namespace molt
