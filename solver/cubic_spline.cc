#include "solver/cubic_spline.h"

#include <cmath>
#include <vector>

#include "foundation/check.h"

namespace molt {
namespace {

// The knot interval holding t among x[0 .. last]: x[lo] <= t < x[hi], a t on an interior knot
// taking the interval that starts there. Its width h of exactly 0 (only knots out of order, or
// a NaN t, select one) is a consistency failure "h" and gives false.
struct Interval {
  int lo;
  int hi;
  double h;
};

bool FindInterval(const double* x, int last, double t, Interval& iv) {
  int lo = 0, hi = last;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (t >= x[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  iv = {lo, hi, x[hi] - x[lo]};
  const double h = iv.h;
  return MOLT_CHECK(h);
}

// The cubic on an interval, per component: A y[lo] + B y[hi] + ((A^3 - A) y2[lo] +
// (B^3 - B) y2[hi]) h^2 / 6, rounded in that order.
struct Weights {
  double a, b, ca, cb, h2;
};

Weights WeightsAt(const double* x, const Interval& iv, double t) {
  const double a = (x[iv.hi] - t) / iv.h;
  const double b = (t - x[iv.lo]) / iv.h;
  return {a, b, a * a * a - a, b * b * b - b, iv.h * iv.h};
}

inline double Blend(const Weights& w, double ylo, double yhi, double y2lo, double y2hi) {
  return w.a * ylo + w.b * yhi + (w.ca * y2lo + w.cb * y2hi) * w.h2 / 6.0;
}

// The three evaluators share their tests: 0 without knots, the end values outside.
template <typename T, typename Eval>
T SplineValue(const double* x, const T* y, int n, double t, Eval eval) {
  if (n <= 0) return T{};
  if (n == 1 || t <= x[0]) return y[0];
  if (t >= x[n - 1]) return y[n - 1];
  Interval iv;
  if (!FindInterval(x, n - 1, t, iv)) return y[iv.lo];
  return eval(WeightsAt(x, iv, t), iv.lo, iv.hi);
}

void Zero(double* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = 0.0;
}

}  // namespace

double CubicSplineAt(const double* x, const double* y, const double* y2, int n, double t) {
  return SplineValue<double>(x, y, n, t, [&](const Weights& w, int lo, int hi) {
    return Blend(w, y[lo], y[hi], y2[lo], y2[hi]);
  });
}

Point& CubicSplineAt2(Point& out, const double* x, const Point* y, const Point* y2, int n,
                      double t) {
  out = SplineValue<Point>(x, y, n, t, [&](const Weights& w, int lo, int hi) {
    return Point{Blend(w, y[lo].x, y[hi].x, y2[lo].x, y2[hi].x),
                 Blend(w, y[lo].y, y[hi].y, y2[lo].y, y2[hi].y)};
  });
  return out;
}

Vector& CubicSplineAt3(Vector& out, const double* x, const Vector* y, const Vector* y2, int n,
                       double t) {
  out = SplineValue<Vector>(x, y, n, t, [&](const Weights& w, int lo, int hi) {
    return Vector{Blend(w, y[lo].x, y[hi].x, y2[lo].x, y2[hi].x),
                  Blend(w, y[lo].y, y[hi].y, y2[lo].y, y2[hi].y),
                  Blend(w, y[lo].z, y[hi].z, y2[lo].z, y2[hi].z)};
  });
  return out;
}

int CubicSplineAtSlope(const double* x, const double* y, const double* y2, int n, double t,
                       double* value, double* slope) {
  if (n <= 0) return -1;
  double v, s;
  int where;
  if (n == 1) {
    v = y[0];
    s = 0.0;
    where = 0;
  } else if (t <= x[0]) {
    // The straight line of the first piece's end slope; a zero-width first piece is flat.
    const double h = x[1] - x[0];
    s = h == 0.0 ? 0.0 : (6 * (y[1] - y[0]) - (2 * y2[0] + y2[1]) * h * h) / (6 * h);
    v = y[0] + (t - x[0]) * s;
    where = 2;
  } else if (t >= x[n - 1]) {
    const double h = x[n - 1] - x[n - 2];
    s = h == 0.0 ? 0.0
                 : ((2 * y2[n - 1] + y2[n - 2]) * h * h + 6 * (y[n - 1] - y[n - 2])) / (6 * h);
    v = y[n - 1] + (t - x[n - 1]) * s;
    where = 3;
  } else {
    Interval iv;
    where = 1;
    if (!FindInterval(x, n - 1, t, iv)) {
      v = y[iv.lo];
      s = 0.0;
    } else {
      const double h = iv.h, b = t - x[iv.lo], m = b / h, o = 1 - m;
      const double ylo = y[iv.lo], yhi = y[iv.hi], clo = y2[iv.lo], chi = y2[iv.hi];
      v = h * h * ((o * o * o - o) * clo + (m * m * m - m) * chi) / 6 + m * yhi + o * ylo;
      s = ((6 * b * h - 2 * h * h - 3 * b * b) * clo + 6 * (yhi - ylo) +
           (3 * b * b - h * h) * chi) /
          (6 * h);
    }
  }
  if (value) *value = v;
  if (slope) *slope = s;
  return where;
}

double LinearInterpAt(const double* x, const double* y, int n, double t) {
  if (n <= 0) return 0.0;
  if (t <= x[0] || n == 1) return y[0];
  if (t >= x[n - 1]) return y[n - 1];
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (t >= x[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return y[lo] + (t - x[lo]) / (x[hi] - x[lo]) * (y[hi] - y[lo]);
}

bool CubicSplineSetupPieces(const double* x, const double* y, int n, double* y2) {
  if (n >= 2 && x[0] == x[1]) {
    // The first cut is looked for between x[1] and x[2], so a zero-width first interval would
    // reach the natural set-up and divide by zero.
    Zero(y2, n);
    return false;
  }
  if (n <= 2) {
    NaturalSplineSetup(x, y, n, y2);
    return true;
  }
  int start = 0;
  for (int i = 2; i < n; ++i) {
    if (x[i - 1] == x[i]) {
      NaturalSplineSetup(x + start, y + start, i - start, y2 + start);
      start = i;
    }
  }
  NaturalSplineSetup(x + start, y + start, n - start, y2 + start);
  return true;
}

int SolveTridiagonal(const double* a, const double* b, const double* c, const double* r, double* u,
                     int n) {
  if (n <= 0 || b[0] == 0.0) return 0;
  std::vector<double> gam(n);
  double bet = b[0];
  u[0] = r[0] / bet;
  for (int j = 1; j < n; ++j) {
    gam[j] = c[j - 1] / bet;
    bet = b[j] - a[j] * gam[j];
    if (bet == 0.0) return 0;
    u[j] = (r[j] - a[j] * u[j - 1]) / bet;
  }
  for (int j = n - 2; j >= 0; --j) u[j] -= gam[j + 1] * u[j + 1];
  return 1;
}

bool SolveCyclicTridiagonal(const double* a, const double* b, const double* c, const double* r,
                            double* u, int n) {
  if (n < 2) return false;
  const double beta = a[0];       // row 0, column n - 1
  const double alpha = c[n - 1];  // row n - 1, column 0
  const double gamma = -b[0];
  std::vector<double> bb(b, b + n), v(n, 0.0), z(n);
  bb[0] = b[0] - gamma;
  bb[n - 1] = b[n - 1] - alpha * beta / gamma;
  if (!SolveTridiagonal(a, bb.data(), c, r, u, n)) return false;
  v[0] = gamma;
  v[n - 1] = alpha;
  if (!SolveTridiagonal(a, bb.data(), c, v.data(), z.data(), n)) return false;
  const double f = (u[0] + beta * u[n - 1] / gamma) / (1.0 + z[0] + beta * z[n - 1] / gamma);
  if (!std::isfinite(f)) return false;
  for (int i = 0; i < n; ++i) u[i] -= f * z[i];
  return true;
}

bool PeriodicSplineSetup(const double* x, const double* y, int n, double* y2) {
  if (n <= 0) return true;
  if (n == 1) {
    y2[0] = 0.0;
    return true;
  }
  for (int i = 0; i < n; ++i) {
    if (!(x[i + 1] > x[i])) {
      Zero(y2, n);
      return false;
    }
  }
  std::vector<double> a(n), b(n), c(n), r(n);
  const double close = x[n] - x[n - 1];
  a[0] = close / 6;
  b[0] = (x[1] - x[0] + close) / 3;
  c[0] = (x[1] - x[0]) / 6;
  r[0] = (y[1] - y[0]) / (x[1] - x[0]) - (y[0] - y[n - 1]) / close;
  for (int i = 1; i < n - 1; ++i) {
    a[i] = (x[i] - x[i - 1]) / 6;
    b[i] = (x[i + 1] - x[i - 1]) / 3;
    c[i] = (x[i + 1] - x[i]) / 6;
    r[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
  }
  const int k = n - 1;
  a[k] = (x[k] - x[k - 1]) / 6;
  b[k] = (x[n] - x[k - 1]) / 3;
  c[k] = close / 6;
  r[k] = (y[0] - y[k]) / close - (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
  if (!SolveCyclicTridiagonal(a.data(), b.data(), c.data(), r.data(), y2, n)) {
    Zero(y2, n);
    return false;
  }
  return true;
}

double PeriodicSplineAt(const double* x, const double* y, const double* y2, int n, double t) {
  if (n <= 0) return 0.0;
  if (n == 1) return y[0];
  const double period = x[n];
  if (!(period > 0.0)) return y[0];
  // fmod is exact and ends for any t, where stepping by the period would not end for an
  // infinite or huge t.
  t = std::fmod(t, period);
  if (t < 0.0) t += period;
  if (t >= period) t -= period;
  Interval iv;
  if (!FindInterval(x, n, t, iv)) return y[iv.lo];
  const int hi = iv.hi == n ? 0 : iv.hi;
  return Blend(WeightsAt(x, iv, t), y[iv.lo], y[hi], y2[iv.lo], y2[hi]);
}

}  // namespace molt
