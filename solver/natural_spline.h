// The natural cubic spline through a run of knots: set-up of the second derivatives and
// evaluation, clamped to the end values outside the knots. The other spline functions are in
// solver/cubic_spline.h.
#pragma once

namespace molt {

// y2[0..n) = the second derivatives of the natural cubic spline (zero second derivative at
// both ends) through the knots x[0..n) (strictly increasing) with values y[0..n). For n <= 2
// every y2 is 0; n = 0 writes nothing.
void NaturalSplineSetup(const double* x, const double* y, int n, double* y2);

// The value at t of the spline set up by NaturalSplineSetup: 0 for n = 0; y[0] when n = 1 or
// t <= x[0]; y[n-1] when t >= x[n-1]; otherwise the cubic on the knot interval holding t
// (x[lo] <= t < x[hi]). An interval of zero width (knots out of order, or a NaN t) is a
// consistency failure "h", after which the value of its first knot is returned.
double CubicSplineAt(const double* x, const double* y, const double* y2, int n, double t);

}  // namespace molt
