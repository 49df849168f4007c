/*
 * Tests the dense Matrix type and its singular value routines against hand-worked results, random
 * matrices and algebraic identities. Make and Random fill data in row-major order, and fixed seeds
 * make every run identical. The solvers and pseudo-inverses return how many singular values the
 * cut dropped, or -1 on failure. SetSvdSweepLimitForTest forces non-convergence so that each
 * operation's failure result can be checked. Shape checks reach the headless UI as asserts, and
 * CheckTexts pulls out their condition texts.
 */
#include "foundation/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/svd.h"
#include "foundation/ui_services.h"

namespace molt {
namespace {

// Values fill data row by row, so Make(2, 3, {1, 2, 3, 4, 5, 6}) has row 0 = 1 2 3; missing values
// stay at the zero the constructor writes.
Matrix Make(int64_t m, int64_t n, std::initializer_list<double> values) {
  Matrix a(m, n);
  int64_t i = 0;
  for (double v : values) a.data[i++] = v;
  return a;
}

Matrix Random(int64_t m, int64_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix a(m, n);
  for (int64_t i = 0; i < a.count; ++i) a.data[i] = dist(rng);
  return a;
}

std::vector<double> Elements(const Matrix& a) {
  return std::vector<double>(a.data, a.data + a.count);
}

// The texts of the failed checks since the last call.
std::vector<std::string> CheckTexts(HeadlessUi& ui) {
  std::vector<std::string> texts;
  // TakeLog empties the log, so each call sees only the checks raised since the previous one.
  for (const auto& asked : ui.TakeLog()) {
    if (asked.kind != "assert") continue;
    // The condition text lies between the first and second carriage returns of an assert message.
    std::string t = asked.text.substr(asked.text.find('\r') + 1);
    texts.push_back(t.substr(0, t.find('\r')));
  }
  return texts;
}

class MatrixTest : public ::testing::Test {
 protected:
  HeadlessUi ui_;
  ScopedUi scope_{&ui_};
};

// Storage and elementary operations.

TEST_F(MatrixTest, ResizeKeepsThePrefixAndGrowOnlyNeverShrinks) {
  Matrix a = Make(2, 3, {1, 2, 3, 4, 5, 6});
  // Growing 2x3 to 3x3 keeps the six existing values at the front in data order.
  a.Resize(3, 3);
  EXPECT_EQ(a.count, 9);
  EXPECT_EQ(std::vector<double>(a.data, a.data + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  Matrix work;
  work.ResizeGrowOnly(4, 4);
  double* block = work.data;
  // Shrinking keeps the 16-element block, and growing back to 4x4 fits in it, so the pointer never
  // changes.
  work.ResizeGrowOnly(2, 3);
  EXPECT_EQ(work.data, block);
  EXPECT_EQ(work.m, 2);
  EXPECT_EQ(work.n, 3);
  EXPECT_EQ(work.count, 6);
  work.ResizeGrowOnly(4, 4);
  EXPECT_EQ(work.data, block);

  Matrix moved(std::move(a));
  EXPECT_EQ(moved.m, 3);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
}

TEST_F(MatrixTest, IdentityAndDiagonal) {
  Matrix a = Make(2, 3, {7, 7, 7, 7, 7, 7});
  a.SetIdentity();
  EXPECT_EQ(Elements(a), (std::vector<double>{1, 0, 0, 0, 1, 0}));
  a.SetDiagonal(4);
  EXPECT_EQ(Elements(a), (std::vector<double>{4, 0, 0, 0, 4, 0}));
}

TEST_F(MatrixTest, BlocksAndProducts) {
  Matrix src = Make(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Matrix block(2, 2);
  // Copies the 2x2 block at row 1, column 2: 7 8 from row 1 and 11 12 from row 2.
  block.GetBlock(src, 1, 2);
  EXPECT_EQ(Elements(block), (std::vector<double>{7, 8, 11, 12}));
  // Adds that block at row 0, column 1: 2+7=9, 3+8=11, 6+11=17, 7+12=19.
  src.AddBlock(0, 1, block);
  EXPECT_EQ(Elements(src), (std::vector<double>{1, 9, 11, 4, 5, 17, 19, 8, 9, 10, 11, 12}));

  Matrix A = Make(2, 3, {1, 2, 3, 4, 5, 6});
  Matrix B = Make(3, 2, {7, 8, 9, 10, 11, 12});
  Matrix C(2, 2);
  C.SetProduct(A, B);
  // Row 0 of A times the columns of B gives 1*7+2*9+3*11=58 and 1*8+2*10+3*12=64.
  EXPECT_EQ(Elements(C), (std::vector<double>{58, 64, 139, 154}));
  // SubtractProduct takes A*B away from C's current values, which leaves zeros.
  C.SubtractProduct(A, B);
  EXPECT_EQ(Elements(C), (std::vector<double>{0, 0, 0, 0}));
  Matrix Bt = Make(2, 3, {7, 9, 11, 8, 10, 12});
  C.SetProductABt(A, Bt);
  EXPECT_EQ(Elements(C), (std::vector<double>{58, 64, 139, 154}));
  Matrix At = Make(3, 2, {1, 4, 2, 5, 3, 6});
  C.SetProductAtB(At, B);
  EXPECT_EQ(Elements(C), (std::vector<double>{58, 64, 139, 154}));

  Matrix x = Make(3, 1, {1, 2, 2}), y = Make(3, 1, {1, 2, 5});
  EXPECT_EQ(Matrix::Dot(x, y), 15.0);
  EXPECT_EQ(x.Norm(), 3.0);
  EXPECT_EQ(x.DistanceTo(y), 3.0);
  EXPECT_EQ(Make(2, 2, {1, -5, 2, 3}).MaxAbs(), 5.0);
  EXPECT_EQ(Matrix().MaxAbs(), 0.0);
}

TEST_F(MatrixTest, Rotation3IsRxRyRz) {
  const double x = 0.3, y = -1.1, z = 2.0;
  Matrix angles = Make(3, 1, {x, y, z});
  Matrix r(4, 4);
  r.SetRotation3(angles);
  Matrix rx = Make(3, 3, {1, 0, 0, 0, std::cos(x), -std::sin(x), 0, std::sin(x), std::cos(x)});
  Matrix ry = Make(3, 3, {std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y)});
  Matrix rz = Make(3, 3, {std::cos(z), -std::sin(z), 0, std::sin(z), std::cos(z), 0, 0, 0, 1});
  Matrix rxy(3, 3), expected(3, 3);
  rxy.SetProduct(rx, ry);
  expected.SetProduct(rxy, rz);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r(i, j), expected(i, j), 1e-15);
  }
  // r starts zero-filled, so a zero here shows the fourth row and column were not written.
  EXPECT_EQ(r(3, 3), 0.0);  // outside the 3x3 block nothing is written
}

// The singular-value cut.

TEST_F(MatrixTest, CutRule) {
  const double w[4] = {4.0, 1e-7, 0.0, 2.0};
  double winv[4];
  // A negative threshold is relative to the largest value: 1e-6 * 4 = 4e-6, so 1e-7 and 0 are
  // dropped with inverse 0, and the count 2 is returned.
  EXPECT_EQ(CutSingularValues(w, 4, -1e-6, winv), 2);  // t = 4e-6
  EXPECT_EQ(winv[0], 0.25);
  EXPECT_EQ(winv[1], 0.0);
  EXPECT_EQ(winv[3], 0.5);
  // Zero drops only values not above zero, so 1e-7 is kept with inverse 1e7.
  EXPECT_EQ(CutSingularValues(w, 4, 0.0, winv), 1);  // exact zeros only
  EXPECT_EQ(winv[1], 1e7);
  // A positive threshold is absolute: 1e-7, 0 and 2.0 itself are all at or below 2.
  EXPECT_EQ(CutSingularValues(w, 4, 2.0, winv), 3);  // w == t is dropped
  const double nan[2] = {std::nan(""), 1.0};
  EXPECT_EQ(CutSingularValues(nan, 2, 0.0, winv), 1);
  EXPECT_EQ(winv[0], 0.0);
}

// Least squares.

TEST_F(MatrixTest, DependentColumnsGiveTheMinimumNormSolution) {
  // Column 1 is twice column 0 and b equals column 0, so x0 + 2 x1 = 1 has many solutions; the
  // shortest is (1, 2) / 5.
  Matrix a = Make(3, 2, {1, 2, 2, 4, 3, 6});
  Matrix b = Make(3, 1, {1, 2, 3});
  Matrix x(2, 1), w;
  EXPECT_EQ(a.SolveLeastSquaresSV(x, b, -1e-6, &w), 1);
  EXPECT_NEAR(x(0), 0.2, 1e-15);
  EXPECT_NEAR(x(1), 0.4, 1e-15);
  EXPECT_EQ(w.m, 2);
  EXPECT_EQ(w.n, 1);
  // The only nonzero value of this rank-one matrix is its Frobenius norm, sqrt(1+4+4+16+9+36) =
  // sqrt(70).
  EXPECT_NEAR(std::max(w(0), w(1)), std::sqrt(70.0), 1e-13);        // raw values, before the cut
  EXPECT_EQ(Elements(a), (std::vector<double>{1, 2, 2, 4, 3, 6}));  // the matrix is unchanged
}

TEST_F(MatrixTest, ZeroThresholdDropsExactZerosOnly) {
  Matrix b = Make(2, 1, {3, 5});
  Matrix x(2, 1);
  Matrix singular = Make(2, 2, {2, 0, 0, 0});
  // The zero value is dropped, so x(1) is 0 and x(0) = 3 / 2.
  EXPECT_EQ(singular.SolveLeastSquares(x, b, 0.0), 1);
  EXPECT_EQ(Elements(x), (std::vector<double>{1.5, 0}));
  Matrix tiny = Make(2, 2, {2, 0, 0, 1e-300});
  // 1e-300 is above zero and kept, so x(1) = 5 / 1e-300.
  EXPECT_EQ(tiny.SolveLeastSquares(x, b, 0.0), 0);
  EXPECT_DOUBLE_EQ(x(1), 5e300);
}

TEST_F(MatrixTest, AllZeroMatrixDropsEverything) {
  Matrix a(4, 3), b = Make(4, 1, {1, 2, 3, 4}), x(3, 1);
  EXPECT_EQ(a.SolveLeastSquares(x, b, -1e-9), 3);
  EXPECT_EQ(Elements(x), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(a.Rank(-1e-9), 0);
}

TEST_F(MatrixTest, RandomLeastSquaresMatchesTheNormalEquations) {
  for (int64_t n : {1, 3, 6, 12, 30}) {
    // With m = 2n + 3 rows every system is overdetermined, so the check uses the normal equations,
    // with the tolerance scaled by n.
    const int64_t m = 2 * n + 3;
    Matrix a = Random(m, n, n), b = Random(m, 1, n + 1000), x(n, 1);
    ASSERT_EQ(a.SolveLeastSquares(x, b, -1e-12), 0);
    // The residual is orthogonal to every column: A^T (A x - b) = 0.
    Matrix ax(m, 1), r(m, 1), atr(n, 1);
    ax.SetProduct(a, x);
    for (int64_t i = 0; i < m; ++i) r(i) = ax(i) - b(i);
    atr.SetProductAtB(a, r);
    EXPECT_LE(atr.MaxAbs(), 1e-12 * n) << n;
  }
}

TEST_F(MatrixTest, SolveSquareMatchesLeastSquaresOnSymmetricMatrices) {
  const int64_t n = 9;
  Matrix g = Random(n, n, 4), s(n, n);
  s.SetProductAtB(g, g);  // symmetric
  Matrix b = Random(n, 1, 5), x1(n, 1), x2(n, 1), w1, w2;
  EXPECT_EQ(s.SolveLeastSquaresSV(x1, b, -1e-12, &w1), 0);
  EXPECT_EQ(s.SolveSquare(x2, b, -1e-12, &w2, nullptr), 0);
  // The decomposition is the same in both layouts, so the solves agree to the bit.
  EXPECT_EQ(Elements(x1), Elements(x2));
  EXPECT_EQ(Elements(w1), Elements(w2));
}

TEST_F(MatrixTest, SolveSquareCanBeCancelled) {
  const int64_t n = 400;
  Matrix a = Random(n, n, 8), b = Random(n, 1, 9), x(n, 1);
  const int cancel = 2;
  // The flag is already nonzero, so the solve returns -1 and x ends all zero.
  EXPECT_EQ(a.SolveSquare(x, b, -1e-12, nullptr, &cancel), -1);
  EXPECT_EQ(x.MaxAbs(), 0.0);
}

TEST_F(MatrixTest, RankWithARelativeThreshold) {
  Matrix a = Random(4, 3, 2);
  // Column 2 = 0.5 col0 + 3 col1, so the rank is 2; the untouched random matrix has full rank 3.
  for (int i = 0; i < 4; ++i) a(i, 2) = 0.5 * a(i, 0) + 3 * a(i, 1);
  EXPECT_EQ(a.Rank(-1e-9), 2);
  EXPECT_EQ(Random(4, 3, 3).Rank(-1e-9), 3);
}

TEST_F(MatrixTest, RankIsTheCountThatTheFullDecompositionLeaves) {
  // Rank computes the values alone; its answer is the full decomposition's cut, for every
  // threshold rule, on full-rank, deficient and badly scaled matrices and on failure.
  struct Case {
    int64_t m, n;
    int deficient;  // columns made combinations of others
    int exponent;   // power-of-two scale
  };
  for (Case c : {Case{6, 6, 0, 0}, Case{12, 12, 4, 0}, Case{64, 64, 10, 0}, Case{200, 50, 7, 0},
                 Case{30, 8, 3, 700}, Case{30, 8, 3, -700}, Case{9, 9, 0, -1070}}) {
    SCOPED_TRACE(testing::Message() << c.m << "x" << c.n << " " << c.exponent);
    Matrix a = Random(c.m, c.n, c.m + c.n);
    for (int d = 0; d < c.deficient; ++d) {
      // Each of the first deficient columns becomes the same combination of the last two, which
      // stay untouched because deficient is below n - 2 in every case.
      for (int64_t i = 0; i < c.m; ++i) a(i, d) = a(i, c.n - 1) - 0.25 * a(i, c.n - 2);
    }
    // Scaling by 2^700 or 2^-700 pushes values toward overflow or underflow; 2^-1070 puts them in
    // the subnormal range.
    for (int64_t i = 0; i < a.count; ++i) a.data[i] = std::ldexp(a.data[i], c.exponent);
    Matrix U(c.m, c.n), D(c.n, 1), V(c.n, c.n), winv(c.n, 1);
    // In these checks a successful SVD returns -1.
    ASSERT_EQ(a.SVD(U, D, V), -1);
    const double largest = D.MaxAbs();
    // The thresholds cover the relative, zero and absolute rules; the largest value itself drops
    // everything.
    for (double t : {-1e-12, -1e-9, -0.5, 0.0, largest * 1e-10, largest}) {
      SCOPED_TRACE(t);
      EXPECT_EQ(a.Rank(t), c.n - CutSingularValues(D.data, c.n, t, winv.data));
    }
    if (c.exponent == 0) {
      EXPECT_EQ(a.Rank(-1e-9), c.n - c.deficient);
    }
  }
  SetSvdSweepLimitForTest(0);
  // The result is stored first, so the sweep limit is restored before any check and later tests
  // use the normal limit.
  const int rank_on_failure = Random(5, 5, 1).Rank(-1e-9);
  SetSvdSweepLimitForTest(kSvdMaxSweeps);
  EXPECT_EQ(rank_on_failure, 0);
}

TEST_F(MatrixTest, SmallestSingularVectorTakesTheFirstOnTies) {
  // The singular values are 3, 1 and 1; of the two tied 1s, the one from column 1 is chosen.
  Matrix a = Make(4, 3, {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  Matrix v;
  EXPECT_EQ(SmallestSingularVector(a, v), 1.0);
  ASSERT_EQ(v.m, 3);
  EXPECT_EQ(std::fabs(v(1)), 1.0);

  // The null vector of a homogeneous system.
  Matrix h = Random(6, 4, 12);
  // Column 3 = c0 - c1 + 2 c2, so (1, -1, 2, -1) at unit length is a null vector.
  for (int i = 0; i < 6; ++i) h(i, 3) = h(i, 0) - h(i, 1) + 2 * h(i, 2);
  EXPECT_LT(SmallestSingularVector(h, v), 1e-14);
  Matrix hv(6, 1);
  hv.SetProduct(h, v);
  EXPECT_LT(hv.MaxAbs(), 1e-14);
  EXPECT_NEAR(v.Norm(), 1.0, 1e-15);
}

// Pseudo-inverses.

TEST_F(MatrixTest, PseudoInverseSatisfiesThePenroseConditions) {
  Matrix a = Random(7, 4, 21);
  // The last column repeats the sum of the first two, so one value is dropped, and APA = A and PAP
  // = P must still hold.
  for (int i = 0; i < 7; ++i) a(i, 3) = a(i, 0) + a(i, 1);  // rank 3
  Matrix p(4, 7);
  EXPECT_EQ(a.PseudoInverse(p, -1e-10), 1);
  Matrix ap(7, 7), apa(7, 4), pa(4, 4), pap(4, 7);
  ap.SetProduct(a, p);
  apa.SetProduct(ap, a);
  pa.SetProduct(p, a);
  pap.SetProduct(pa, p);
  EXPECT_LT(apa.DistanceTo(a), 1e-13);
  EXPECT_LT(pap.DistanceTo(p), 1e-13);

  Matrix square = Random(5, 5, 22), inverse(5, 5), product(5, 5), id(5, 5);
  EXPECT_EQ(inverse.PseudoInverseSquare(square, -1e-12), 0);
  product.SetProduct(square, inverse);
  id.SetIdentity();
  EXPECT_LT(product.DistanceTo(id), 1e-13);
}

TEST_F(MatrixTest, PseudoInverseWithWorkReusesItsWorkMatrices) {
  Matrix src = Random(6, 6, 30), res(6, 6), U, V, w, winv;
  EXPECT_EQ(res.PseudoInverseWithWork(src, U, V, w, winv, -1e-12), 0);
  const double* blocks[4] = {U.data, V.data, w.data, winv.data};
  Matrix expected(6, 6);
  expected.PseudoInverseSquare(src, -1e-12);
  EXPECT_EQ(Elements(res), Elements(expected));
  // No value is dropped for this random matrix, so each inverse is exactly 1 / w.
  for (int64_t i = 0; i < 6; ++i) EXPECT_EQ(winv(i), 1.0 / w(i));

  Matrix other = Random(6, 6, 31);
  EXPECT_EQ(res.PseudoInverseWithWork(other, U, V, w, winv, -1e-12), 0);
  const double* again[4] = {U.data, V.data, w.data, winv.data};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], blocks[i]);
}

// Failures.

TEST_F(MatrixTest, NonConvergenceGivesEachOperationsFailureResult) {
  Matrix a = Random(5, 5, 40), b = Random(5, 1, 41);
  // Make(5, 1, {7}) sets only v(0); the sentinels 9, 42 and 7 show whether a failing operation
  // clears, keeps or overwrites each output.
  Matrix x = Make(5, 1, {9, 9, 9, 9, 9}), res = Make(5, 5, {}), v = Make(5, 1, {7});
  res(0, 0) = 42;
  Matrix U(5, 5), D(5, 1), V(5, 5), Uw, Vw, w, winv, with_work(5, 5), square(5, 5);
  square(1, 1) = 42;
  // With zero sweeps the decomposition never converges, so every call below takes its failure
  // path.
  SetSvdSweepLimitForTest(0);
  EXPECT_EQ(a.SVD(U, D, V), 4);
  EXPECT_EQ(a.SolveLeastSquares(x, b, -1e-9), -1);
  EXPECT_EQ(x.MaxAbs(), 0.0);
  x(0) = 9;
  EXPECT_EQ(a.SolveSquare(x, b, -1e-9), -1);
  EXPECT_EQ(x.MaxAbs(), 0.0);
  EXPECT_EQ(a.Rank(-1e-9), 0);
  EXPECT_EQ(SmallestSingularVector(a, v), -1.0);
  EXPECT_EQ(a.PseudoInverse(res, -1e-9), -1);
  EXPECT_EQ(square.PseudoInverseSquare(a, -1e-9), -1);
  EXPECT_EQ(with_work.PseudoInverseWithWork(a, Uw, Vw, w, winv, -1e-9), -1);
  SetSvdSweepLimitForTest(kSvdMaxSweeps);
  EXPECT_EQ(v.m, 5);
  EXPECT_EQ(v(0), 7.0);  // untouched
  EXPECT_EQ(res(0, 0), 42.0);
  EXPECT_EQ(square(1, 1), 42.0);
  Matrix id(5, 5);
  id.SetIdentity();
  // On failure PseudoInverseWithWork writes the identity, while PseudoInverse and
  // PseudoInverseSquare leave their results alone.
  EXPECT_EQ(Elements(with_work), Elements(id));
  EXPECT_TRUE(CheckTexts(ui_).empty());
}

TEST_F(MatrixTest, ShapeChecksReportTheirTexts) {
  Matrix wide = Random(2, 3, 50), tall = Random(4, 2, 51);
  Matrix U, D, V;
  EXPECT_EQ(tall.SVD(U, D, V), -1);  // outputs take their shapes after "Continue"
  // Each failing shape check is reported once, in the order U, V, D.
  EXPECT_EQ(CheckTexts(ui_),
            (std::vector<std::string>{"U.m == m && U.n == n", "V.m == n && V.n == n",
                                      "D.m == n && D.n == 1"}));
  EXPECT_EQ(U.m, 4);
  EXPECT_EQ(D.m, 2);

  Matrix x, b(4, 1);
  wide.Rank(0.0);
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"m >= n"});
  tall.SolveLeastSquares(x, b, 0.0);
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"x.m == n && x.n == 1"});
  Matrix short_b(3, 1), x2(2, 1);
  x2(0) = 5;
  // b has 3 rows against m = 4, so the solve returns -1 and clears x.
  EXPECT_EQ(tall.SolveLeastSquares(x2, short_b, 0.0), -1);  // b too short to read
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"b.m == m && b.n == 1"});
  EXPECT_EQ(x2(0), 0.0);

  Matrix sq(2, 2);
  sq.SolveSquare(x2, b, 0.0);
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"b.m == m && b.n == 1"});
  Matrix res;
  tall.PseudoInverse(res, 0.0);
  // After the check, res is reshaped to n by m, that is 2 by 4.
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"res.m == n && res.n == m"});
  EXPECT_EQ(res.m, 2);
  EXPECT_EQ(res.n, 4);
  Matrix target(3, 3);
  EXPECT_EQ(target.PseudoInverseSquare(tall, 0.0), -1);
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"m == n && src.m == src.n && m == src.m"});
  Matrix v;
  SmallestSingularVector(wide, v);
  EXPECT_EQ(CheckTexts(ui_), std::vector<std::string>{"m >= n"});
}

}  // namespace
}  // namespace molt
