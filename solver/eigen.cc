#include "solver/eigen.h"

#include <cmath>
#include <vector>

#include "foundation/check.h"

namespace molt {
namespace {

constexpr int kMaxSweeps = 50;
// Sweeps that skip rotations of entries below a threshold, so that the large ones go first.
constexpr int kThresholdSweeps = 3;

// The rotation of a pair by sine s and tau = s / (1 + cos), in the form that keeps the rounding
// small: x' = x - s (y + x tau), y' = y + s (x - y tau).
inline void Rotate(double& x, double& y, double s, double tau) {
  const double g = x, h = y;
  x = g - s * (h + g * tau);
  y = h + s * (g - h * tau);
}

}  // namespace

int EigenDecompose(Matrix& matA, Matrix& values, Matrix& vectors) {
  MOLT_CHECK(matA.m == matA.n);
  const int64_t n = matA.m;
  Matrix& a = matA;
  values.Resize(n, 1);
  vectors.Resize(n, n);
  vectors.SetIdentity();
  // d: the current eigenvalues; b: their values at the start of the sweep; z: the change
  // within the sweep, added to b at its end so that small rotations do not lose bits.
  std::vector<double> d(n), b(n), z(n, 0.0);
  for (int64_t i = 0; i < n; ++i) d[i] = b[i] = a(i, i);
  auto finish = [&](int result) {
    for (int64_t i = 0; i < n; ++i) values(i) = d[i];
    return result;
  };
  if (n <= 1) return finish(1);

  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    double off = 0.0;
    for (int64_t p = 0; p < n - 1; ++p) {
      for (int64_t q = p + 1; q < n; ++q) off += std::fabs(a(p, q));
    }
    if (off == 0.0) return finish(1);
    const double threshold =
        sweep < kThresholdSweeps ? 0.2 * off / static_cast<double>(n * n) : 0.0;
    for (int64_t p = 0; p < n - 1; ++p) {
      for (int64_t q = p + 1; q < n; ++q) {
        const double apq = a(p, q);
        const double g = 100.0 * std::fabs(apq);
        // An entry that cannot change either diagonal value any more is dropped (only for
        // matrices of four rows or more).
        if (n > 3 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
            std::fabs(d[q]) + g == std::fabs(d[q])) {
          a(p, q) = 0.0;
          continue;
        }
        if (!(std::fabs(apq) > threshold)) continue;
        double h = d[q] - d[p];
        double t;
        if (std::fabs(h) + g == std::fabs(h)) {
          t = apq / h;
        } else {
          const double theta = 0.5 * h / apq;
          t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
          if (theta < 0.0) t = -t;
        }
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double s = t * c;
        const double tau = s / (1.0 + c);
        h = t * apq;
        z[p] -= h;
        z[q] += h;
        d[p] -= h;
        d[q] += h;
        a(p, q) = 0.0;
        for (int64_t j = 0; j < p; ++j) Rotate(a(j, p), a(j, q), s, tau);
        for (int64_t j = p + 1; j < q; ++j) Rotate(a(p, j), a(j, q), s, tau);
        for (int64_t j = q + 1; j < n; ++j) Rotate(a(p, j), a(q, j), s, tau);
        for (int64_t j = 0; j < n; ++j) Rotate(vectors(j, p), vectors(j, q), s, tau);
      }
    }
    for (int64_t i = 0; i < n; ++i) {
      b[i] += z[i];
      d[i] = b[i];
      z[i] = 0.0;
    }
  }
  return finish(0);
}

}  // namespace molt
