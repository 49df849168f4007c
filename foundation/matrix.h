// Matrix: the general dense matrix of doubles, row-major, with the small linear algebra of
// the solvers and tools: products and block copies, least-squares solves, rank, null vectors
// and pseudo-inverses through the singular value decomposition (foundation/svd.h).
//
// Every decomposition-based operation cuts tiny singular values by one rule (see
// CutSingularValues) and reports how many it dropped, and works on private copies, so the
// matrix it is called on never changes. Shape errors are consistency failures; after
// "Continue" the operation goes on as if the shape were right, so callers pass the stated
// shapes.
#pragma once

#include <cstdint>

namespace molt {

class Matrix {
 public:
  // The fields are read directly (A.m, A.n, A.data) throughout the solvers; change them only
  // through Resize and ResizeGrowOnly. Element (i, j) is data[i * n + j]; a column vector is an
  // m x 1 matrix. count is m * n after every resize.
  double* data = nullptr;
  int64_t m = 0;
  int64_t n = 0;
  int64_t count = 0;

  Matrix() = default;
  // An m x n matrix of zeros.
  Matrix(int64_t rows, int64_t cols);
  ~Matrix();

  // Matrices are never copied implicitly: use CopyFrom. Moving hands the storage over.
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  Matrix(Matrix&& other) noexcept;
  Matrix& operator=(Matrix&& other) noexcept;

  double& operator()(int64_t i, int64_t j) { return data[i * n + j]; }
  double operator()(int64_t i, int64_t j) const { return data[i * n + j]; }
  // Element i in storage order: the i-th entry of a column vector.
  double& operator()(int64_t i) { return data[i]; }
  double operator()(int64_t i) const { return data[i]; }

  // Sets the shape and reallocates to rows * cols doubles, keeping the existing prefix of the
  // storage; elements beyond it are unspecified until written.
  void Resize(int64_t rows, int64_t cols);
  // The same for work matrices held between calls: reallocates only when the storage is
  // smaller than rows * cols doubles, so it never shrinks and a repeated size allocates nothing.
  void ResizeGrowOnly(int64_t rows, int64_t cols);
  // Takes src's shape and copies its elements.
  void CopyFrom(const Matrix& src);

  // Elementary operations. None checks shapes; each loops over the ranges stated.

  // All m * n elements 0, then (i, i) = 1 for i < min(m, n).
  void SetIdentity();
  // (i, i) = x for i < min(m, n); the other elements are left as they are.
  void SetDiagonal(double x);
  // Fills this whole matrix (its own m x n) from the block of src whose top-left is (row, col).
  void GetBlock(const Matrix& src, int64_t row, int64_t col);
  // Adds every element (i, j) of src onto (row + i, col + j) of this.
  void AddBlock(int64_t row, int64_t col, const Matrix& src);
  // this = A * B over this's m x n, summing k < A.n.
  void SetProduct(const Matrix& A, const Matrix& B);
  // this -= A * B over this's m x n, summing k < A.n.
  void SubtractProduct(const Matrix& A, const Matrix& B);
  // this = A * B^T: (i, j) = sum over k < A.n of A(i, k) * B(j, k).
  void SetProductABt(const Matrix& A, const Matrix& B);
  // this = A^T * B: (i, j) = sum over k < A.m of A(k, i) * B(k, j).
  void SetProductAtB(const Matrix& A, const Matrix& B);
  // The sum over i < a.m of a(i) * b(i), for two column vectors.
  static double Dot(const Matrix& a, const Matrix& b);
  // Largest absolute value of the m * n elements; 0 when there are none.
  double MaxAbs() const;
  // The Frobenius norm: sqrt of the sum of squares of the m * n elements.
  double Norm() const;
  // sqrt of the sum of squared differences over this's m * n elements.
  double DistanceTo(const Matrix& B) const;
  // Writes the top-left 3x3 block with Rx(x) * Ry(y) * Rz(z) (column-vector convention) for
  // the angles (x, y, z) in radians of a 3x1 matrix: the transpose of the rotation part that
  // Transform::SetRotZYX builds from the same angles.
  void SetRotation3(const Matrix& angles);

  // Decomposition-based operations. t is the singular-value threshold of CutSingularValues
  // (negative: a fraction of the largest singular value). Each returns the number of values
  // dropped, or -1 when the decomposition did not converge.

  // Copies this into U and decomposes it: this = U * diag(D) * V^T, with U m x n, D n x 1 and
  // V n x n. Returns -1 on success, else the index of the singular value that did not
  // converge (U, D and V then hold the partial state). Singular values are not sorted.
  int SVD(Matrix& U, Matrix& D, Matrix& V) const;
  // The number of singular values that survive the cut (n - dropped); 0 on failure.
  int Rank(double t) const;
  // x (n x 1) = the minimum-norm least-squares solution of this * x = b (b m x 1). When w is
  // given it is resized to n x 1 and receives the raw singular values, in the decomposition's
  // order, before the cut. On failure x is all zeros and the result -1.
  int SolveLeastSquaresSV(Matrix& x, const Matrix& b, double t, Matrix* w = nullptr) const;
  int SolveLeastSquares(Matrix& x, const Matrix& b, double t) const;
  // The same solve for a symmetric square matrix, through the column-order decomposition that
  // can be cancelled from another thread (for large systems): cancel points at the caller's
  // flag, non-zero meaning stop. The matrix is read in column order, so callers copy one
  // triangle onto the other first. Returns -1 with x zeroed on failure or cancellation; the
  // caller tells the two apart by its flag.
  int SolveSquare(Matrix& x, const Matrix& b, double t, Matrix* w = nullptr,
                  const int* cancel = nullptr) const;
  // res (n x m) = the pseudo-inverse of this. On failure res is left untouched.
  int PseudoInverse(Matrix& res, double t) const;
  // this = the pseudo-inverse of the square src (same size). On failure this is untouched.
  int PseudoInverseSquare(const Matrix& src, double t);
  // The same, with work matrices held by the caller (U, V, w, winv; grown only as needed, so
  // repeating the call on one size allocates nothing after the first). winv ends holding the
  // cut reciprocals. On failure this becomes the identity and the result is -1.
  int PseudoInverseWithWork(const Matrix& src, Matrix& U, Matrix& V, Matrix& w, Matrix& winv,
                            double t);

 private:
  void Reallocate(int64_t elements);

  int64_t capacity_ = 0;  // doubles in the heap block
};

// v (n x 1) = the right singular vector of A (m x n, m >= n) that belongs to its smallest
// singular value (the first one on ties): the null vector of a homogeneous system. Returns that
// singular value, or -1 with v untouched when the decomposition fails.
double SmallestSingularVector(const Matrix& A, Matrix& v);

// The singular-value cut shared by every operation above. A negative t is first replaced by
// -t * wmax, with wmax the largest of 0 and the values. A value w[i] with t < w[i] survives and
// winv[i] = 1 / w[i]; any other (w[i] <= t, or NaN) is dropped and winv[i] = 0. Returns the
// number dropped.
int CutSingularValues(const double* w, int64_t n, double t, double* winv);

}  // namespace molt
