/*
 * Tests EigenDecompose, which fills `values` with the eigenvalues of a square matrix and the
 * columns of `vectors` with matching eigenvectors, returning 1 on success and 0 on failure. It
 * reads the upper triangle and zeroes it as it rotates, while the lower triangle keeps the input.
 * So a check run after the call must rebuild the symmetric matrix from the lower part. It tests
 * diagonal and 1 x 1 inputs, one exact 2 x 2 rotation, known and random symmetric matrices, a
 * repeated eigenvalue, and the logged non-square and NaN failures.
 */
#include "solver/eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "foundation/ui_services.h"

namespace molt {
namespace {

// Copies the list straight into the matrix storage in order, so the list must hold exactly n * n
// values.
Matrix FromRows(int64_t n, std::initializer_list<double> values) {
  Matrix a(n, n);
  std::copy(values.begin(), values.end(), a.data);
  return a;
}

// Checks A v_j = lambda_j v_j for the symmetric matrix given by `lower` (its lower triangle),
// and that the vectors are orthonormal.
void ExpectEigenPairs(const Matrix& lower, const Matrix& values, const Matrix& vectors,
                      double tol) {
  const int64_t n = lower.m;
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i < n; ++i) {
      double av = 0;
      // Takes A(i, k) from the lower triangle for either order of i and k, because the
      // decomposition has already zeroed the upper one.
      for (int64_t k = 0; k < n; ++k) av += (k <= i ? lower(i, k) : lower(k, i)) * vectors(k, j);
      EXPECT_NEAR(av, values(j) * vectors(i, j), tol) << "pair " << j << " row " << i;
    }
    // Checks that V^T V is the identity, one column pair (j, l) at a time.
    for (int64_t l = 0; l < n; ++l) {
      double dot = 0;
      for (int64_t i = 0; i < n; ++i) dot += vectors(i, j) * vectors(i, l);
      EXPECT_NEAR(dot, j == l ? 1.0 : 0.0, tol);
    }
  }
}

TEST(EigenDecomposeTest, DiagonalAndSingleEntries) {
  // The 9s lie below the diagonal and the upper entries are zero, so the matrix counts as
  // diagonal: the values come out exact and the vectors stay the identity.
  Matrix a = FromRows(3, {5, 0, 0, 9, -2, 0, 9, 9, 7}), values, vectors;
  EXPECT_EQ(EigenDecompose(a, values, vectors), 1);
  EXPECT_EQ(values(0), 5.0);
  EXPECT_EQ(values(1), -2.0);
  EXPECT_EQ(values(2), 7.0);
  for (int64_t i = 0; i < 3; ++i) {
    for (int64_t j = 0; j < 3; ++j) EXPECT_EQ(vectors(i, j), i == j ? 1.0 : 0.0);
  }
  Matrix one = FromRows(1, {-4});
  EXPECT_EQ(EigenDecompose(one, values, vectors), 1);
  EXPECT_EQ(values.m, 1);
  EXPECT_EQ(values(0), -4.0);
  EXPECT_EQ(vectors(0, 0), 1.0);
}

TEST(EigenDecomposeTest, TwoByTwoInOneSweep) {
  Matrix a = FromRows(2, {2, 1, 1, 2}), values, vectors;
  EXPECT_EQ(EigenDecompose(a, values, vectors), 1);
  EXPECT_DOUBLE_EQ(values(0), 1.0);  // not sorted: the order of the rotation
  EXPECT_DOUBLE_EQ(values(1), 3.0);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(vectors(0, 0), r, 1e-15);
  EXPECT_NEAR(vectors(1, 0), -r, 1e-15);
  EXPECT_NEAR(vectors(0, 1), r, 1e-15);
  EXPECT_NEAR(vectors(1, 1), r, 1e-15);
  EXPECT_EQ(a(0, 1), 0.0);  // the upper entry is used up
  EXPECT_EQ(a(1, 0), 1.0);  // the lower one is left alone
}

TEST(EigenDecomposeTest, KnownAndRandomMatrices) {
  // The second-difference matrix: 2 - sqrt 2, 2, 2 + sqrt 2.
  Matrix a = FromRows(3, {2, -1, 0, -1, 2, -1, 0, -1, 2}), values, vectors;
  ASSERT_EQ(EigenDecompose(a, values, vectors), 1);
  // The eigenvalues come out in rotation order, so they are sorted before being compared.
  std::vector<double> sorted(values.data, values.data + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 2 - std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(sorted[1], 2.0, 1e-14);
  EXPECT_NEAR(sorted[2], 2 + std::sqrt(2.0), 1e-14);
  // After the call, `a` still holds its lower triangle, so it can serve as `lower` directly.
  ExpectEigenPairs(a, values, vectors, 1e-13);

  // Symmetric 4 x 4 (the rotation-fit size) and a larger one, with a repeated eigenvalue.
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> dist(-3, 3);
  for (int64_t n : {4, 9}) {
    Matrix m(n, n);
    for (int64_t i = 0; i < n; ++i) {
      for (int64_t j = 0; j <= i; ++j) m(i, j) = m(j, i) = dist(rng);
    }
    // The copy is taken before the decomposition zeroes the upper triangle of `m`.
    Matrix lower;
    lower.CopyFrom(m);
    ASSERT_EQ(EigenDecompose(m, values, vectors), 1) << n;
    ExpectEigenPairs(lower, values, vectors, 1e-12);
    double trace = 0, sum = 0;
    // The trace equals the sum of the eigenvalues, which checks the values separately from the
    // pair equations.
    for (int64_t i = 0; i < n; ++i) trace += lower(i, i), sum += values(i);
    EXPECT_NEAR(sum, trace, 1e-12);
  }
  // The 2 x 2 block [[3, 1], [1, 3]] gives 2 and 4, and the diagonal adds 2 twice, so 2 appears
  // three times and its vectors must still come out orthonormal.
  Matrix repeated = FromRows(4, {3, 1, 0, 0, 1, 3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2});
  Matrix lower;
  lower.CopyFrom(repeated);
  ASSERT_EQ(EigenDecompose(repeated, values, vectors), 1);
  ExpectEigenPairs(lower, values, vectors, 1e-14);
}

TEST(EigenDecomposeTest, FailuresAreReported) {
  HeadlessUi ui;
  // Installs the headless UI while the test runs, so the failed check goes to its log.
  ScopedUi scope(&ui);
  Matrix rect(2, 3), values, vectors;
  rect(0, 1) = 1;
  EigenDecompose(rect, values, vectors);  // goes on with the row count
  auto log = ui.TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().text.find("matA.m == matA.n"), std::string::npos);
  EXPECT_EQ(values.m, 2);

  // A NaN never vanishes: 50 sweeps, then 0.
  Matrix nan = FromRows(3, {1, NAN, 0, 0, 2, 1, 0, 0, 3});
  // The NaN sits in the upper entry (0, 1), which the rotations read.
  EXPECT_EQ(EigenDecompose(nan, values, vectors), 0);
}

}  // namespace
}  // namespace molt
