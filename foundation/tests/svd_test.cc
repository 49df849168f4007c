#include "foundation/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace molt {
namespace {

using Doubles = std::vector<double>;

// A row-major m x n matrix of uniform values in [-1, 1].
Doubles RandomMatrix(int m, int n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Doubles a(static_cast<size_t>(m) * n);
  for (double& x : a) x = dist(rng);
  return a;
}

Doubles Transposed(const Doubles& a, int rows, int cols) {
  Doubles t(a.size());
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) t[static_cast<size_t>(j) * rows + i] = a[i * cols + j];
  }
  return t;
}

double MaxAbs(const Doubles& a) {
  double best = 0.0;
  for (double x : a) best = std::max(best, std::fabs(x));
  return best;
}

// The largest element of |U * diag(w) * V^T - A| (all row-major).
double ReconstructionError(const Doubles& a, const Doubles& u, const Doubles& w, const Doubles& v,
                           int m, int n) {
  double worst = 0.0;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += u[i * n + k] * w[k] * v[j * n + k];
      worst = std::max(worst, std::fabs(s - a[i * n + j]));
    }
  }
  return worst;
}

// The largest element of |X^T X - I| for the columns of a row-major rows x cols X.
double OrthonormalityError(const Doubles& x, int rows, int cols) {
  double worst = 0.0;
  for (int p = 0; p < cols; ++p) {
    for (int q = 0; q < cols; ++q) {
      double s = 0.0;
      for (int i = 0; i < rows; ++i) s += x[i * cols + p] * x[i * cols + q];
      worst = std::max(worst, std::fabs(s - (p == q ? 1.0 : 0.0)));
    }
  }
  return worst;
}

struct Decomposition {
  Doubles u, v, w;
  int result;
};

Decomposition Decompose(const Doubles& a, int m, int n) {
  Decomposition d{a, Doubles(static_cast<size_t>(n) * n), Doubles(n), 0};
  d.result = SingularValueDecompose(d.u.data(), d.v.data(), m, n, d.w.data());
  return d;
}

TEST(SvdTest, SmallExactCases) {
  // diag(2, -5, 1): values in diagonal order, made non-negative by flipping V's column.
  Decomposition d = Decompose({2, 0, 0, 0, -5, 0, 0, 0, 1}, 3, 3);
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.w, (Doubles{2, 5, 1}));
  EXPECT_EQ(d.u, (Doubles{-1, 0, 0, 0, -1, 0, 0, 0, -1}));
  EXPECT_EQ(d.v, (Doubles{-1, 0, 0, 0, 1, 0, 0, 0, -1}));

  d = Decompose({-3}, 1, 1);
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.w, Doubles{3});
  EXPECT_EQ(d.u, Doubles{-1});
  EXPECT_EQ(d.v, Doubles{1});

  // All zeros converge at once (every element is negligible against a zero norm).
  d = Decompose(Doubles(6, 0.0), 3, 2);
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.w, (Doubles{0, 0}));
  EXPECT_EQ(d.u, (Doubles{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(d.v, (Doubles{1, 0, 0, 1}));
}

TEST(SvdTest, RandomMatricesReconstruct) {
  struct Shape {
    int m, n;
  };
  for (Shape s : {Shape{1, 1}, Shape{2, 2}, Shape{3, 2}, Shape{6, 6}, Shape{7, 3}, Shape{12, 12},
                  Shape{17, 17}, Shape{40, 9}, Shape{64, 64}, Shape{200, 50}, Shape{3, 5}}) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
    Doubles a = RandomMatrix(s.m, s.n, 100 * s.m + s.n);
    Decomposition d = Decompose(a, s.m, s.n);
    ASSERT_EQ(d.result, -1);
    EXPECT_LE(ReconstructionError(a, d.u, d.w, d.v, s.m, s.n), 1e-12 * MaxAbs(a) * s.n);
    EXPECT_LE(OrthonormalityError(d.v, s.n, s.n), 1e-13 * s.n);
    if (s.m >= s.n) {
      EXPECT_LE(OrthonormalityError(d.u, s.m, s.n), 1e-13 * s.n);
    }
    for (double w : d.w) EXPECT_GE(w, 0.0);
  }
}

TEST(SvdTest, RankDeficientInputHasAZeroValue) {
  // Column 2 = column 0 - 2 * column 1.
  Doubles a = RandomMatrix(5, 3, 7);
  for (int i = 0; i < 5; ++i) a[i * 3 + 2] = a[i * 3] - 2 * a[i * 3 + 1];
  Decomposition d = Decompose(a, 5, 3);
  ASSERT_EQ(d.result, -1);
  int zeros = 0;
  for (double w : d.w) zeros += w < 1e-14;
  EXPECT_EQ(zeros, 1);
  EXPECT_LE(ReconstructionError(a, d.u, d.w, d.v, 5, 3), 1e-14);
}

TEST(SvdTest, BothLayoutsGiveTheSameBits) {
  for (int m : {4, 9, 30}) {
    for (int n : {1, 4, 9}) {
      if (n > m) continue;
      Doubles a = RandomMatrix(m, n, 31 * m + n);
      Decomposition rows = Decompose(a, m, n);
      Doubles u = Transposed(a, m, n), v(static_cast<size_t>(n) * n), w(n);
      ASSERT_EQ(SingularValueDecomposeByColumns(u.data(), v.data(), m, n, w.data()), -1);
      EXPECT_EQ(std::memcmp(w.data(), rows.w.data(), n * sizeof(double)), 0);
      EXPECT_EQ(Transposed(u, n, m), rows.u);
      EXPECT_EQ(Transposed(v, n, n), rows.v);
    }
  }
}

TEST(SvdTest, CallerWorkVectorGivesTheSameResult) {
  Doubles a = RandomMatrix(8, 5, 3);
  Decomposition inside = Decompose(a, 8, 5);
  Doubles u = a, v(25), w(5), work(5);
  ASSERT_EQ(SingularValueDecompose(u.data(), v.data(), 8, 5, w.data(), work.data()), -1);
  EXPECT_EQ(u, inside.u);
  EXPECT_EQ(w, inside.w);
  EXPECT_EQ(v, inside.v);
}

TEST(SvdTest, ExtremeMagnitudesStillConverge) {
  // The shift squares singular values; without prescaling these overflow or underflow and the
  // sweeps never converge. Scaling by powers of two leaves U and V bit for bit the same.
  Doubles a = RandomMatrix(5, 4, 11);
  Decomposition base = Decompose(a, 5, 4);
  for (int exponent : {600, 1000, -600, -1000}) {
    SCOPED_TRACE(exponent);
    Doubles scaled = a;
    for (double& x : scaled) x = std::ldexp(x, exponent);
    Decomposition d = Decompose(scaled, 5, 4);
    ASSERT_EQ(d.result, -1);
    EXPECT_EQ(d.u, base.u);
    EXPECT_EQ(d.v, base.v);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::ldexp(d.w[k], -exponent), base.w[k]);
  }
  // Subnormal elements have lost precision already, but the decomposition still converges.
  Doubles tiny = a;
  for (double& x : tiny) x = std::ldexp(x, -1060);
  Decomposition d = Decompose(tiny, 5, 4);
  ASSERT_EQ(d.result, -1);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(std::ldexp(d.w[k], 1060), base.w[k], 1e-3);
}

TEST(SvdTest, NonConvergenceReturnsTheValueIndex) {
  Doubles a = RandomMatrix(4, 4, 5);
  SetSvdSweepLimitForTest(0);
  Decomposition d = Decompose(a, 4, 4);
  Doubles u = Transposed(a, 4, 4), v(16), w(4);
  int by_columns = SingularValueDecomposeByColumns(u.data(), v.data(), 4, 4, w.data());
  SetSvdSweepLimitForTest(kSvdMaxSweeps);
  EXPECT_EQ(d.result, 3);  // the last value is diagonalised first
  EXPECT_EQ(by_columns, 3);
  EXPECT_EQ(Decompose(a, 4, 4).result, -1);
}

// The values-only routine against the full decomposition, in both layouts: the same bits and
// the same result code, which is returned.
int ExpectSameValues(const Doubles& a, int m, int n) {
  Decomposition rows = Decompose(a, m, n);
  Doubles full_cols = Transposed(a, m, n), v(static_cast<size_t>(n) * n), full_w(n);
  const int full_code =
      SingularValueDecomposeByColumns(full_cols.data(), v.data(), m, n, full_w.data());
  Doubles cols = Transposed(a, m, n), w(n, -7.0);
  EXPECT_EQ(SingularValuesByColumns(cols.data(), m, n, w.data()), rows.result);
  EXPECT_EQ(full_code, rows.result);
  EXPECT_EQ(std::memcmp(w.data(), rows.w.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(w.data(), full_w.data(), n * sizeof(double)), 0);
  return rows.result;
}

TEST(SvdTest, ValuesAloneAreTheFullDecompositionsBits) {
  struct Shape {
    int m, n;
  };
  for (Shape s : {Shape{1, 1}, Shape{3, 2}, Shape{6, 6}, Shape{12, 12}, Shape{40, 9},
                  Shape{64, 64}, Shape{200, 50}, Shape{3, 5}}) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
    const Doubles a = RandomMatrix(s.m, s.n, 7 * s.m + s.n);
    {
      SCOPED_TRACE("random");
      ExpectSameValues(a, s.m, s.n);
    }
    if (s.n >= 3) {
      // Rank deficient: every third column a combination of the two before it.
      Doubles d = a;
      for (int i = 0; i < s.m; ++i) {
        for (int j = 2; j < s.n; j += 3) d[i * s.n + j] = d[i * s.n + j - 2] - 2 * d[i * s.n + j - 1];
      }
      SCOPED_TRACE("rank deficient");
      ExpectSameValues(d, s.m, s.n);
    }
    // Badly scaled: rows and columns spread over 1e-150 .. 1e150, and the whole matrix taken
    // beyond the range where it is prescaled (2^+-450), subnormal elements included.
    Doubles bad = a;
    for (int i = 0; i < s.m; ++i) {
      for (int j = 0; j < s.n; ++j) bad[i * s.n + j] *= std::pow(10.0, (i * 37 + j * 91) % 301 - 150);
    }
    {
      SCOPED_TRACE("badly scaled");
      ExpectSameValues(bad, s.m, s.n);
    }
    for (int exponent : {451, 600, 1000, -451, -600, -1000, -1060}) {
      SCOPED_TRACE(exponent);
      Doubles scaled = a;
      for (double& x : scaled) x = std::ldexp(x, exponent);
      ExpectSameValues(scaled, s.m, s.n);
    }
  }
  // Zeros, a single non-finite element and a matrix that does not converge in the sweeps
  // allowed: the same result code and the same (partial) values.
  EXPECT_EQ(ExpectSameValues(Doubles(6, 0.0), 3, 2), -1);
  Doubles nan = RandomMatrix(4, 3, 9);
  nan[4] = std::nan("");
  ExpectSameValues(nan, 4, 3);
  SetSvdSweepLimitForTest(1);
  EXPECT_NE(ExpectSameValues(RandomMatrix(9, 9, 5), 9, 9), -1);
  SetSvdSweepLimitForTest(kSvdMaxSweeps);
}

TEST(SvdTest, NonFiniteInputEndsWithoutLooping) {
  Doubles a = RandomMatrix(4, 3, 9);
  a[4] = std::nan("");
  Decomposition d = Decompose(a, 4, 3);
  EXPECT_EQ(d.result, -1);
}

TEST(SvdTest, CancelFlagIsHonouredOnlyForLargeSystems) {
  const int cancel = 2;
  // 400 x 400 reaches the threshold: nothing is touched.
  const int big = 400;
  Doubles a = RandomMatrix(big, big, 1);
  Doubles u = a, v(static_cast<size_t>(big) * big, -7.0), w(big, -7.0);
  EXPECT_EQ(SingularValueDecomposeByColumns(u.data(), v.data(), big, big, w.data(), &cancel),
            kSvdCancelled);
  EXPECT_EQ(u, a);
  EXPECT_EQ(w, Doubles(big, -7.0));

  // Below the threshold the flag is ignored.
  Doubles s = RandomMatrix(20, 20, 2);
  Doubles su = s, sv(400), sw(20);
  EXPECT_EQ(SingularValueDecomposeByColumns(su.data(), sv.data(), 20, 20, sw.data(), &cancel), -1);
}

TEST(SvdTest, PythagCarriesTheSign) {
  EXPECT_EQ(Pythag(3.0, 4.0), 5.0);
  EXPECT_EQ(Pythag(-4.0, 3.0), -5.0);
  EXPECT_EQ(Pythag(3.0, -4.0), -5.0);
  EXPECT_EQ(Pythag(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(Pythag(3e200, 4e200), 5e200);  // no overflow
}

}  // namespace
}  // namespace molt
