// Dense linear algebra: the SVD, least squares and the blocked matrix kernels against Eigen
// (JacobiSVD, BDCSVD, fixed-size products) and LAPACK (dgesvd, dgelss). The peers are linked
// into this benchmark only. This file is compiled with AVX, the instruction set of the
// program's kernels (no FMA, which the program does not use either).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <algorithm>
#include <random>
#include <vector>

#include "foundation/blocked_kernels.h"
#include "foundation/matrix.h"

extern "C" {
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
void dgelss_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* info);
}

namespace molt {
namespace {

constexpr double kThreshold = -1e-12;

Matrix RandomMatrix(int64_t m, int64_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix a(m, n);
  for (int64_t i = 0; i < a.count; ++i) a.data[i] = dist(rng);
  return a;
}

Eigen::MatrixXd ToEigen(const Matrix& a) {
  Eigen::MatrixXd e(a.m, a.n);
  for (int64_t i = 0; i < a.m; ++i) {
    for (int64_t j = 0; j < a.n; ++j) e(i, j) = a(i, j);
  }
  return e;
}

// Column-major copy for LAPACK.
std::vector<double> ColumnMajor(const Matrix& a) {
  std::vector<double> c(a.count);
  for (int64_t i = 0; i < a.m; ++i) {
    for (int64_t j = 0; j < a.n; ++j) c[j * a.m + i] = a(i, j);
  }
  return c;
}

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
  const std::vector<double> a = ColumnMajor(RandomMatrix(m, n, 1));
  const std::vector<double> b = ColumnMajor(RandomMatrix(m, 1, 2));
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
BENCHMARK(BM_LeastSquares_LapackDgelss)->Apply(Sizes);

// Blocked kernels against Eigen's fixed-size products of the same shapes.

template <int R, int C>
Eigen::Matrix<double, R, C> RandomFixed(uint64_t seed) {
  return ToEigen(RandomMatrix(R, C, seed));
}

// Lets the operands of a fixed-size product escape, so that ClobberMemory makes every
// iteration read them again as the kernels do. Without it the compiler may keep small operands
// in registers across iterations (their addresses are never taken) and time only part of the
// work.
template <class... M>
void Escape(M&... m) {
  (benchmark::DoNotOptimize(m.data()), ...);
}

// C (N x N) += A^T B with A, B 2 x N: one observation's contribution to the normal equations.
template <int N>
void BM_AddProductAtB2_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(2, N, 1), b = RandomMatrix(2, N, 2), c = RandomMatrix(N, N, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.AddProductAtB2(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int N>
void BM_AddProductAtB2_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, 2, N> a = RandomFixed<2, N>(1), b = RandomFixed<2, N>(2);
  Eigen::Matrix<double, N, N> c = RandomFixed<N, N>(3);
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() += a.transpose() * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AddProductAtB2_Moltrave<6>);
BENCHMARK(BM_AddProductAtB2_Eigen<6>);
BENCHMARK(BM_AddProductAtB2_Moltrave<9>);
BENCHMARK(BM_AddProductAtB2_Eigen<9>);

// C = A B, all N x N.
template <int N>
void BM_SetProduct_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(N, N, 1), b = RandomMatrix(N, N, 2), c(N, N);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SetProduct(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int N>
void BM_SetProduct_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, N, N> a = RandomFixed<N, N>(1), b = RandomFixed<N, N>(2), c;
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetProduct_Moltrave<6>);
BENCHMARK(BM_SetProduct_Eigen<6>);
BENCHMARK(BM_SetProduct_Moltrave<12>);
BENCHMARK(BM_SetProduct_Eigen<12>);
BENCHMARK(BM_SetProduct_Moltrave<64>);
BENCHMARK(BM_SetProduct_Eigen<64>);

// C -= A^T B with A, B K x N (a block of the reduced system from K rows of partials).
template <int K, int N>
void BM_SubtractProductAtB_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(K, N, 1), b = RandomMatrix(K, N, 2), c = RandomMatrix(N, N, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SubtractProductAtB(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int K, int N>
void BM_SubtractProductAtB_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, K, N> a = RandomFixed<K, N>(1), b = RandomFixed<K, N>(2);
  Eigen::Matrix<double, N, N> c = RandomFixed<N, N>(3);
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() -= a.transpose() * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubtractProductAtB_Moltrave<6, 6>);
BENCHMARK(BM_SubtractProductAtB_Eigen<6, 6>);
BENCHMARK(BM_SubtractProductAtB_Moltrave<12, 12>);
BENCHMARK(BM_SubtractProductAtB_Eigen<12, 12>);
BENCHMARK(BM_SubtractProductAtB_Moltrave<64, 64>);
BENCHMARK(BM_SubtractProductAtB_Eigen<64, 64>);

// C -= A B^T, all N x N.
template <int N>
void BM_SubtractProductABt_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(N, N, 1), b = RandomMatrix(N, N, 2), c = RandomMatrix(N, N, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SubtractProductABt(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int N>
void BM_SubtractProductABt_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, N, N> a = RandomFixed<N, N>(1), b = RandomFixed<N, N>(2);
  Eigen::Matrix<double, N, N> c = RandomFixed<N, N>(3);
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() -= a * b.transpose();
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubtractProductABt_Moltrave<6>);
BENCHMARK(BM_SubtractProductABt_Eigen<6>);
BENCHMARK(BM_SubtractProductABt_Moltrave<12>);
BENCHMARK(BM_SubtractProductABt_Eigen<12>);
BENCHMARK(BM_SubtractProductABt_Moltrave<64>);
BENCHMARK(BM_SubtractProductABt_Eigen<64>);

// Lower triangle of C (N x N) -= A^T B with A, B K x N: the symmetric rank-K update.
template <int K, int N>
void BM_SubtractProductAtBLower_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(K, N, 1), b = RandomMatrix(K, N, 2), c = RandomMatrix(N, N, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SubtractProductAtBLower(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int K, int N>
void BM_SubtractProductAtBLower_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, K, N> a = RandomFixed<K, N>(1), b = RandomFixed<K, N>(2);
  Eigen::Matrix<double, N, N> c = RandomFixed<N, N>(3);
  Escape(a, b, c);
  for (auto _ : state) {
    c.template triangularView<Eigen::Lower>() -= a.transpose() * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubtractProductAtBLower_Moltrave<12, 12>);
BENCHMARK(BM_SubtractProductAtBLower_Eigen<12, 12>);
BENCHMARK(BM_SubtractProductAtBLower_Moltrave<64, 64>);
BENCHMARK(BM_SubtractProductAtBLower_Eigen<64, 64>);

// The symmetric update of a large reduced system, in 96-wide blocks (dynamic-size peer).
void BM_SubtractProductAtBSymmetric_Moltrave(benchmark::State& state) {
  const int64_t k = state.range(0), n = state.range(1);
  Matrix a = RandomMatrix(k, n, 1), b = RandomMatrix(k, n, 2), c = RandomMatrix(n, n, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SubtractProductAtBSymmetric(va, vb);
    benchmark::ClobberMemory();
  }
}
void BM_SubtractProductAtBSymmetric_Eigen(benchmark::State& state) {
  const int64_t k = state.range(0), n = state.range(1);
  Eigen::MatrixXd a = ToEigen(RandomMatrix(k, n, 1)), b = ToEigen(RandomMatrix(k, n, 2));
  Eigen::MatrixXd c = ToEigen(RandomMatrix(n, n, 3));
  for (auto _ : state) {
    c.triangularView<Eigen::Lower>() -= a.transpose() * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubtractProductAtBSymmetric_Moltrave)->Args({64, 200})->Args({200, 200});
BENCHMARK(BM_SubtractProductAtBSymmetric_Eigen)->Args({64, 200})->Args({200, 200});

// C = A triu(B), N x N: the panel step of the blocked Cholesky factorisation.
template <int N>
void BM_SetProductUpper_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(N, N, 1), b = RandomMatrix(N, N, 2), c(N, N);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SetProductUpper(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int N>
void BM_SetProductUpper_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, N, N> a = RandomFixed<N, N>(1), b = RandomFixed<N, N>(2), c;
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() = a * b.template triangularView<Eigen::Upper>();
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetProductUpper_Moltrave<12>);
BENCHMARK(BM_SetProductUpper_Eigen<12>);
BENCHMARK(BM_SetProductUpper_Moltrave<64>);
BENCHMARK(BM_SetProductUpper_Eigen<64>);

// (L^T)^-1 of a factored diagonal block.
template <int N>
Matrix WellConditionedLower() {
  Matrix l = RandomMatrix(N, N, 5);
  for (int i = 0; i < N; ++i) l(i, i) = 2.0 + std::abs(l(i, i));
  return l;
}
template <int N>
void BM_InvertLowerTransposed_Moltrave(benchmark::State& state) {
  Matrix l = WellConditionedLower<N>(), c(N, N);
  MatBlock vl(l), vc(c);
  for (auto _ : state) {
    vc.InvertLowerTransposed(vl);
    benchmark::ClobberMemory();
  }
}
template <int N>
void BM_InvertLowerTransposed_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, N, N> l = ToEigen(WellConditionedLower<N>()), c;
  Escape(l, c);
  for (auto _ : state) {
    c.setIdentity();
    l.transpose().template triangularView<Eigen::Upper>().solveInPlace(c);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InvertLowerTransposed_Moltrave<12>);
BENCHMARK(BM_InvertLowerTransposed_Eigen<12>);
BENCHMARK(BM_InvertLowerTransposed_Moltrave<64>);
BENCHMARK(BM_InvertLowerTransposed_Eigen<64>);

}  // namespace
}  // namespace molt
