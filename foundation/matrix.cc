#include "foundation/matrix.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "foundation/check.h"
#include "foundation/svd.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

// realloc through the program's out-of-memory handler: while the handler can free something,
// try again; when there is none (or it gives up) the allocation fails as new would.
double* ReallocDoubles(double* block, int64_t elements) {
  if (elements <= 0) {
    std::free(block);
    return nullptr;
  }
  if (static_cast<uint64_t>(elements) > SIZE_MAX / sizeof(double)) throw std::bad_alloc();
  size_t bytes = static_cast<size_t>(elements) * sizeof(double);
  for (;;) {
    if (void* p = std::realloc(block, bytes)) return static_cast<double*>(p);
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// Private storage for one decomposition: U (m x n) and V (n x n), both column-major, the
// singular values, their cut reciprocals and an n-vector of scratch, in one block freed on
// return.
class SvdStorage {
 public:
  SvdStorage(int64_t m, int64_t n)
      : block_(new double[m * n + n * n + 3 * n]),
        u(block_.get()),
        v(u + m * n),
        w(v + n * n),
        winv(w + n),
        work(winv + n) {}

 private:
  std::unique_ptr<double[]> block_;

 public:
  double* const u;
  double* const v;
  double* const w;
  double* const winv;
  double* const work;
};

// The decomposition's counts are 32-bit.
bool DecomposableSize(int64_t m, int64_t n) { return m <= INT_MAX && n <= INT_MAX; }

void FillZero(double* p, int64_t count) {
  if (count > 0) std::memset(p, 0, static_cast<size_t>(count) * sizeof(double));
}

// dst (column-major, leading dimension m) = the row-major m x n src: the layout that the
// decomposition works in, so a private copy is never transposed twice.
void CopyToColumns(const double* src, int64_t m, int64_t n, double* dst) {
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) dst[j * m + i] = src[i * n + j];
  }
}

// Decomposes a private copy of the row-major m x n src. Returns the decomposition's code.

int DecomposeCopy(const double* src, int64_t m, int64_t n, SvdStorage& s) {
  CopyToColumns(src, m, n, s.u);
  return SingularValueDecomposeByColumns(s.u, s.v, static_cast<int>(m), static_cast<int>(n), s.w);
}

// x = V * diag(winv) * U^T * b for column-major U (m x n) and V (n x n): first
// y_j = (sum over i of U(i, j) * b_i) * winv_j, then x_j = sum over k of V(j, k) * y_k, each
// sum in order.
void BackSubstitute(const double* u, const double* v, const double* winv, int64_t m, int64_t n,
                    const double* b, double* y, double* x) {
  for (int64_t j = 0; j < n; ++j) {
    const double* uj = u + j * m;
    double s = 0.0;
    for (int64_t i = 0; i < m; ++i) s += uj[i] * b[i];
    y[j] = s * winv[j];
  }
  for (int64_t j = 0; j < n; ++j) {
    double s = 0.0;
    for (int64_t k = 0; k < n; ++k) s += v[k * n + j] * y[k];
    x[j] = s;
  }
}

// res (n x m, row-major) = V' * U^T, where V' is V with column l scaled by winv_l:
// res(j, k) = sum over l of V'(j, l) * U(k, l), summed in order of l. U and V are given by
// their element steps (row step, column step), so that row-major and column-major results
// come out the same.
void PseudoInverseFromSvd(const double* u, int64_t u_row, int64_t u_col, const double* v,
                          int64_t v_row, int64_t v_col, const double* winv, int64_t m, int64_t n,
                          double* res) {
  for (int64_t j = 0; j < n; ++j) {
    double* row = res + j * m;
    FillZero(row, m);
    for (int64_t l = 0; l < n; ++l) {
      const double f = v[j * v_row + l * v_col] * winv[l];
      const double* ul = u + l * u_col;
      if (u_row == 1) {
        AxpyF64(row, f, ul, m);
      } else {
        for (int64_t k = 0; k < m; ++k) row[k] += f * ul[k * u_row];
      }
    }
  }
}

}  // namespace

int CutSingularValues(const double* w, int64_t n, double t, double* winv) {
  if (t < 0.0) {
    double wmax = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      if (w[i] > wmax) wmax = w[i];
    }
    t = -t * wmax;
  }
  int dropped = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (t < w[i]) {
      winv[i] = 1.0 / w[i];
    } else {
      winv[i] = 0.0;
      ++dropped;
    }
  }
  return dropped;
}

Matrix::Matrix(int64_t rows, int64_t cols) {
  Resize(rows, cols);
  if (count > 0) std::memset(data, 0, static_cast<size_t>(count) * sizeof(double));
}

Matrix::~Matrix() { std::free(data); }

Matrix::Matrix(Matrix&& other) noexcept
    : data(other.data), m(other.m), n(other.n), count(other.count), capacity_(other.capacity_) {
  other.data = nullptr;
  other.m = other.n = other.count = other.capacity_ = 0;
}

Matrix& Matrix::operator=(Matrix&& other) noexcept {
  if (this != &other) {
    std::free(data);
    data = std::exchange(other.data, nullptr);
    m = std::exchange(other.m, 0);
    n = std::exchange(other.n, 0);
    count = std::exchange(other.count, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void Matrix::Reallocate(int64_t elements) {
  data = ReallocDoubles(data, elements);
  capacity_ = elements > 0 ? elements : 0;
}

void Matrix::Resize(int64_t rows, int64_t cols) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  int64_t elements = rows * cols;
  if (elements != capacity_) Reallocate(elements);
  m = rows;
  n = cols;
  count = elements;
}

void Matrix::ResizeGrowOnly(int64_t rows, int64_t cols) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  int64_t elements = rows * cols;
  if (elements > capacity_) Reallocate(elements);
  m = rows;
  n = cols;
  count = elements;
}

void Matrix::CopyFrom(const Matrix& src) {
  if (&src == this) return;
  Resize(src.m, src.n);
  if (count > 0) std::memcpy(data, src.data, static_cast<size_t>(count) * sizeof(double));
}

// Elementary operations.

void Matrix::SetIdentity() {
  FillZero(data, count);
  int64_t d = m < n ? m : n;
  for (int64_t i = 0; i < d; ++i) data[i * n + i] = 1.0;
}

void Matrix::SetDiagonal(double x) {
  int64_t d = m < n ? m : n;
  for (int64_t i = 0; i < d; ++i) data[i * n + i] = x;
}

void Matrix::GetBlock(const Matrix& src, int64_t row, int64_t col) {
  for (int64_t i = 0; i < m; ++i) {
    const double* s = src.data + (row + i) * src.n + col;
    double* d = data + i * n;
    for (int64_t j = 0; j < n; ++j) d[j] = s[j];
  }
}

void Matrix::AddBlock(int64_t row, int64_t col, const Matrix& src) {
  for (int64_t i = 0; i < src.m; ++i) {
    const double* s = src.data + i * src.n;
    double* d = data + (row + i) * n + col;
    for (int64_t j = 0; j < src.n; ++j) d[j] += s[j];
  }
}

void Matrix::SetProduct(const Matrix& A, const Matrix& B) {
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int64_t k = 0; k < A.n; ++k) s += A.data[i * A.n + k] * B.data[k * B.n + j];
      data[i * n + j] = s;
    }
  }
}

void Matrix::SubtractProduct(const Matrix& A, const Matrix& B) {
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int64_t k = 0; k < A.n; ++k) s += A.data[i * A.n + k] * B.data[k * B.n + j];
      data[i * n + j] -= s;
    }
  }
}

void Matrix::SetProductABt(const Matrix& A, const Matrix& B) {
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int64_t k = 0; k < A.n; ++k) s += A.data[i * A.n + k] * B.data[j * B.n + k];
      data[i * n + j] = s;
    }
  }
}

void Matrix::SetProductAtB(const Matrix& A, const Matrix& B) {
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int64_t k = 0; k < A.m; ++k) s += A.data[k * A.n + i] * B.data[k * B.n + j];
      data[i * n + j] = s;
    }
  }
}

double Matrix::Dot(const Matrix& a, const Matrix& b) {
  double s = 0.0;
  for (int64_t i = 0; i < a.m; ++i) s += a.data[i] * b.data[i];
  return s;
}

double Matrix::MaxAbs() const {
  double best = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    double v = std::fabs(data[i]);
    if (v > best) best = v;
  }
  return best;
}

double Matrix::Norm() const {
  double s = 0.0;
  for (int64_t i = 0; i < count; ++i) s += data[i] * data[i];
  return std::sqrt(s);
}

double Matrix::DistanceTo(const Matrix& B) const {
  double s = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    double d = data[i] - B.data[i];
    s += d * d;
  }
  return std::sqrt(s);
}

void Matrix::SetRotation3(const Matrix& angles) {
  double sx = std::sin(angles.data[0]), cx = std::cos(angles.data[0]);
  double sy = std::sin(angles.data[1]), cy = std::cos(angles.data[1]);
  double sz = std::sin(angles.data[2]), cz = std::cos(angles.data[2]);
  double* r0 = data;
  double* r1 = data + n;
  double* r2 = data + 2 * n;
  r0[0] = cy * cz;
  r0[1] = -cy * sz;
  r0[2] = sy;
  r1[0] = sx * sy * cz + cx * sz;
  r1[1] = cx * cz - sx * sy * sz;
  r1[2] = -sx * cy;
  r2[0] = sx * sz - cx * sy * cz;
  r2[1] = cx * sy * sz + sx * cz;
  r2[2] = cx * cy;
}

// Decomposition-based operations. A shape check that fails is reported; the operation then
// goes on as if the shape were right where it safely can (outputs take their stated shape),
// and fails with its failure result where an input is too small to be read as stated.

int Matrix::SVD(Matrix& U, Matrix& D, Matrix& V) const {
  MOLT_CHECK(m >= n);
  if (!MOLT_CHECK(U.m == m && U.n == n)) U.Resize(m, n);
  if (!MOLT_CHECK(V.m == n && V.n == n)) V.Resize(n, n);
  if (!MOLT_CHECK(D.m == n && D.n == 1)) D.Resize(n, 1);
  if (!DecomposableSize(m, n)) return 0;
  U.CopyFrom(*this);
  return SingularValueDecompose(U.data, V.data, static_cast<int>(m), static_cast<int>(n), D.data);
}

int Matrix::Rank(double t) const {
  MOLT_CHECK(m >= n);
  if (!DecomposableSize(m, n)) return 0;
  // Only the values count, and they are the full decomposition's bit for bit, so the rank is
  // too; building U and V would be most of the work. Storage: the column-major copy, the
  // values and their cut reciprocals.
  std::unique_ptr<double[]> block(new double[m * n + 2 * n]);
  double* cols = block.get();
  double* w = cols + m * n;
  CopyToColumns(data, m, n, cols);
  if (SingularValuesByColumns(cols, static_cast<int>(m), static_cast<int>(n), w) != -1) return 0;
  return static_cast<int>(n) - CutSingularValues(w, n, t, w + n);
}

int Matrix::SolveLeastSquaresSV(Matrix& x, const Matrix& b, double t, Matrix* w) const {
  MOLT_CHECK(m >= n);
  if (!MOLT_CHECK(x.m == n && x.n == 1)) x.Resize(n, 1);
  bool b_ok = MOLT_CHECK(b.m == m && b.n == 1) || b.count >= m;
  FillZero(x.data, x.count);
  if (!b_ok || !DecomposableSize(m, n)) return -1;
  SvdStorage s(m, n);
  int code = DecomposeCopy(data, m, n, s);
  if (w) {
    w->Resize(n, 1);
    if (n > 0) std::memcpy(w->data, s.w, static_cast<size_t>(n) * sizeof(double));
  }
  if (code != -1) return -1;
  int dropped = CutSingularValues(s.w, n, t, s.winv);
  BackSubstitute(s.u, s.v, s.winv, m, n, b.data, s.work, x.data);
  return dropped;
}

int Matrix::SolveLeastSquares(Matrix& x, const Matrix& b, double t) const {
  return SolveLeastSquaresSV(x, b, t, nullptr);
}

int Matrix::SolveSquare(Matrix& x, const Matrix& b, double t, Matrix* w, const int* cancel) const {
  MOLT_CHECK(m == n);
  if (!MOLT_CHECK(x.m == n && x.n == 1)) x.Resize(n, 1);
  bool b_ok = MOLT_CHECK(b.m == m && b.n == 1) || b.count >= m;
  FillZero(x.data, x.count);
  if (!b_ok || !DecomposableSize(m, n)) return -1;
  SvdStorage s(m, n);
  if (count > 0) std::memcpy(s.u, data, static_cast<size_t>(count) * sizeof(double));
  // The column-order decomposition: U and V come back column-major.
  int code = SingularValueDecomposeByColumns(s.u, s.v, static_cast<int>(m), static_cast<int>(n),
                                             s.w, cancel);
  if (w) {
    w->Resize(n, 1);
    if (n > 0) std::memcpy(w->data, s.w, static_cast<size_t>(n) * sizeof(double));
  }
  if (code != -1) return -1;
  int dropped = CutSingularValues(s.w, n, t, s.winv);
  BackSubstitute(s.u, s.v, s.winv, m, n, b.data, s.work, x.data);
  return dropped;
}

int Matrix::PseudoInverse(Matrix& res, double t) const {
  if (!MOLT_CHECK(res.m == n && res.n == m)) res.Resize(n, m);
  if (!DecomposableSize(m, n)) return -1;
  SvdStorage s(m, n);
  if (DecomposeCopy(data, m, n, s) != -1) return -1;
  int dropped = CutSingularValues(s.w, n, t, s.winv);
  PseudoInverseFromSvd(s.u, 1, m, s.v, 1, n, s.winv, m, n, res.data);
  return dropped;
}

int Matrix::PseudoInverseSquare(const Matrix& src, double t) {
  if (!MOLT_CHECK(m == n && src.m == src.n && m == src.m)) {
    if (src.m != src.n) return -1;  // a non-square source cannot be read as square
    Resize(src.m, src.n);
  }
  const int64_t size = src.m;
  if (!DecomposableSize(size, size)) return -1;
  SvdStorage s(size, size);
  if (DecomposeCopy(src.data, size, size, s) != -1) return -1;
  int dropped = CutSingularValues(s.w, size, t, s.winv);
  PseudoInverseFromSvd(s.u, 1, size, s.v, 1, size, s.winv, size, size, data);
  return dropped;
}

int Matrix::PseudoInverseWithWork(const Matrix& src, Matrix& U, Matrix& V, Matrix& w, Matrix& winv,
                                  double t) {
  if (!MOLT_CHECK(m == n && src.m == src.n && m == src.m)) {
    if (src.m != src.n) {
      SetIdentity();
      return -1;
    }
    Resize(src.m, src.n);
  }
  const int64_t size = src.m;
  U.ResizeGrowOnly(size, size);
  V.ResizeGrowOnly(size, size);
  w.ResizeGrowOnly(size, 1);
  winv.ResizeGrowOnly(size, 1);
  if (!DecomposableSize(size, size)) {
    SetIdentity();
    return -1;
  }
  if (src.count > 0) std::memcpy(U.data, src.data, static_cast<size_t>(src.count) * sizeof(double));
  // winv doubles as the decomposition's scratch vector until the cut fills it.
  if (SingularValueDecompose(U.data, V.data, static_cast<int>(size), static_cast<int>(size), w.data,
                             winv.data) != -1) {
    SetIdentity();
    return -1;
  }
  int dropped = CutSingularValues(w.data, size, t, winv.data);
  PseudoInverseFromSvd(U.data, size, 1, V.data, size, 1, winv.data, size, size, data);
  return dropped;
}

double SmallestSingularVector(const Matrix& A, Matrix& v) {
  const int64_t m = A.m, n = A.n;
  MOLT_CHECK(m >= n);
  if (!DecomposableSize(m, n)) return -1.0;
  SvdStorage s(m, n);
  if (DecomposeCopy(A.data, m, n, s) != -1) return -1.0;
  // The first smallest value (values are not sorted).
  double smallest = 1e30;
  int64_t which = 0;
  for (int64_t j = 0; j < n; ++j) {
    if (s.w[j] < smallest) {
      smallest = s.w[j];
      which = j;
    }
  }
  v.Resize(n, 1);
  for (int64_t k = 0; k < n; ++k) v.data[k] = s.v[which * n + k];
  return smallest;
}

}  // namespace molt
