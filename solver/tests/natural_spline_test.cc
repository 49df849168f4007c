#include "solver/natural_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {
namespace {

TEST(NaturalSplineTest, ShortRunsHaveZeroSecondDerivatives) {
  const double x[2] = {0.0, 1.0}, y[2] = {3.0, 5.0};
  double y2[3] = {7.0, 7.0, 7.0};
  NaturalSplineSetup(x, y, 0, y2);
  EXPECT_EQ(y2[0], 7.0);  // nothing written
  NaturalSplineSetup(x, y, 2, y2);
  EXPECT_EQ(y2[0], 0.0);
  EXPECT_EQ(y2[1], 0.0);
  EXPECT_EQ(y2[2], 7.0);

  EXPECT_EQ(CubicSplineAt(x, y, y2, 0, 0.5), 0.0);
  EXPECT_EQ(CubicSplineAt(x, y, y2, 1, -4.0), 3.0);
  EXPECT_EQ(CubicSplineAt(x, y, y2, 1, 4.0), 3.0);
  EXPECT_EQ(CubicSplineAt(x, y, y2, 2, 0.25), 3.5);
}

TEST(NaturalSplineTest, ThreeKnotsGiveTheKnownSpline) {
  // Through (0, 0), (1, 1), (2, 0): the natural end conditions leave y2 = (0, -3, 0).
  const double x[3] = {0.0, 1.0, 2.0}, y[3] = {0.0, 1.0, 0.0};
  double y2[3];
  NaturalSplineSetup(x, y, 3, y2);
  EXPECT_EQ(y2[0], 0.0);
  EXPECT_DOUBLE_EQ(y2[1], -3.0);
  EXPECT_EQ(y2[2], 0.0);
  EXPECT_DOUBLE_EQ(CubicSplineAt(x, y, y2, 3, 0.5), 0.6875);
  EXPECT_DOUBLE_EQ(CubicSplineAt(x, y, y2, 3, 1.5), 0.6875);
}

TEST(NaturalSplineTest, InterpolatesKnotsAndClampsOutside) {
  const int n = 9;
  std::vector<double> x(n), y(n), y2(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 0.3 * i + 0.02 * i * i;  // uneven spacing
    y[i] = std::sin(x[i]);
  }
  NaturalSplineSetup(x.data(), y.data(), n, y2.data());
  EXPECT_EQ(y2[0], 0.0);
  EXPECT_EQ(y2[n - 1], 0.0);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(CubicSplineAt(x.data(), y.data(), y2.data(), n, x[i]), y[i]);
  EXPECT_EQ(CubicSplineAt(x.data(), y.data(), y2.data(), n, -5.0), y[0]);
  EXPECT_EQ(CubicSplineAt(x.data(), y.data(), y2.data(), n, 1e9), y[n - 1]);

  // The second derivatives solve the continuity equations of the first derivative at every
  // interior knot.
  for (int i = 1; i < n - 1; ++i) {
    double lhs = (x[i] - x[i - 1]) / 6 * y2[i - 1] + (x[i + 1] - x[i - 1]) / 3 * y2[i] +
                 (x[i + 1] - x[i]) / 6 * y2[i + 1];
    double rhs = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    EXPECT_NEAR(lhs, rhs, 1e-14) << i;
  }
  // Between the knots the curve follows the sampled function.
  for (int i = 0; i < n - 1; ++i) {
    double t = 0.5 * (x[i] + x[i + 1]);
    EXPECT_NEAR(CubicSplineAt(x.data(), y.data(), y2.data(), n, t), std::sin(t), 1e-2);
  }
}

TEST(NaturalSplineTest, LinearDataStaysLinear) {
  const double x[5] = {0.0, 0.5, 2.0, 2.5, 4.0};
  double y[5], y2[5];
  for (int i = 0; i < 5; ++i) y[i] = 3.0 * x[i] - 1.0;
  NaturalSplineSetup(x, y, 5, y2);
  for (double v : y2) EXPECT_NEAR(v, 0.0, 1e-14);
  EXPECT_NEAR(CubicSplineAt(x, y, y2, 5, 3.0), 8.0, 1e-14);
}

TEST(NaturalSplineTest, EmptyIntervalIsAConsistencyFailure) {
  // With knots in order the search never selects an empty interval; a NaN position with two
  // equal first knots does.
  HeadlessUi ui;
  ScopedUi scope(&ui);
  const double x[3] = {1.0, 1.0, 2.0}, y[3] = {4.0, 5.0, 6.0}, y2[3] = {0.0, 0.0, 0.0};
  double v = CubicSplineAt(x, y, y2, 3, std::nan(""));
  EXPECT_EQ(v, 4.0);  // a neutral value rather than a NaN from 0 / 0
  auto log = ui.TakeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].kind, "assert");
  EXPECT_EQ(log[1].text.find("Sorry, imminent crash detected:\rh\rFile cubic_spline Line "), 0u);
}

}  // namespace
}  // namespace molt
