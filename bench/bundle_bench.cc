// Bundle adjustment of synthetic solves (a known camera path and points, 0.5 px noise, a
// perturbed start; solver/bundle/test_support/synthetic_scene.h) by our bundle run and by Ceres
// Solver 2.1 (Debian's libceres-dev) with the same cost: the squared weighted reprojection
// error of the same camera model (K = diag(F, -F a, -1), the camera looking down -z; rotation
// world to camera, the camera's centre and the points in the world) and the same rows that
// lock three points to the truth. Ceres uses its Schur-based solver (SPARSE_SCHUR over
// SuiteSparse, eliminating the points) and Levenberg-Marquardt; ours eliminates the frame
// blocks and solves the point system by the block-sparse Cholesky. Both run to convergence from
// the same start.
//
// Args: frames, points, threads (1: no pool and one Ceres thread; 8: a pool of 8 workers and
// 8 Ceres threads), peer (0 ours, 1 Ceres). Counters: iterations and the final RMS error in
// horizontal pixels, measured the same way for both (use --benchmark_format=json for every
// digit). Run each peer in its own process
// (--benchmark_filter=.../0$ or /1$) and interleave repetitions.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ceres/ceres.h>
#include <ceres/rotation.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "foundation/thread_pool.h"
#include "solver/bundle/bundle_error.h"
#include "solver/bundle/bundle_run.h"
#include "solver/bundle/test_support/synthetic_session.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// CHOLMOD under Ceres calls OpenBLAS and OpenMP, whose own threads would come on top of the
// thread count compared; they are held to one (looked up at run time: both come in through
// Ceres).
void HoldBlasToOneThread() {
  using SetThreads = void (*)(int);
  for (const char* name : {"openblas_set_num_threads", "omp_set_num_threads"}) {
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, name))) set(1);
  }
}

void UsePool(int threads) {
  HoldBlasToOneThread();
  static std::map<int, std::unique_ptr<ThreadPool>> pools;
  if (threads <= 1) {
    SetThreadPool(nullptr);
    return;
  }
  auto& p = pools[threads];
  if (!p) p = std::make_unique<ThreadPool>(threads, threads);
  SetThreadPool(p.get());
}

SyntheticSpec SpecFor(int frames, int points) {
  SyntheticSpec spec;
  spec.frames = frames;
  spec.points = points;
  spec.noisePixels = 0.5;
  spec.knownLens = true;
  // Each point stays in view for a stretch of the path, as tracked features do.
  spec.span = frames <= 30 ? 0 : 30;
  return spec;
}

SyntheticSession& Session(int frames, int points) {
  static std::map<std::pair<int, int>, std::unique_ptr<SyntheticSession>> sessions;
  auto& s = sessions[{frames, points}];
  if (!s) s = std::make_unique<SyntheticSession>(SpecFor(frames, points));
  return *s;
}

// One observation: the weighted residual of our partials (x row times weight x aspect).
struct Reprojection {
  double x, y, w, F, a;
  template <typename T>
  bool operator()(const T* aa, const T* centre, const T* point, T* res) const {
    T d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
    T u[3];
    ceres::AngleAxisRotatePoint(aa, d, u);
    const T q0 = T(F) * u[0], q1 = T(-F * a) * u[1], q2 = -u[2];
    res[0] = T(w * a) * (T(x) - q0 / q2);
    res[1] = T(w) * (T(y) - q1 / q2);
    return true;
  }
};

// The lock rows of a locked point, in world sizes.
struct PointLock {
  double target[3], h;
  template <typename T>
  bool operator()(const T* point, T* res) const {
    for (int i = 0; i < 3; ++i) res[i] = (T(target[i]) - point[i]) * T(h);
    return true;
  }
};

// Solves the crank's current start with Ceres and writes the solution back into it.
int SolveWithCeres(Crank& c, int threads) {
  CrankObj& cam = c.Obj(0);
  const CrankLens& lens = *cam.lens;
  const int32_t n = cam.nframe;
  std::vector<double> aa(3 * n), centre(3 * n), pts(3 * cam.trk.size());
  for (int32_t f = 0; f < n; ++f) {
    double R[9];
    // Ceres's rotation matrices are column-major.
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) R[k * 3 + r] = cam.rot[f](r, k);
    ceres::RotationMatrixToAngleAxis(R, &aa[3 * f]);
    for (int i = 0; i < 3; ++i) centre[3 * f + i] = cam.pos[f](i);
  }
  ceres::Problem problem;
  for (size_t k = 0; k < cam.trk.size(); ++k) {
    const CrankTrk& t = *cam.trk[k];
    for (int i = 0; i < 3; ++i) pts[3 * k + i] = t.position(i);
    for (int32_t f = 0; f < n; ++f) {
      if (!t.WeightedAt(f)) continue;
      auto* cost = new ceres::AutoDiffCostFunction<Reprojection, 2, 3, 3, 3>(
          new Reprojection{t.obs[f].x, t.obs[f].y, t.obs[f].weight, lens.FocalAt(f), lens.aspect});
      problem.AddResidualBlock(cost, nullptr, &aa[3 * f], &centre[3 * f], &pts[3 * k]);
    }
    if (t.lockFlags & 7) {
      auto* lock = new ceres::AutoDiffCostFunction<PointLock, 3, 3>(new PointLock{
          {t.lockPosition(0), t.lockPosition(1), t.lockPosition(2)}, 1 / cam.worldSize});
      problem.AddResidualBlock(lock, nullptr, &pts[3 * k]);
    }
  }
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::SPARSE_SCHUR;
  options.num_threads = threads;
  options.max_num_iterations = 200;
  // Run to convergence: ours stops when a step changes the error by less than 1e-6 relative,
  // within rounding of the optimum. Ceres's default cost tolerance (1e-6) stops a few 1e-6
  // short of it in RMS; 1e-7 is the loosest that ends within 1e-6 of the same RMS.
  options.function_tolerance = 1e-7;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  for (int32_t f = 0; f < n; ++f) {
    double R[9];
    ceres::AngleAxisToRotationMatrix(&aa[3 * f], R);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) cam.rot[f](r, k) = R[k * 3 + r];
    for (int i = 0; i < 3; ++i) cam.pos[f](i) = centre[3 * f + i];
  }
  for (size_t k = 0; k < cam.trk.size(); ++k)
    for (int i = 0; i < 3; ++i) cam.trk[k]->position(i) = pts[3 * k + i];
  return static_cast<int>(summary.iterations.size());
}

void BM_Bundle(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const bool ceres_peer = state.range(3) != 0;
  SyntheticSession& session = Session(frames, points);
  UsePool(threads);
  int iterations = 0;
  double rms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.Reset();
    Crank& c = session.crank();
    state.ResumeTiming();
    if (ceres_peer) {
      iterations = SolveWithCeres(c, threads);
    } else {
      BundleAdjuster bundle(c);
      bundle.Run();
      iterations = c.itersDone;
    }
    state.PauseTiming();
    BundleAdjuster measure(c);
    measure.BuildLayout();
    MeasureBundleError(measure.state(), false);
    rms = c.Obj(0).rmsError;
    state.ResumeTiming();
  }
  state.counters["solver_iterations"] = iterations;
  state.counters["rms_hpix"] = benchmark::Counter(rms);
}
BENCHMARK(BM_Bundle)
    ->ArgsProduct({{30}, {60}, {1, 8}, {0, 1}})
    ->ArgsProduct({{100}, {400}, {1, 8}, {0, 1}})
    ->ArgsProduct({{300}, {1500}, {1, 8}, {0, 1}})
    ->ArgsProduct({{1000}, {5000}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace molt
