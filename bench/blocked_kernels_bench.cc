// The blocked matrix kernels (foundation/blocked_kernels.h) against Eigen's products of the
// same shapes: fixed-size products for the small blocks of bundle adjustment, dynamic-size
// ones for the large reduced systems (with Eigen's packing buffers kept in the heap between
// calls, as in a program: bench/linalg_support.h). Eigen is compiled here with AVX and no
// fused multiply-add, the instruction set of the program's kernels; both sides run on one
// thread. Goals: at most 1.3 times Eigen's time.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include "bench/linalg_support.h"
#include "foundation/blocked_kernels.h"
#include "foundation/matrix.h"

namespace molt {
namespace {

using bench::Escape;
using bench::RandomFixed;
using bench::RandomMatrix;
using bench::ToEigen;

// C -= A B, all N x N (the Schur complement updates of the reduced system).
template <int N>
void BM_SubtractProduct_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(N, N, 1), b = RandomMatrix(N, N, 2), c = RandomMatrix(N, N, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.SubtractProduct(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int N>
void BM_SubtractProduct_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, N, N> a = RandomFixed<N, N>(1), b = RandomFixed<N, N>(2);
  Eigen::Matrix<double, N, N> c = RandomFixed<N, N>(3);
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() -= a * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubtractProduct_Moltrave<6>);
BENCHMARK(BM_SubtractProduct_Eigen<6>);
BENCHMARK(BM_SubtractProduct_Moltrave<12>);
BENCHMARK(BM_SubtractProduct_Eigen<12>);
BENCHMARK(BM_SubtractProduct_Moltrave<64>);
BENCHMARK(BM_SubtractProduct_Eigen<64>);

// C (N x N) += A^T B with A, B K x N for general row counts K (several observations at once).
template <int K, int N>
void BM_AddProductAtB_Moltrave(benchmark::State& state) {
  Matrix a = RandomMatrix(K, N, 1), b = RandomMatrix(K, N, 2), c = RandomMatrix(N, N, 3);
  MatBlock va(a), vb(b), vc(c);
  for (auto _ : state) {
    vc.AddProductAtB(va, vb);
    benchmark::ClobberMemory();
  }
}
template <int K, int N>
void BM_AddProductAtB_Eigen(benchmark::State& state) {
  Eigen::Matrix<double, K, N> a = RandomFixed<K, N>(1), b = RandomFixed<K, N>(2);
  Eigen::Matrix<double, N, N> c = RandomFixed<N, N>(3);
  Escape(a, b, c);
  for (auto _ : state) {
    c.noalias() += a.transpose() * b;
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AddProductAtB_Moltrave<3, 6>);
BENCHMARK(BM_AddProductAtB_Eigen<3, 6>);
BENCHMARK(BM_AddProductAtB_Moltrave<8, 9>);
BENCHMARK(BM_AddProductAtB_Eigen<8, 9>);
BENCHMARK(BM_AddProductAtB_Moltrave<64, 12>);
BENCHMARK(BM_AddProductAtB_Eigen<64, 12>);

// x -= B^T r with B K x N (a reduced right-hand side), dynamic sizes.
void BM_SubtractProductAtVector_Moltrave(benchmark::State& state) {
  const int64_t k = state.range(0), n = state.range(1);
  Matrix b = RandomMatrix(k, n, 1), r = RandomMatrix(k, 1, 2), x = RandomMatrix(n, 1, 3);
  MatBlock vb(b), vr(r), vx(x);
  for (auto _ : state) {
    MatBlock::SubtractProductAtVector(vx, vb, vr);
    benchmark::ClobberMemory();
  }
}
void BM_SubtractProductAtVector_Eigen(benchmark::State& state) {
  const int64_t k = state.range(0), n = state.range(1);
  Eigen::MatrixXd b = ToEigen(RandomMatrix(k, n, 1));
  Eigen::VectorXd r = ToEigen(RandomMatrix(k, 1, 2)), x = ToEigen(RandomMatrix(n, 1, 3));
  for (auto _ : state) {
    x.noalias() -= b.transpose() * r;
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SubtractProductAtVector_Moltrave)->Args({12, 12})->Args({200, 200})->Args({1000, 300});
BENCHMARK(BM_SubtractProductAtVector_Eigen)->Args({12, 12})->Args({200, 200})->Args({1000, 300});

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
