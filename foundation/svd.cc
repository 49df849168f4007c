#include "foundation/svd.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "solver/vector_kernels.h"

namespace molt {
namespace {

std::atomic<int> sweep_limit{kSvdMaxSweeps};

// Doubles of scratch that live on the stack when few, on the heap otherwise, so that small
// decompositions in hot loops allocate nothing.
class Scratch {
 public:
  explicit Scratch(int64_t count) {
    if (count > kInline) {
      heap_.reset(new double[count]);
      ptr_ = heap_.get();
    }
  }
  double* get() { return ptr_; }

 private:
  static constexpr int64_t kInline = 2048;
  double inline_[kInline];
  std::unique_ptr<double[]> heap_;
  double* ptr_ = inline_;
};

// |a| with the sign of b, where b = -0 counts as positive.
inline double SignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// An element e is negligible against the bidiagonal norm when adding it changes nothing.
inline bool Negligible(double e, double anorm) { return std::fabs(e) + anorm == anorm; }

// dst (cols x rows, column-major of src) = src (rows x cols, row-major), i.e. the transpose
// of the storage order.
void Transpose(const double* src, double* dst, int64_t rows, int64_t cols) {
  for (int64_t i = 0; i < rows; ++i) {
    const double* row = src + i * cols;
    for (int64_t j = 0; j < cols; ++j) dst[j * rows + i] = row[j];
  }
}

void TransposeSquareInPlace(double* a, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = i + 1; j < n; ++j) {
      double t = a[i * n + j];
      a[i * n + j] = a[j * n + i];
      a[j * n + i] = t;
    }
  }
}

// The decomposition on column-major arrays: a (m x n, leading dimension m) becomes U, v
// (n x n, leading dimension n) receives V, w the singular values. rv1 holds n doubles of the
// bidiagonal's super-diagonal and tmp max(m, n) doubles of row scratch. cancel is looked at
// between steps when not null.
//
// With v null only the singular values are computed and a is left holding the reduction's
// remains. The values never depend on U or V: those only receive the transformations, so
// leaving them out (their accumulation and every rotation of the sweeps) changes no bit of w
// and no convergence decision.
class ColumnSvd {
 public:
  ColumnSvd(double* a, double* v, int m, int n, double* w, double* rv1, double* tmp,
            const int* cancel)
      : a_(a), v_(v), m_(m), n_(n), w_(w), rv1_(rv1), tmp_(tmp), cancel_(cancel) {}

  int Run() {
    const int exponent = Prescale();
    int result = kSvdCancelled;
    if (Bidiagonalize() && (!v_ || (AccumulateRight() && AccumulateLeft()))) {
      result = Diagonalize();
    }
    if (exponent != 0) {
      for (int i = 0; i < n_; ++i) w_[i] = std::ldexp(w_[i], exponent);
    }
    return result;
  }

 private:
  double* Col(int j) const { return a_ + static_cast<int64_t>(j) * m_; }
  double* VCol(int j) const { return v_ + static_cast<int64_t>(j) * n_; }
  double& A(int i, int j) const { return a_[static_cast<int64_t>(j) * m_ + i]; }
  double& V(int i, int j) const { return v_[static_cast<int64_t>(j) * n_ + i]; }
  bool Cancelled() const { return cancel_ && __atomic_load_n(cancel_, __ATOMIC_RELAXED) != 0; }

  // The shift of the QR sweeps squares singular values, which overflows for elements beyond
  // about 1e154 and underflows below about 1e-154, and the sweeps then never converge. Every
  // step of the algorithm is homogeneous, so a matrix far outside that range is scaled by a
  // power of two first (exactly) and its singular values scaled back afterwards; U and V are
  // unaffected. Matrices within range are left alone. Returns the exponent to scale back by.
  int Prescale();
  // Householder reduction to bidiagonal form: w the diagonal, rv1 the super-diagonal.
  bool Bidiagonalize();
  // Column i's reflection: zeroes A(i+1.., i), applied to the columns right of i.
  void ReflectColumn(int i, double& g, double& scale);
  // Row i's reflection: zeroes A(i, i+2..), applied to the rows below i.
  void ReflectRow(int i, double& g, double& scale);
  // Accumulation of the right-hand transformations into V.
  bool AccumulateRight();
  // Accumulation of the left-hand transformations into a, which becomes U.
  bool AccumulateLeft();
  // Implicit-shift QR sweeps on the bidiagonal form, from the last value to the first.
  int Diagonalize();
  // Zeroes rv1[l] by rotations when w[l-1] is negligible (a split inside the block l..k).
  void CancelSuperDiagonal(int l, int k);
  // One QR sweep over the block l..k with the shift from its trailing 2x2 block.
  void Sweep(int l, int k);

  double* a_;
  double* v_;
  int m_;
  int n_;
  double* w_;
  double* rv1_;
  double* tmp_;
  const int* cancel_;
  double anorm_ = 0.0;
};

int ColumnSvd::Prescale() {
  constexpr int kLimit = 450;  // 2^450 is about 3e135
  const int64_t count = static_cast<int64_t>(m_) * n_;
  double largest = 0.0;
  for (int64_t i = 0; i < count; ++i) largest = MaxF64(largest, std::fabs(a_[i]));
  if (!std::isfinite(largest) || largest == 0.0) return 0;
  const int exponent = std::ilogb(largest);
  if (exponent <= kLimit && exponent >= -kLimit) return 0;
  // Two steps when one power of two would not be representable (subnormal elements).
  for (int left = -exponent; left != 0;) {
    const int step = left > 1000 ? 1000 : (left < -1000 ? -1000 : left);
    for (int j = 0; j < n_; ++j) ScaleF64(Col(j), std::ldexp(1.0, step), m_);
    left -= step;
  }
  return exponent;
}

bool ColumnSvd::Bidiagonalize() {
  double g = 0.0, scale = 0.0;
  anorm_ = 0.0;
  for (int i = 0; i < n_; ++i) {
    if (Cancelled()) return false;
    rv1_[i] = scale * g;
    g = scale = 0.0;
    if (i < m_) ReflectColumn(i, g, scale);
    w_[i] = scale * g;
    g = scale = 0.0;
    if (i < m_ && i != n_ - 1) ReflectRow(i, g, scale);
    anorm_ = MaxF64(anorm_, std::fabs(w_[i]) + std::fabs(rv1_[i]));
  }
  return true;
}

void ColumnSvd::ReflectColumn(int i, double& g, double& scale) {
  double* ci = Col(i) + i;
  const int len = m_ - i;
  for (int k = 0; k < len; ++k) scale += std::fabs(ci[k]);
  if (scale == 0.0) return;
  for (int k = 0; k < len; ++k) ci[k] /= scale;
  double s = DotF64(ci, ci, len);
  double f = ci[0];
  g = -SignOf(std::sqrt(s), f);
  double h = f * g - s;
  ci[0] = f - g;
  for (int j = i + 1; j < n_; ++j) {
    double* cj = Col(j) + i;
    double fj = DotF64(ci, cj, len) / h;
    AxpyF64(cj, fj, ci, len);
  }
  ScaleF64(ci, scale, len);
}

void ColumnSvd::ReflectRow(int i, double& g, double& scale) {
  const int l = i + 1;
  for (int k = l; k < n_; ++k) scale += std::fabs(A(i, k));
  if (scale == 0.0) return;
  double s = 0.0;
  for (int k = l; k < n_; ++k) {
    A(i, k) /= scale;
    s += A(i, k) * A(i, k);
  }
  double f = A(i, l);
  g = -SignOf(std::sqrt(s), f);
  double h = f * g - s;
  A(i, l) = f - g;
  for (int k = l; k < n_; ++k) rv1_[k] = A(i, k) / h;
  // For every row j below: s_j = dot(row j, row i) over columns l.., then row j += s_j * rv1.
  // Done column by column so that the inner loops run down contiguous columns; each s_j is
  // still summed over k in order.
  const int rows = m_ - l;
  if (rows > 0) {
    double* sj = tmp_;
    ZeroF64(sj, rows);
    for (int k = l; k < n_; ++k) AxpyF64(sj, A(i, k), Col(k) + l, rows);
    for (int k = l; k < n_; ++k) AxpyF64(Col(k) + l, rv1_[k], sj, rows);
  }
  for (int k = l; k < n_; ++k) A(i, k) *= scale;
}

bool ColumnSvd::AccumulateRight() {
  double g = 0.0;
  int l = n_;
  for (int i = n_ - 1; i >= 0; --i) {
    if (Cancelled()) return false;
    if (i < n_ - 1) {
      const int len = n_ - l;
      if (g != 0.0) {
        // The Householder vector of row i, gathered into contiguous scratch.
        double* row = tmp_;
        for (int k = 0; k < len; ++k) row[k] = A(i, l + k);
        double* vi = VCol(i) + l;
        for (int k = 0; k < len; ++k) vi[k] = (row[k] / row[0]) / g;
        for (int j = l; j < n_; ++j) {
          double* vj = VCol(j) + l;
          AxpyF64(vj, DotF64(row, vj, len), vi, len);
        }
      }
      for (int j = l; j < n_; ++j) V(i, j) = V(j, i) = 0.0;
    }
    V(i, i) = 1.0;
    g = rv1_[i];
    l = i;
  }
  return true;
}

bool ColumnSvd::AccumulateLeft() {
  for (int i = (m_ < n_ ? m_ : n_) - 1; i >= 0; --i) {
    if (Cancelled()) return false;
    const int l = i + 1;
    double g = w_[i];
    for (int j = l; j < n_; ++j) A(i, j) = 0.0;
    double* ci = Col(i);
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j < n_; ++j) {
        double* cj = Col(j);
        double s = DotF64(ci + l, cj + l, m_ - l);
        double f = (s / ci[i]) * g;
        AxpyF64(cj + i, f, ci + i, m_ - i);
      }
      ScaleF64(ci + i, g, m_ - i);
    } else {
      ZeroF64(ci + i, m_ - i);
    }
    ci[i] += 1.0;
  }
  return true;
}

int ColumnSvd::Diagonalize() {
  const int max_sweeps = sweep_limit.load(std::memory_order_relaxed);
  for (int k = n_ - 1; k >= 0; --k) {
    if (Cancelled()) return kSvdCancelled;
    for (int sweeps = 0;; ++sweeps) {
      // Split search: the block l..k is unreduced above a negligible rv1[l]; a negligible
      // w[l-1] first needs rv1[l] cancelled. rv1[0] is always 0, so only non-finite values
      // can run the search below 0; the value is then taken as it stands.
      bool cancel_first = true;
      int l = k;
      for (; l >= 0; --l) {
        if (Negligible(rv1_[l], anorm_)) {
          cancel_first = false;
          break;
        }
        if (l == 0) {
          l = -1;
          break;
        }
        if (Negligible(w_[l - 1], anorm_)) break;
      }
      if (l < 0) break;
      if (cancel_first) CancelSuperDiagonal(l, k);
      if (l == k) {
        // Converged; singular values are made non-negative.
        if (w_[k] < 0.0) {
          w_[k] = -w_[k];
          if (v_) ScaleF64(VCol(k), -1.0, n_);
        }
        break;
      }
      if (sweeps == max_sweeps) return k;
      Sweep(l, k);
    }
  }
  return -1;
}

void ColumnSvd::CancelSuperDiagonal(int l, int k) {
  const int nm = l - 1;
  double c = 0.0, s = 1.0;
  for (int i = l; i <= k; ++i) {
    double f = s * rv1_[i];
    rv1_[i] = c * rv1_[i];
    if (Negligible(f, anorm_)) break;
    double g = w_[i];
    double h = Pythag(f, g);
    w_[i] = h;
    h = 1.0 / h;
    c = g * h;
    s = -f * h;
    if (v_) RotateF64(Col(nm), Col(i), c, s, m_);
  }
}

void ColumnSvd::Sweep(int l, int k) {
  double z = w_[k];
  double x = w_[l];
  const int nm = k - 1;
  double y = w_[nm];
  double g = rv1_[nm];
  double h = rv1_[k];
  double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
  g = std::fabs(Pythag(f, 1.0));
  f = ((x - z) * (x + z) + h * ((y / (f + SignOf(g, f))) - h)) / x;
  double c = 1.0, s = 1.0;
  for (int j = l; j <= nm; ++j) {
    const int i = j + 1;
    g = rv1_[i];
    y = w_[i];
    h = s * g;
    g = c * g;
    z = Pythag(f, h);
    rv1_[j] = z;
    c = f / z;
    s = h / z;
    f = x * c + g * s;
    g = g * c - x * s;
    h = y * s;
    y *= c;
    if (v_) RotateF64(VCol(j), VCol(i), c, s, n_);
    z = Pythag(f, h);
    w_[j] = z;
    if (z != 0.0) {
      z = 1.0 / z;
      c = f * z;
      s = h * z;
    }
    f = c * g + s * y;
    x = c * y - s * g;
    if (v_) RotateF64(Col(j), Col(i), c, s, m_);
  }
  rv1_[l] = 0.0;
  rv1_[k] = f;
  w_[k] = x;
}

}  // namespace

void SetSvdSweepLimitForTest(int limit) { sweep_limit.store(limit); }

double Pythag(double a, double b) {
  double absa = std::fabs(a), absb = std::fabs(b);
  if (absa > absb) {
    double r = absb / absa;
    return a * std::sqrt(1.0 + r * r);
  }
  if (b != 0.0) {
    double r = absa / absb;
    return b * std::sqrt(1.0 + r * r);
  }
  return a;
}

int SingularValueDecompose(double* a, double* v, int m, int n, double* w, double* work) {
  if (m < 0 || n < 0) return -1;
  // The column-major algorithm runs on the transposed storage: in place for a square array,
  // through a copy otherwise. So both layouts give the same bits.
  const int64_t mn = static_cast<int64_t>(m) * n;
  const bool square = m == n;
  const int64_t tmp_count = m > n ? m : n;
  Scratch scratch((work ? 0 : n) + tmp_count + (square ? 0 : mn));
  double* rv1 = work ? work : scratch.get() + tmp_count + (square ? 0 : mn);
  double* tmp = scratch.get();
  double* cols = a;
  if (square) {
    TransposeSquareInPlace(a, n);
  } else {
    cols = scratch.get() + tmp_count;
    Transpose(a, cols, m, n);
  }
  int result = ColumnSvd(cols, v, m, n, w, rv1, tmp, nullptr).Run();
  if (square) {
    TransposeSquareInPlace(a, n);
  } else {
    Transpose(cols, a, n, m);
  }
  TransposeSquareInPlace(v, n);
  return result;
}

int SingularValueDecomposeByColumns(double* a, double* v, int m, int n, double* w,
                                    const int* cancel) {
  if (m < 0 || n < 0) return -1;
  if (static_cast<int64_t>(m) * n < kSvdCancelMinElements) cancel = nullptr;
  if (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0) return kSvdCancelled;
  const int64_t tmp_count = m > n ? m : n;
  std::unique_ptr<double[]> scratch(new double[n + tmp_count]);
  return ColumnSvd(a, v, m, n, w, scratch.get() + tmp_count, scratch.get(), cancel).Run();
}


int SingularValuesByColumns(double* a, int m, int n, double* w) {
  if (m < 0 || n < 0) return -1;
  const int64_t tmp_count = m > n ? m : n;
  Scratch scratch(n + tmp_count);
  return ColumnSvd(a, nullptr, m, n, w, scratch.get() + tmp_count, scratch.get(), nullptr).Run();
}

}  // namespace molt
