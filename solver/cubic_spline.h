// Interpolation of sampled curves: cubic splines through knots with one, two or three values
// per knot (evaluated by value, or by value and slope), piecewise-linear interpolation with
// the same conventions, a set-up that breaks the curve at repeated knots, and closed (periodic)
// splines with their cyclic tridiagonal solver. Lens-parameter sources, calibration maps,
// colour curves, paths and channel keys, curves and roto shapes all use them.
//
// Knots x ascend (strictly within one spline piece). y2 holds the second derivatives written by
// a set-up function. A closed spline has one knot more than values: x[0 .. n], the interval
// x[n-1] .. x[n] closing the curve back to the first value. All arrays are the caller's;
// evaluation is a binary search and a fixed formula, without allocation.
//
// The natural set-up of one piece and the plain evaluation are in solver/natural_spline.h.
#pragma once

#include "foundation/vector.h"
#include "solver/natural_spline.h"

namespace molt {

// y2 = the natural-spline second derivatives piece by piece: the curve is cut between equal
// neighbouring knots x[i-1] = x[i] (i >= 2), so that a value or slope may jump there; a piece
// may be a single knot. Equal first knots (x[0] = x[1], n >= 2) are refused: y2 is all zero
// (straight lines between the knots) and the result false.
bool CubicSplineSetupPieces(const double* x, const double* y, int n, double* y2);

// CubicSplineAt for knots of two and three values, written to out, which is returned.
Point& CubicSplineAt2(Point& out, const double* x, const Point* y, const Point* y2, int n,
                      double t);
Vector& CubicSplineAt3(Vector& out, const double* x, const Vector* y, const Vector* y2, int n,
                       double t);

// Value and slope at t (either output may be null). Returns -1 without knots (outputs
// untouched); 0 with one knot (its value, slope 0); 1 inside; 2 at or below the first knot and
// 3 at or above the last, where the curve continues as the straight line of its end slope (a
// zero-width end piece is flat).
int CubicSplineAtSlope(const double* x, const double* y, const double* y2, int n, double t,
                       double* value, double* slope);

// Piecewise-linear value at t, clamped to the end values outside the knots.
double LinearInterpAt(const double* x, const double* y, int n, double t);

// y2 (n values) for the closed spline through x[0 .. n] and y[0 .. n-1]. False, with y2 all
// zero, when the knots do not ascend strictly (the closing interval included) or the cyclic
// system cannot be solved. n = 1 gives y2[0] = 0; n <= 0 writes nothing.
bool PeriodicSplineSetup(const double* x, const double* y, int n, double* y2);

// Value at t of the closed spline of period P = x[n]: t is wrapped into [0, P) first. P not
// positive gives y[0].
double PeriodicSplineAt(const double* x, const double* y, const double* y2, int n, double t);

// Solves the tridiagonal system with a[i] below, b[i] on and c[i] above the diagonal of row i,
// without pivoting. Returns 1, or 0 on a zero pivot (u then holds only the entries written so
// far) and for n <= 0.
int SolveTridiagonal(const double* a, const double* b, const double* c, const double* r, double* u,
                     int n);

// The same with the two corner entries a[0] (row 0, column n-1) and c[n-1] (row n-1, column
// 0), by the Sherman-Morrison correction of two tridiagonal solves. False on a zero pivot, a
// correction that is not finite, or n < 2.
bool SolveCyclicTridiagonal(const double* a, const double* b, const double* c, const double* r,
                            double* u, int n);

}  // namespace molt
