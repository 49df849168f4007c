// Register-tiled AVX cores of the blocked matrix kernels (foundation/blocked_kernels.h).
//
// Each destination element is formed exactly as the plain loops would form it: products are
// multiplied and then added (never fused), a sum runs over k in order starting from 0, and a
// dot of two rows follows DotF64's fixed order. Tiling only decides which elements are worked
// on together, so results are bit for bit those of the scalar formulas, for any sizes and
// strides.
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

// Applies mode to C(i, j) for i < rows, j < cols, with b(k, j) = b[k * b_stride + j] and
// k < depth. With lower set, only elements with j <= i + diagonal are written (diagonal 0
// for the lower triangle of a block on the diagonal).
void ProductTiles(TileMode mode, double* c, int64_t c_stride, int64_t rows, int64_t cols,
                  TileOperand a, const double* b, int64_t b_stride, int64_t depth, bool lower,
                  int64_t diagonal);

// C(i, l) = a(i, 0) * B(0, l), then + a(i, k) * B(k, l) for k = 1 .. l in order: the product
// with the upper triangle of the square B (depth x depth); C is rows x depth.
void ProductUpperTiles(double* c, int64_t c_stride, int64_t rows, TileOperand a, const double* b,
                       int64_t b_stride, int64_t depth);

// C(i, j) -= DotF64(row i of A, row j of B, depth) for i < rows, j < cols.
void SubtractDotTiles(double* c, int64_t c_stride, int64_t rows, int64_t cols, const double* a,
                      int64_t a_stride, const double* b, int64_t b_stride, int64_t depth);

}  // namespace molt
