#include "solver/non_lin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace molt {
namespace {

// A fit of f(params, t) to samples (t, y), with bounds and difference modes from tables, that
// records every parameter vector it is evaluated at.
class CurveFit : public NonLin {
 public:
  using Model = std::function<double(const Matrix& x, double t)>;
  CurveFit(Model model, std::vector<double> lo, std::vector<double> hi, std::vector<double> t,
           std::vector<double> y, std::vector<int> modes = {})
      : model_(std::move(model)),
        lo_(std::move(lo)),
        hi_(std::move(hi)),
        t_(std::move(t)),
        y_(std::move(y)),
        modes_(std::move(modes)) {
    Setup(static_cast<int>(lo_.size()), static_cast<int>(t_.size()));
  }

  void ComputeResiduals() override {
    evaluated.push_back(std::vector<double>(x.data, x.data + x.m));
    for (size_t j = 0; j < t_.size(); ++j) resid(j) = model_(x, t_[j]) - y_[j];
  }
  double LowBound(int i) override { return lo_[i]; }
  double HighBound(int i) override { return hi_[i]; }
  int DiffMode(int i) override { return modes_.empty() ? 2 : modes_[i]; }
  int MaxIterations() override { return max_iterations; }
  double MaxStep() override { return max_step; }

  int max_iterations = 60;
  double max_step = 0.08;
  std::vector<std::vector<double>> evaluated;

 private:
  Model model_;
  std::vector<double> lo_, hi_, t_, y_;
  std::vector<int> modes_;
};

std::vector<double> Range(int n) {
  std::vector<double> t(n);
  for (int i = 0; i < n; ++i) t[i] = 0.5 * i;
  return t;
}

CurveFit Exponential(const std::vector<int>& modes = {}) {
  std::vector<double> t = Range(10), y;
  for (double ti : t) y.push_back(2.0 * std::exp(-0.5 * ti));
  return CurveFit([](const Matrix& x, double ti) { return x(0) * std::exp(x(1) * ti); },
                  {0.0, -2.0}, {5.0, 1.0}, t, y, modes);
}

TEST(NonLinTest, BoundedFitFindsTheKnownMinimum) {
  for (std::vector<int> modes : {std::vector<int>{2, 2}, {1, 1}}) {
    CurveFit fit = Exponential(modes);
    fit.x(0) = 1.0;
    fit.x(1) = 0.0;
    EXPECT_EQ(fit.Solve(), 1);
    EXPECT_NEAR(fit.x(0), 2.0, 1e-6);
    EXPECT_NEAR(fit.x(1), -0.5, 1e-6);
    EXPECT_LT(fit.rms, 1e-6);
    EXPECT_GT(fit.iter, 1);
    EXPECT_LT(fit.iter, 60);
    EXPECT_EQ(fit.sv.m, 2);
  }
}

TEST(NonLinTest, HeldParameterKeepsItsValue) {
  // y = 1 + t fitted as a + b t with b held at 0.3: a becomes the mean of y - 0.3 t.
  std::vector<double> t = Range(6), y;
  double mean = 0;
  for (double ti : t) {
    y.push_back(1 + ti);
    mean += 1 + ti - 0.3 * ti;
  }
  mean /= 6;
  CurveFit fit([](const Matrix& x, double ti) { return x(0) + x(1) * ti; }, {-10, -10}, {10, 10}, t,
               y, {2, 0});
  fit.x(0) = 0.0;
  fit.x(1) = 0.3;
  fit.Solve();
  EXPECT_NEAR(fit.x(0), mean, 1e-9);
  EXPECT_DOUBLE_EQ(fit.x(1), 0.3);
}

TEST(NonLinTest, StartAtTheMinimumReturnsAtOnce) {
  CurveFit fit = Exponential();
  fit.x(0) = 2.0;
  fit.x(1) = -0.5;
  fit.Solve();
  EXPECT_EQ(fit.iter, 1);
  EXPECT_EQ(fit.x(0), 2.0);
  EXPECT_EQ(fit.x(1), -0.5);
  EXPECT_EQ(fit.rms, fit.Jacobian());
}

TEST(NonLinTest, StartOutsideTheBoundsIsClampedByTheFirstStep) {
  // y = c with the samples' mean 0.5, c in [0, 1], starting at 3 (u = 5).
  CurveFit fit([](const Matrix& x, double) { return x(0); }, {0.0}, {1.0}, Range(4),
               {0.2, 0.8, 0.4, 0.6}, {1});
  fit.x(0) = 3.0;
  fit.Solve();
  ASSERT_GT(fit.evaluated.size(), 3u);
  EXPECT_EQ(fit.evaluated[2][0], 1.0);  // after the Jacobian's two points: the clamped step
  EXPECT_NEAR(fit.x(0), 0.5, 1e-9);
}

TEST(NonLinTest, NoImprovementStaysAtTheStartOfTheIteration) {
  // The derivative promises a lower residual to the right, but every point except the two of
  // the Jacobian is far worse: the full step and all ten shortened ones are refused.
  const double start = 0.25, probe = start + 4e-5 * 0.5;  // the forward-difference point
  CurveFit fit(
      [start, probe](const Matrix& x, double) {
        if (x(0) == start) return 1.0;
        return x(0) == probe ? 0.5 : 10.0;
      },
      {0.0}, {1.0}, {0.0}, {0.0}, {1});
  fit.x(0) = start;
  fit.Solve();
  EXPECT_EQ(fit.x(0), start);
  EXPECT_EQ(fit.rms, 1.0);
  EXPECT_EQ(fit.iter, 1);
  EXPECT_EQ(fit.evaluated.size(), 2u + 1u + 10u);  // Jacobian, full step, ten trials
}

// A full step into a region where the residuals are not numbers is backtracked like any other
// step that does not improve; the fit never lands there.
TEST(NonLinTest, ResidualsThatAreNotNumbersCountAsWorse) {
  // Gauss-Newton on atan overshoots: from 1.2 the first (limited) step reaches 3.2.
  CurveFit fit([](const Matrix& x, double) { return x(0) < 2.3 ? std::atan(3 * (x(0) - 2)) : NAN; },
               {0.0}, {4.0}, {0.0}, {0.0}, {1});
  fit.max_step = 1.0;
  fit.x(0) = 1.2;
  fit.Solve();
  EXPECT_NEAR(fit.x(0), 2.0, 1e-6);
  EXPECT_TRUE(std::isfinite(fit.rms));
}

TEST(NonLinTest, IterationLimitReportsTheRmsBeforeTheLastStep) {
  CurveFit fit = Exponential();
  fit.max_iterations = 2;
  fit.x(0) = 1.0;
  fit.x(1) = 0.0;
  fit.Solve();
  EXPECT_EQ(fit.iter, 3);
  const double reported = fit.rms;
  fit.ComputeResiduals();
  EXPECT_LT(fit.RmsResidual(), reported);

  fit.max_iterations = 0;  // no iteration: the RMS at the start
  fit.Solve();
  fit.ComputeResiduals();
  EXPECT_EQ(fit.rms, fit.RmsResidual());
}

}  // namespace
}  // namespace molt
