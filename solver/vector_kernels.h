// The double-precision vector kernels that carry the innermost loops of the dense linear
// algebra (SVD, blocked products, Cholesky, block reductions, partials).
//
// The run kernels use AVX (the program refuses processors without it at start) over
// contiguous runs of doubles with unaligned loads, in blocks of 16, then 4, then one pair,
// then one scalar. Multiplies and adds are separate instructions, never fused, so every
// element of AddF64, SubF64, ScaleF64, AxpyF64 and RotateF64 equals its scalar formula
// exactly; only DotF64 sums in its own (fixed) order. A count n <= 0 does nothing. Source and
// destination runs must not overlap partially. Nothing here allocates or calls out.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace molt {

// v[i] = 0. Any alignment: up to three scalar stores bring v to a 32-byte boundary first.
void ZeroF64(double* v, int64_t n);
// v[i] = 0 with non-temporal stores and a store fence, for large blocks that are not read
// again soon. v should be 32-byte aligned (an unaligned v is zeroed as ZeroF64 does).
void ZeroF64Stream(double* v, int64_t n);
// dst[i] += src[i].
void AddF64(double* dst, const double* src, int64_t n);
// dst[i] -= src[i].
void SubF64(double* dst, const double* src, int64_t n);
// v[i] *= a.
void ScaleF64(double* v, double a, int64_t n);
// dst[i] += a * src[i].
void AxpyF64(double* dst, double a, const double* src, int64_t n);
// The sum of x[i] * y[i]; 0 for n <= 0. Summed in two 4-wide accumulators over blocks of 16
// (elements 0-3 and 8-11 into the first, 4-7 and 12-15 into the second), then further blocks
// of 4, a pair into lanes 0 and 1, the lanes folded as (lane 2 + lane 0) + (lane 3 + lane 1),
// and a last single product. It may differ from a sequential sum in the last bits.
double DotF64(const double* x, const double* y, int64_t n);
// The plane rotation of two rows, from the old values: p[i] = c*p[i] + s*q[i] and
// q[i] = c*q[i] - s*p[i].
void RotateF64(double* p, double* q, double c, double s, int n);

// a when a > b, else b (so b when either is NaN).
inline double MaxF64(double a, double b) { return a > b ? a : b; }

// x converted with the processor's current rounding mode (ties to even by default); values
// out of range, and NaN, give the processor's integer indefinite, INT_MIN.
inline int RoundToInt(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }

inline int MinInt(int a, int b) { return a < b ? a : b; }

// The distance between two 2-D points of doubles (anything with x and y).
template <class P>
double Distance2D(const P& p, const P& q) {
  double dx = p.x - q.x;
  double dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace molt
