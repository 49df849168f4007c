#include "solver/cholesky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "foundation/thread_pool.h"
#include "foundation/ui_services.h"
#include "solver/chol_blocked.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

// Installs a pool of `workers` threads (none for 0) for one test and restores the old one.
class ScopedPool {
 public:
  explicit ScopedPool(int32_t workers)
      : pool_(workers > 0 ? new ThreadPool(workers, workers) : nullptr),
        saved_(SetThreadPool(pool_.get())) {}
  ~ScopedPool() { SetThreadPool(saved_); }

 private:
  std::unique_ptr<ThreadPool> pool_;
  ThreadPool* saved_;
};

Matrix FromRows(int64_t m, std::initializer_list<double> values) {
  Matrix a(m, static_cast<int64_t>(values.size()) / m);
  std::copy(values.begin(), values.end(), a.data);
  return a;
}

Matrix Vector(std::initializer_list<double> values) { return FromRows(values.size(), values); }

// A = L L^T + m I for a random lower L: well conditioned.
Matrix RandomSpd(int64_t m, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix l(m, m);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j <= i; ++j) l(i, j) = dist(rng);
  }
  Matrix a(m, m);
  a.SetProductABt(l, l);
  for (int64_t i = 0; i < m; ++i) a(i, i) += static_cast<double>(m);
  return a;
}

Matrix RandomVector(int64_t m, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix b(m, 1);
  for (int64_t i = 0; i < m; ++i) b(i) = dist(rng);
  return b;
}

// max |A x - b| over the rows, with A's lower triangle read as the symmetric matrix.
double Residual(const Matrix& a, const Matrix& x, const Matrix& b) {
  double worst = 0;
  for (int64_t i = 0; i < a.m; ++i) {
    double s = 0;
    for (int64_t j = 0; j < a.m; ++j) s += (j <= i ? a(i, j) : a(j, i)) * x(j);
    worst = std::max(worst, std::fabs(s - b(i)));
  }
  return worst;
}

// The textbook Cholesky factor, for checking.
Matrix ReferenceFactor(const Matrix& a) {
  Matrix l(a.m, a.m);
  for (int64_t j = 0; j < a.m; ++j) {
    double d = a(j, j);
    for (int64_t k = 0; k < j; ++k) d -= l(j, k) * l(j, k);
    l(j, j) = std::sqrt(d);
    for (int64_t i = j + 1; i < a.m; ++i) {
      double s = a(i, j);
      for (int64_t k = 0; k < j; ++k) s -= l(i, k) * l(j, k);
      l(i, j) = s / l(j, j);
    }
  }
  return l;
}

bool SameBits(const Matrix& a, const Matrix& b) {
  return a.count == b.count && std::memcmp(a.data, b.data, a.count * sizeof(double)) == 0;
}

int FastSolve(Matrix a, Matrix& x, const Matrix& b, std::vector<int32_t> starts,
              std::vector<uint8_t>& pattern, const int32_t* cancel = nullptr) {
  CholWorkspace ws;
  return FastCholSolve(a, x, b, static_cast<int32_t>(starts.size()) - 1, starts.data(),
                       pattern.data(), &ws, cancel);
}

TEST(CholeskyTest, OneByOneSystems) {
  Matrix x(1, 1);
  const Matrix b = Vector({3.0});
  std::vector<uint8_t> pattern(1, 0);
  EXPECT_EQ(FastSolve(Vector({4.0}), x, b, {0, 1}, pattern), -1);
  EXPECT_EQ(x(0), 0.75);
  x(0) = 9;
  EXPECT_EQ(CholSolve(Vector({4.0}), x, b, nullptr, nullptr), 0);
  EXPECT_EQ(x(0), 0.75);

  for (double bad : {0.0, -2.0}) {
    x(0) = 9;
    EXPECT_EQ(FastSolve(Vector({bad}), x, b, {0, 1}, pattern), 0);
    EXPECT_EQ(CholSolve(Vector({bad}), x, b, nullptr, nullptr), 1);
    EXPECT_EQ(x(0), 9.0);  // untouched on failure
  }
}

TEST(CholeskyTest, HandWorkedSystemGivesItsFactorAndSolution) {
  // L = [2 0 0; 6 1 0; -8 5 3], x = (1, 2, 3): every step is exact in floating point.
  const Matrix a = FromRows(3, {4, 12, -16, 12, 37, -43, -16, -43, 98});
  const Matrix b = Vector({-20, -43, 192});
  for (std::vector<int32_t> starts : {std::vector<int32_t>{0, 3}, {0, 1, 3}, {0, 1, 2, 3}}) {
    Matrix factor;
    factor.CopyFrom(a);
    Matrix x(3, 1);
    std::vector<uint8_t> pattern(9, 1);
    CholWorkspace ws;
    ASSERT_EQ(FastCholSolve(factor, x, b, static_cast<int32_t>(starts.size()) - 1, starts.data(),
                            pattern.data(), &ws, nullptr),
              -1);
    const double expected_l[3][3] = {{2, 0, 0}, {6, 1, 0}, {-8, 5, 3}};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j <= i; ++j) EXPECT_EQ(factor(i, j), expected_l[i][j]) << i << "," << j;
      EXPECT_EQ(x(i), i + 1.0);
    }
  }
  Matrix x(3, 1);
  ASSERT_EQ(CholSolve(a, x, b, nullptr, nullptr), 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x(i), i + 1.0, 1e-12);
  EXPECT_EQ(a(2, 2), 98.0);  // the plain solve leaves A alone
}

TEST(CholeskyTest, BreakdownReportsItsRow) {
  // Blocks of 2, 4 and 3 rows. Lowering a(4, 4) by more than its pivot (a(4, 4) less the
  // squares taken from it by the rows above) makes the pivot of the third row of the second
  // block negative and leaves the rows before it alone.
  const int64_t m = 9;
  Matrix a = RandomSpd(m, 5);
  const Matrix l = ReferenceFactor(a);
  a(4, 4) -= l(4, 4) * l(4, 4) + 1.0;
  const Matrix b = RandomVector(m, 6);
  Matrix x(m, 1);
  x(0) = 7;
  std::vector<uint8_t> pattern(9, 1);
  EXPECT_EQ(FastSolve(std::move(a), x, b, {0, 2, 6, 9}, pattern), 4);
  EXPECT_EQ(x(0), 7.0);

  // The plain solve counts in its diagonal order: 5, 3, then -1 fails at position 2.
  const Matrix d = FromRows(3, {5, 0, 0, 0, -1, 0, 0, 0, 3});
  Matrix x3(3, 1);
  EXPECT_EQ(CholSolve(d, x3, Vector({1, 1, 1}), nullptr, nullptr), 3 - 2);
}

// A breakdown deep in a system large enough for the steps to go to the pool is reported the
// same way with and without threads.
TEST(CholeskyTest, BreakdownIsTheSameOnAnyPool) {
  const int64_t m = 300;
  Matrix a = RandomSpd(m, 300);
  const Matrix l = ReferenceFactor(a);
  a(200, 200) -= l(200, 200) * l(200, 200) + 1.0;
  const Matrix b = RandomVector(m, 301);
  std::vector<int32_t> starts;
  for (int32_t s = 0; s < m; s += 48) starts.push_back(s);
  starts.push_back(static_cast<int32_t>(m));
  int plain[2];
  for (int run = 0; run < 2; ++run) {
    ScopedPool pool(run == 0 ? 0 : 8);
    Matrix x(m, 1);
    std::vector<uint8_t> pattern(starts.size() * starts.size(), 1);
    Matrix copy;
    copy.CopyFrom(a);
    EXPECT_EQ(FastSolve(std::move(copy), x, b, starts, pattern), 200);
    plain[run] = CholSolve(a, x, b, nullptr, nullptr);
    EXPECT_GT(plain[run], 0);
  }
  EXPECT_EQ(plain[0], plain[1]);
}

TEST(CholeskyTest, PatternGainsTheFillIn) {
  // Three blocks of 3; block (2, 1) of A is zero, (1, 0) and (2, 0) are not, so the factor
  // fills (2, 1) in.
  const int64_t m = 9;
  Matrix a = RandomSpd(m, 11);
  for (int64_t i = 6; i < 9; ++i) {
    for (int64_t j = 3; j < 6; ++j) a(i, j) = a(j, i) = 0;
  }
  const Matrix b = RandomVector(m, 12);
  Matrix x(m, 1);
  std::vector<uint8_t> pattern = {0, 0, 0, 1, 0, 0, 1, 0, 0};
  ASSERT_EQ(FastSolve(Matrix(std::move(a)), x, b, {0, 3, 6, 9}, pattern), -1);
  EXPECT_EQ(pattern, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
}

TEST(CholeskyTest, SparsePatternsSkipZeroBlocks) {
  // Block (1, 0) and (2, 1) zero: no fill-in, and the blocks the pattern skips are never
  // touched, yet the full-row substitution solves the system.
  const int64_t m = 9;
  Matrix a = RandomSpd(m, 21);
  auto zero = [&a](int64_t r, int64_t c) {
    for (int64_t i = r; i < r + 3; ++i) {
      for (int64_t j = c; j < c + 3; ++j) a(i, j) = a(j, i) = 0;
    }
  };
  zero(3, 0);
  zero(6, 3);
  Matrix copy;
  copy.CopyFrom(a);
  const Matrix b = RandomVector(m, 22);
  Matrix x(m, 1);
  std::vector<uint8_t> pattern = {0, 0, 0, 0, 0, 0, 1, 0, 0};
  ASSERT_EQ(FastSolve(std::move(copy), x, b, {0, 3, 6, 9}, pattern), -1);
  EXPECT_EQ(pattern, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_LT(Residual(a, x, b), 1e-12);

  // Block-diagonal: every diagonal block factors on its own.
  zero(6, 0);
  copy.CopyFrom(a);
  std::vector<uint8_t> none(9, 0);
  ASSERT_EQ(FastSolve(std::move(copy), x, b, {0, 3, 6, 9}, none), -1);
  EXPECT_EQ(none, std::vector<uint8_t>(9, 0));
  EXPECT_LT(Residual(a, x, b), 1e-12);
}

TEST(CholeskyTest, CancelLeavesXUntouched) {
  const Matrix a = RandomSpd(100, 3);
  const Matrix b = RandomVector(100, 4);
  Matrix x(100, 1);
  x(0) = 5;
  const int32_t stop = 2;
  std::vector<uint8_t> pattern(4, 1);
  {
    HeadlessUi ui;
    ScopedUi scope(&ui);
    EXPECT_EQ(FastSolve(Matrix(FromRows(1, {0})), x, b, {0, 1}, pattern), 0);  // x is 100 x 1
    auto log = ui.TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().text.find("x.m == m && x.n == 1"), std::string::npos);
  }
  Matrix copy;
  copy.CopyFrom(a);
  EXPECT_EQ(FastSolve(std::move(copy), x, b, {0, 50, 100}, pattern, &stop), kCholCancelled);
  EXPECT_EQ(CholSolve(a, x, b, nullptr, &stop), 101);
  EXPECT_EQ(x(0), 5.0);
}

TEST(CholeskyTest, NanPivotReachesTheSolution) {
  Matrix x(2, 1);
  std::vector<uint8_t> pattern(1, 0);
  EXPECT_EQ(FastSolve(FromRows(2, {NAN, 0, 1, 4}), x, Vector({1, 1}), {0, 2}, pattern), -1);
  EXPECT_TRUE(std::isnan(x(0)));
  EXPECT_EQ(CholSolve(FromRows(2, {NAN, 0, 1, 4}), x, Vector({1, 1}), nullptr, nullptr), 0);
  EXPECT_TRUE(std::isnan(x(0)) || std::isnan(x(1)));
}

// The dense factorisation works in panels of four columns; each element still receives its
// updates one column after the other, so the bits are those of the column-by-column method.
TEST(CholeskyTest, DenseBlockFactorMatchesTheColumnByColumnMethod) {
  for (int n : {1, 3, 4, 5, 7, 8, 48, 61}) {
    const Matrix a = RandomSpd(n, 70 + n);
    Matrix ref;
    ref.CopyFrom(a);
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
      double* ai = ref.data + i * n;
      const double d = std::sqrt(ai[i]);
      ai[i] = d;
      const double r = 1.0 / d;
      for (int k = i + 1; k < n; ++k) {
        double* ak = ref.data + k * n;
        const double l = ak[i] * r;
        ak[i] = l;
        s[k] = l;
        AxpyF64(ak + i + 1, -l, s.data() + i + 1, k - i);
      }
    }
    Matrix got;
    got.CopyFrom(a);
    std::vector<double> scratch(kCholDensePanel * n);
    ASSERT_EQ(CholFactorDense(got.data, n, n, scratch.data()), n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j <= i; ++j)
        ASSERT_EQ(std::memcmp(&got(i, j), &ref(i, j), sizeof(double)), 0)
            << n << ": " << i << "," << j;
      for (int j = i + 1; j < n; ++j) EXPECT_EQ(got(i, j), a(i, j));  // upper triangle untouched
    }
  }
}

// The bundle's system at a realistic size: blocks of 48 (with a remainder and a global block)
// for the fast solve and the plain solve's own blocks, on no pool and on eight threads.
TEST(CholeskyTest, BlockedAndPlainAgreeOnAnyPool) {
  const int64_t m = 600;
  const Matrix a = RandomSpd(m, 600);
  const Matrix b = RandomVector(m, 601);
  std::vector<int32_t> starts;
  for (int32_t s = 0; s < 590; s += 48) starts.push_back(s);
  starts.push_back(590);
  starts.push_back(600);
  const int32_t nblk = static_cast<int32_t>(starts.size()) - 1;

  Matrix fast[2], plain[2];
  for (int run = 0; run < 2; ++run) {
    ScopedPool pool(run == 0 ? 0 : 8);
    CholWorkspace ws;
    Matrix copy;
    copy.CopyFrom(a);
    std::vector<uint8_t> pattern(nblk * nblk, 1);
    fast[run] = Matrix(m, 1);
    plain[run] = Matrix(m, 1);
    ASSERT_EQ(FastCholSolve(copy, fast[run], b, nblk, starts.data(), pattern.data(), &ws, nullptr),
              -1);
    ASSERT_EQ(CholSolve(a, plain[run], b, &ws, nullptr), 0);
    // The workspace is reused by a second, smaller solve.
    Matrix small = RandomSpd(70, 9), xs(70, 1);
    ASSERT_EQ(CholSolve(small, xs, RandomVector(70, 10), &ws, nullptr), 0);
  }
  for (int64_t i = 0; i < m; ++i) EXPECT_NEAR(fast[0](i), plain[0](i), 1e-9);
  EXPECT_LT(Residual(a, fast[0], b), 1e-9);
  EXPECT_TRUE(SameBits(fast[0], fast[1]));
  EXPECT_TRUE(SameBits(plain[0], plain[1]));
}

}  // namespace
}  // namespace molt
