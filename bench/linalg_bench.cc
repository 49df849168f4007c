// Dense linear algebra: the SVD and least squares against Eigen (JacobiSVD, BDCSVD) and LAPACK
// (dgesvd, dgelss) from OpenBLAS 0.3 on one thread (an optimised build, as users' machines
// have; its run-time kernels use fused multiply-add and wider vectors where the processor has
// them). The peers are linked into this benchmark only. This file is compiled with AVX, the
// instruction set of the program's kernels (no FMA, which the program does not use either).
// The blocked kernels are in blocked_kernels_bench.cc, the square solves, large SVDs,
// pseudo-inverses and ranks in decompositions_bench.cc.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <algorithm>
#include <vector>

#include "bench/linalg_support.h"
#include "foundation/matrix.h"

namespace molt {
namespace {

constexpr double kThreshold = -1e-12;

using bench::ColumnMajor;
using bench::RandomMatrix;
using bench::ToEigen;

// Sizes: 6x6, 12x12, 64x64 and 200x50.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({6, 6})->Args({12, 12})->Args({64, 64})->Args({200, 50});
}

// SVD.

void BM_Svd_Moltrave(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Matrix a = RandomMatrix(m, n, 1), U(m, n), D(n, 1), V(n, n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.SVD(U, D, V));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Svd_Moltrave)->Apply(Sizes);

void BM_Svd_EigenJacobi(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Eigen::MatrixXd a = ToEigen(RandomMatrix(m, n, 1));
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Svd_EigenJacobi)->Apply(Sizes);

template <int N>
void BM_Svd_EigenJacobiFixed(benchmark::State& state) {
  using Fixed = Eigen::Matrix<double, N, N>;
  Fixed a = ToEigen(RandomMatrix(N, N, 1));
  Eigen::JacobiSVD<Fixed> svd;
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    benchmark::DoNotOptimize(svd.singularValues().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Svd_EigenJacobiFixed<6>);
BENCHMARK(BM_Svd_EigenJacobiFixed<12>);

void BM_Svd_EigenBdc(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Eigen::MatrixXd a = ToEigen(RandomMatrix(m, n, 1));
  Eigen::BDCSVD<Eigen::MatrixXd> svd(m, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Svd_EigenBdc)->Apply(Sizes);

void BM_Svd_LapackDgesvd(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const std::vector<double> a = ColumnMajor(RandomMatrix(m, n, 1));
  std::vector<double> work_a(a.size()), s(n), u(static_cast<size_t>(m) * n), vt(n * n);
  int lwork = -1, info = 0;
  double query = 0;
  dgesvd_("S", "S", &m, &n, work_a.data(), &m, s.data(), u.data(), &m, vt.data(), &n, &query,
          &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork);
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), work_a.begin());
    dgesvd_("S", "S", &m, &n, work_a.data(), &m, s.data(), u.data(), &m, vt.data(), &n, work.data(),
            &lwork, &info);
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Svd_LapackDgesvd)->Apply(Sizes);

// Least squares (minimum-norm, through the SVD).

void BM_LeastSquares_Moltrave(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Matrix a = RandomMatrix(m, n, 1), b = RandomMatrix(m, 1, 2), x(n, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.SolveLeastSquares(x, b, kThreshold));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LeastSquares_Moltrave)->Apply(Sizes);

template <class Svd>
void LeastSquaresEigen(benchmark::State& state) {
  const int64_t m = state.range(0), n = state.range(1);
  Eigen::MatrixXd a = ToEigen(RandomMatrix(m, n, 1));
  Eigen::VectorXd b = ToEigen(RandomMatrix(m, 1, 2)), x(n);
  Svd svd(m, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    x = svd.solve(b);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}
void BM_LeastSquares_EigenJacobi(benchmark::State& state) {
  LeastSquaresEigen<Eigen::JacobiSVD<Eigen::MatrixXd>>(state);
}
void BM_LeastSquares_EigenBdc(benchmark::State& state) {
  LeastSquaresEigen<Eigen::BDCSVD<Eigen::MatrixXd>>(state);
}
BENCHMARK(BM_LeastSquares_EigenJacobi)->Apply(Sizes);
BENCHMARK(BM_LeastSquares_EigenBdc)->Apply(Sizes);

void BM_LeastSquares_LapackDgelss(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  bench::RunDgelss(state, m, n, ColumnMajor(RandomMatrix(m, n, 1)),
                   ColumnMajor(RandomMatrix(m, 1, 2)));
}
BENCHMARK(BM_LeastSquares_LapackDgelss)->Apply(Sizes);

}  // namespace
}  // namespace molt
