#include "solver/natural_spline.h"

#include <vector>


namespace molt {

void NaturalSplineSetup(const double* x, const double* y, int n, double* y2) {
  if (n <= 0) return;
  if (n <= 2) {
    for (int i = 0; i < n; ++i) y2[i] = 0.0;
    return;
  }
  // Forward sweep of the tridiagonal system for the interior second derivatives, with the
  // natural end conditions y2[0] = y2[n-1] = 0; y2 holds the eliminated super-diagonal.
  std::vector<double> u(n);
  y2[0] = u[0] = 0.0;
  for (int i = 1; i < n - 1; ++i) {
    double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  y2[n - 1] = 0.0;
  for (int k = n - 2; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
  y2[0] = 0.0;
}

}  // namespace molt
