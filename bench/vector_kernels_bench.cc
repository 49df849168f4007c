// The double-precision run kernels (solver/vector_kernels.h) against the plain loop of the
// same formula (built for the baseline instruction set, as the rest of the program) and
// Eigen's maps of the same arrays (compiled here for the baseline too, so its packets are
// SSE2: the program's kernels carry their own AVX bodies). ZeroF64Stream zeroes 8 MB, more
// than the caches hold, against memset and Eigen's setZero.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "solver/vector_kernels.h"

namespace molt {
namespace {

using Map = Eigen::Map<Eigen::VectorXd>;

std::vector<double> Random(int64_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(rng);
  return v;
}

void Lengths(benchmark::internal::Benchmark* b) { b->Arg(16)->Arg(256)->Arg(4096); }

// Plain loops, kept out of line so that they stay the loops they are.
__attribute__((noinline)) double PlainDot(const double* x, const double* y, int64_t n) {
  double s = 0;
  for (int64_t i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}
__attribute__((noinline)) void PlainAxpy(double* d, double a, const double* s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] += a * s[i];
}
__attribute__((noinline)) void PlainRotate(double* p, double* q, double c, double s, int n) {
  for (int i = 0; i < n; ++i) {
    const double x = p[i], y = q[i];
    p[i] = c * x + s * y;
    q[i] = c * y - s * x;
  }
}

enum Side { kOurs, kPlain, kEigen };

template <Side side>
void BM_Dot(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> x = Random(n, 1), y = Random(n, 2);
  for (auto _ : state) {
    double r;
    if (side == kOurs) r = DotF64(x.data(), y.data(), n);
    if (side == kPlain) r = PlainDot(x.data(), y.data(), n);
    if (side == kEigen) r = Map(x.data(), n).dot(Map(y.data(), n));
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Dot<kOurs>)->Name("BM_DotF64_Moltrave")->Apply(Lengths);
BENCHMARK(BM_Dot<kPlain>)->Name("BM_DotF64_Plain")->Apply(Lengths);
BENCHMARK(BM_Dot<kEigen>)->Name("BM_DotF64_Eigen")->Apply(Lengths);

template <Side side>
void BM_Axpy(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> d = Random(n, 1), s = Random(n, 2);
  const double a = 1e-9;  // keeps the values bounded over millions of iterations
  for (auto _ : state) {
    if (side == kOurs) AxpyF64(d.data(), a, s.data(), n);
    if (side == kPlain) PlainAxpy(d.data(), a, s.data(), n);
    if (side == kEigen) Map(d.data(), n) += a * Map(s.data(), n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Axpy<kOurs>)->Name("BM_AxpyF64_Moltrave")->Apply(Lengths);
BENCHMARK(BM_Axpy<kPlain>)->Name("BM_AxpyF64_Plain")->Apply(Lengths);
BENCHMARK(BM_Axpy<kEigen>)->Name("BM_AxpyF64_Eigen")->Apply(Lengths);

template <Side side>
void BM_Rotate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> p = Random(n, 1), q = Random(n, 2);
  const double c = 0.6, s = 0.8;  // a rotation: the values stay bounded
  for (auto _ : state) {
    if (side == kOurs) RotateF64(p.data(), q.data(), c, s, n);
    if (side == kPlain) PlainRotate(p.data(), q.data(), c, s, n);
    if (side == kEigen) {
      Map mp(p.data(), n), mq(q.data(), n);
      Eigen::JacobiRotation<double> rot(c, s);  // p = c p + s q, q = c q - s p
      Eigen::internal::apply_rotation_in_the_plane(mp, mq, rot);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Rotate<kOurs>)->Name("BM_RotateF64_Moltrave")->Apply(Lengths);
BENCHMARK(BM_Rotate<kPlain>)->Name("BM_RotateF64_Plain")->Apply(Lengths);
BENCHMARK(BM_Rotate<kEigen>)->Name("BM_RotateF64_Eigen")->Apply(Lengths);

constexpr int64_t kStreamDoubles = 1 << 20;  // 8 MB

template <Side side>
void BM_ZeroStream(benchmark::State& state) {
  std::unique_ptr<double[], decltype(&free)> v(
      static_cast<double*>(aligned_alloc(32, kStreamDoubles * sizeof(double))), &free);
  std::memset(v.get(), 1, kStreamDoubles * sizeof(double));  // the pages exist before timing
  for (auto _ : state) {
    if (side == kOurs) ZeroF64Stream(v.get(), kStreamDoubles);
    if (side == kPlain) std::memset(v.get(), 0, kStreamDoubles * sizeof(double));
    if (side == kEigen) Map(v.get(), kStreamDoubles).setZero();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kStreamDoubles * sizeof(double));
}
BENCHMARK(BM_ZeroStream<kOurs>)->Name("BM_ZeroF64Stream_Moltrave")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZeroStream<kPlain>)->Name("BM_ZeroF64Stream_Plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZeroStream<kEigen>)->Name("BM_ZeroF64Stream_Eigen")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace molt
