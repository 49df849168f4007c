// Cholesky solves of symmetric positive-definite systems from 60 to 1200 unknowns: the
// bundle's block-sparse solve (FastCholSolve, blocks of 48, every block non-zero) and the plain
// solve (CholSolve, which orders a copy first) against Eigen's LLT and LAPACK's dpotrf + dpotrs
// from OpenBLAS 0.3 (its own run-time kernels, which use fused multiply-add and wider vectors
// where the processor has them; the program's kernels stay at AVX without fusing so that their
// results do not depend on the processor). Eigen is compiled here with AVX and no fusing.
//
// Every row does the same work per iteration: copy A, factor, solve one right-hand side (Eigen
// copies A inside compute). The second argument is the number of running threads: 1 (our
// solvers without a pool, OpenBLAS and Eigen on one thread) or 8 (a pool of 8 workers, 8
// OpenBLAS threads, 8 OpenMP threads for Eigen's products). Run each peer in its own process
// (--benchmark_filter=Moltrave / Eigen / Dpotrf) so that idle spinning threads of one library
// do not take processor time from another, and interleave repetitions.
#include <benchmark/benchmark.h>

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "foundation/thread_pool.h"
#include "solver/cholesky.h"

extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
void dpotrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             double* b, const int* ldb, int* info);
void openblas_set_num_threads(int threads);
}

namespace molt {
namespace {

Matrix RandomSpd(int64_t m) {
  std::mt19937 rng(static_cast<uint32_t>(m));
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix l(m, m), a(m, m);
  for (int64_t i = 0; i < l.count; ++i) l.data[i] = dist(rng);
  a.SetProductABt(l, l);
  for (int64_t i = 0; i < m; ++i) a(i, i) += static_cast<double>(m);
  return a;
}

Matrix RandomVector(int64_t m) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix b(m, 1);
  for (int64_t i = 0; i < m; ++i) b(i) = dist(rng);
  return b;
}

// Our pool for a thread count: none for 1 (the solvers then run inline on the caller).
void UsePool(int threads) {
  static std::map<int, std::unique_ptr<ThreadPool>> pools;
  if (threads <= 1) {
    SetThreadPool(nullptr);
    return;
  }
  auto& pool = pools[threads];
  if (!pool) pool = std::make_unique<ThreadPool>(threads, threads);
  SetThreadPool(pool.get());
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 8}) {
    for (int m : {60, 120, 240, 360, 600, 900, 1200}) b->Args({m, threads});
  }
  b->ArgNames({"m", "threads"})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void BM_Cholesky_Moltrave_Fast(benchmark::State& state) {
  const int64_t m = state.range(0);
  UsePool(static_cast<int>(state.range(1)));
  const Matrix a = RandomSpd(m), b = RandomVector(m);
  Matrix work(m, m), x(m, 1);
  std::vector<int32_t> starts;
  for (int32_t s = 0; s < m; s += kCholPlainBlock) starts.push_back(s);
  starts.push_back(static_cast<int32_t>(m));
  const int32_t nblk = static_cast<int32_t>(starts.size()) - 1;
  std::vector<uint8_t> pattern(nblk * nblk, 1);
  CholWorkspace ws;
  for (auto _ : state) {
    std::memcpy(work.data, a.data, a.count * sizeof(double));
    int r = FastCholSolve(work, x, b, nblk, starts.data(), pattern.data(), &ws, nullptr);
    if (r != -1) state.SkipWithError("not positive definite");
    benchmark::DoNotOptimize(x.data);
    benchmark::ClobberMemory();
  }
  UsePool(1);
}
BENCHMARK(BM_Cholesky_Moltrave_Fast)->Apply(Sizes);

void BM_Cholesky_Moltrave_Plain(benchmark::State& state) {
  const int64_t m = state.range(0);
  UsePool(static_cast<int>(state.range(1)));
  const Matrix a = RandomSpd(m), b = RandomVector(m);
  Matrix x(m, 1);
  CholWorkspace ws;
  for (auto _ : state) {
    if (CholSolve(a, x, b, &ws, nullptr) != 0) state.SkipWithError("not positive definite");
    benchmark::DoNotOptimize(x.data);
    benchmark::ClobberMemory();
  }
  UsePool(1);
}
BENCHMARK(BM_Cholesky_Moltrave_Plain)->Apply(Sizes);

void BM_Cholesky_EigenLLT(benchmark::State& state) {
  const int64_t m = state.range(0);
  Eigen::setNbThreads(static_cast<int>(state.range(1)));
  const Matrix src = RandomSpd(m), bsrc = RandomVector(m);
  Eigen::MatrixXd a(m, m);
  Eigen::VectorXd b(m), x(m);
  for (int64_t i = 0; i < m; ++i) {
    b(i) = bsrc(i);
    for (int64_t j = 0; j < m; ++j) a(i, j) = src(i, j);
  }
  Eigen::LLT<Eigen::MatrixXd> llt(m);
  for (auto _ : state) {
    llt.compute(a);
    if (llt.info() != Eigen::Success) state.SkipWithError("not positive definite");
    x = llt.solve(b);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  Eigen::setNbThreads(1);
}
BENCHMARK(BM_Cholesky_EigenLLT)->Apply(Sizes);

void BM_Cholesky_Dpotrf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  openblas_set_num_threads(static_cast<int>(state.range(1)));
  const Matrix a = RandomSpd(n), bsrc = RandomVector(n);
  std::vector<double> work(a.count), x(n);
  const int one = 1;
  for (auto _ : state) {
    // Symmetric: the row-major lower triangle is LAPACK's column-major upper one.
    std::memcpy(work.data(), a.data, a.count * sizeof(double));
    std::memcpy(x.data(), bsrc.data, n * sizeof(double));
    int info = 0;
    dpotrf_("U", &n, work.data(), &n, &info);
    if (info != 0) state.SkipWithError("not positive definite");
    dpotrs_("U", &n, &one, work.data(), &n, x.data(), &n, &info);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
  openblas_set_num_threads(1);
}
BENCHMARK(BM_Cholesky_Dpotrf)->Apply(Sizes);

}  // namespace
}  // namespace molt
