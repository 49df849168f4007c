#include "foundation/blocked_kernels.h"

#include "foundation/matrix.h"
#include "foundation/product_tiles.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

inline int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

// A read as it is (a(i, k) = A(i, k)) and transposed (a(i, k) = A(k, i)).
inline TileOperand Rows(const MatBlock& A) { return {A.data, A.stride, 1}; }
inline TileOperand Columns(const MatBlock& A) { return {A.data, 1, A.stride}; }

}  // namespace

MatBlock::MatBlock(const Matrix& mat) : data(mat.data), m(mat.m), n(mat.n), stride(mat.n) {}

void MatBlock::SetProduct(const MatBlock& A, const MatBlock& B) const {
  ProductTiles(TileMode::kStore, {data, stride, m, n, Rows(A), B.data, B.stride, A.n, false});
}

void MatBlock::SubtractProduct(const MatBlock& A, const MatBlock& B) const {
  ProductTiles(TileMode::kSubtract, {data, stride, m, n, Rows(A), B.data, B.stride, A.n, false});
}

void MatBlock::SubtractProductABt(const MatBlock& A, const MatBlock& B) const {
  SubtractDotTiles({data, stride, m, n, Rows(A), B.data, B.stride, A.n, false});
}

void MatBlock::SetProductUpper(const MatBlock& A, const MatBlock& B) const {
  ProductUpperTiles({data, stride, m, A.n, Rows(A), B.data, B.stride, A.n, false});
}

void MatBlock::AddProductAtB(const MatBlock& A, const MatBlock& B) const {
  // Each product is added onto C in turn, so the two-row case (one observation's x and y
  // rows) is the same operation.
  ProductTiles(TileMode::kAccumulate,
               {data, stride, m, n, Columns(A), B.data, B.stride, A.m, false});
}

void MatBlock::AddProductAtB2(const MatBlock& A, const MatBlock& B) const {
  ProductTiles(TileMode::kAccumulate, {data, stride, m, n, Columns(A), B.data, B.stride, 2, false});
}

void MatBlock::SubtractProductAtB(const MatBlock& A, const MatBlock& B) const {
  ProductTiles(TileMode::kSubtract, {data, stride, m, n, Columns(A), B.data, B.stride, A.m, false});
}

void MatBlock::SubtractProductAtBLower(const MatBlock& A, const MatBlock& B) const {
  ProductTiles(TileMode::kSubtract, {data, stride, m, n, Columns(A), B.data, B.stride, A.m, true});
}

void MatBlock::SubtractProductAtBSymmetric(const MatBlock& A, const MatBlock& B) const {
  // Block pairs (c, d) with d <= c, in order of c and then d; they write disjoint blocks.
  const int64_t blocks = (m + kProductBlock - 1) / kProductBlock;
  for (int64_t c = 0; c < blocks; ++c) {
    const int64_t row = c * kProductBlock;
    const int64_t rows = Min(kProductBlock, m - row);
    const MatBlock a = A.Block(0, row, A.m, rows);
    for (int64_t d = 0; d <= c; ++d) {
      const int64_t col = d * kProductBlock;
      const int64_t cols = Min(kProductBlock, m - col);
      const MatBlock dst = Block(row, col, rows, cols);
      const MatBlock b = B.Block(0, col, B.m, cols);
      if (c == d) {
        dst.SubtractProductAtBLower(a, b);
      } else {
        dst.SubtractProductAtB(a, b);
      }
    }
  }
}

void MatBlock::InvertLowerTransposed(const MatBlock& L) const {
  const int64_t size = L.n;
  for (int64_t i = size - 1; i >= 0; --i) {
    const double* li = L.data + i * L.stride;
    const double b = 1.0 / li[i];
    double* ci = data + i * stride;
    ci[i] = b;
    ScaleF64(ci + i + 1, b, size - i - 1);
    for (int64_t k = 0; k < i; ++k) {
      double* ck = data + k * stride;
      ck[i] = -li[k] * b;
      // C(k, l) - L(i, k) * C(i, l), written as an add of the negated factor (the same bits).
      AxpyF64(ck + i + 1, -li[k], ci + i + 1, size - i - 1);
    }
  }
}

void MatBlock::SubtractProductAtVector(const MatBlock& x, const MatBlock& B, const MatBlock& r) {
  // x as one row of B.n entries: x_j -= sum over k of r_k * B(k, j).
  const TileOperand rk{r.data, 0, r.stride};
  if (x.stride == 1) {
    RowProductTiles(TileMode::kSubtract, {x.data, 0, 1, B.n, rk, B.data, B.stride, B.m, false});
    return;
  }
  // A strided x: the sums of a block of entries go to scratch and are subtracted one by one.
  double scratch[kVectorBlock];
  for (int64_t j0 = 0; j0 < B.n; j0 += kVectorBlock) {
    const int64_t width = Min(kVectorBlock, B.n - j0);
    RowProductTiles(TileMode::kStore,
                    {scratch, 0, 1, width, rk, B.data + j0, B.stride, B.m, false});
    double* xj = x.data + j0 * x.stride;
    for (int64_t j = 0; j < width; ++j) xj[j * x.stride] -= scratch[j];
  }
}

}  // namespace molt
