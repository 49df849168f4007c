// Dense kernels on strided sub-matrices for the large normal-equation systems of bundle
// adjustment: products, lower-triangle rank-k updates of symmetric matrices, the column step of
// a blocked Cholesky factorisation and a vector update.
//
// They work on register tiles of the destination (foundation/product_tiles.h) with contiguous
// loads along rows; transposed operands are read in place, never copied. Each element's sum runs
// over k in order (SubtractProductABt: in DotF64's order), so results equal the scalar
// formulas bit for bit and do not depend on tiling, blocking or threads. Nothing is allocated.
// The kernels use their operands' shapes unchecked and are re-entrant: parallel tasks may run
// them on disjoint destination blocks.
#pragma once

#include <cstdint>

namespace molt {

class Matrix;

// A view of a matrix or of a block inside one; it owns nothing. Element (i, j) is at
// data + i * stride + j. A column-vector view steps by stride from one element to the next.
struct MatBlock {
  double* data = nullptr;
  int64_t m = 0;
  int64_t n = 0;
  int64_t stride = 0;

  // Block widths of the symmetric update (pairs of 96-wide blocks) and of the strided vector
  // update (sums of 128 entries at a time).
  static constexpr int64_t kProductBlock = 96;
  static constexpr int64_t kVectorBlock = 128;

  MatBlock() = default;
  MatBlock(double* data, int64_t m, int64_t n, int64_t stride)
      : data(data), m(m), n(n), stride(stride) {}
  // The whole of a matrix (stride = its n). The view may write through to a const matrix only
  // when it is used as the destination, which callers do not do.
  explicit MatBlock(const Matrix& mat);

  // The rows x cols block whose top-left is (row, col), keeping this view's stride.
  MatBlock Block(int64_t row, int64_t col, int64_t rows, int64_t cols) const {
    return MatBlock(data + row * stride + col, rows, cols, stride);
  }
  double& operator()(int64_t i, int64_t j) const { return data[i * stride + j]; }

  // this = A * B: (i, j) for i < m, j < n, summing k < A.n.
  void SetProduct(const MatBlock& A, const MatBlock& B) const;
  // this -= A * B.
  void SubtractProduct(const MatBlock& A, const MatBlock& B) const;
  // this -= A * B^T: (i, j) -= dot(row i of A, row j of B), k < A.n.
  void SubtractProductABt(const MatBlock& A, const MatBlock& B) const;
  // this = A * triu(B): (i, l) = sum over k <= l of A(i, k) * B(k, l), for i < m, l < A.n.
  // B is A.n x A.n; only its upper triangle, diagonal included, is read.
  void SetProductUpper(const MatBlock& A, const MatBlock& B) const;
  // this += A^T * B: (j, l) += sum over i < A.m of A(i, j) * B(i, l), j < m, l < n.
  void AddProductAtB(const MatBlock& A, const MatBlock& B) const;
  // The same for exactly two rows of A and B (one observation's x and y rows).
  void AddProductAtB2(const MatBlock& A, const MatBlock& B) const;
  // this -= A^T * B: (i, j) for i < m, j < n, summing k < A.m.
  void SubtractProductAtB(const MatBlock& A, const MatBlock& B) const;
  // The same on the lower triangle only: (i, j) with j <= i.
  void SubtractProductAtBLower(const MatBlock& A, const MatBlock& B) const;
  // The same on the lower triangle of a square destination, in blocks of kProductBlock: the
  // rank-k update of a symmetric matrix that is stored by its lower triangle. The upper
  // triangle is never touched.
  void SubtractProductAtBSymmetric(const MatBlock& A, const MatBlock& B) const;
  // The upper triangle of this (diagonal included) = (L^T)^-1, with L the lower triangle of the
  // given n x n view; this's strictly lower part is neither read nor written.
  void InvertLowerTransposed(const MatBlock& L) const;

  // x -= B^T * r: x_j -= sum over k < B.m of r_k * B(k, j), for j < B.n; x and r are column
  // views.
  static void SubtractProductAtVector(const MatBlock& x, const MatBlock& B, const MatBlock& r);
};

}  // namespace molt
