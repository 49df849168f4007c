// Register-tiled AVX cores of the blocked matrix kernels (foundation/blocked_kernels.h).
//
// Each destination element is formed exactly as the plain loops would form it: products are
// multiplied and then added (never fused), a sum runs over k in order starting from 0, and a
// dot of two rows follows DotF64's fixed order. Tiling only decides which elements are worked
// on together, so results are bit for bit those of the scalar formulas, for any sizes and
// strides.
//
// The cores take their operands by reference to a small record rather than as a long list of
// values: on blocks of a few dozen elements the cost of passing a dozen arguments (half of them
// on the stack) is a visible part of the whole.
#pragma once

#include <cstdint>

namespace molt {

// What a tile does with S = sum over k of a(i, k) * b(k, j):
enum class TileMode {
  kStore,       // C = S
  kSubtract,    // C = C - S
  kAccumulate,  // C = ((C + a(i,0) b(0,j)) + a(i,1) b(1,j)) + ..., products added one by one
};

// The left operand: a(i, k) = data[i * row_step + k * k_step], so that both A (row_step =
// stride, k_step = 1) and A^T (row_step = 1, k_step = stride) are read without copying.
struct TileOperand {
  const double* data;
  int64_t row_step;
  int64_t k_step;
};

// C(i, j) for i < rows, j < cols at c[i * c_stride + j], from a(i, k) and b(k, j) =
// b[k * b_stride + j] with k < depth. With lower set (kSubtract only: the symmetric updates)
// only the elements with j <= i are written.
struct TileProduct {
  double* c;
  int64_t c_stride;
  int64_t rows;
  int64_t cols;
  TileOperand a;
  const double* b;
  int64_t b_stride;
  int64_t depth;
  bool lower;
};

// Applies mode to every element of p's destination.
void ProductTiles(TileMode mode, const TileProduct& p);

// The same for a destination of one row (p.rows is taken as 1, p.lower as false, a's
// row_step is not used), in wider passes: the same bits as ProductTiles. kAccumulate is passed
// on to ProductTiles.
void RowProductTiles(TileMode mode, const TileProduct& p);

// C(i, l) = a(i, 0) * b(0, l), then + a(i, k) * b(k, l) for k = 1 .. l in order: the product with
// the upper triangle of the square b (depth x depth); C is rows x depth (p.cols is not used).
// Only b(k, l) with k <= l is read.
void ProductUpperTiles(const TileProduct& p);

// C(i, j) -= DotF64(row i of A, row j of B, depth) for i < rows, j < cols, with row i of A at
// p.a.data + i * p.a.row_step and row j of B at p.b + j * p.b_stride (both contiguous).
void SubtractDotTiles(const TileProduct& p);

}  // namespace molt
