#include "foundation/var_met.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace molt {
namespace {

// A minimiser over a function given by the test, with per-parameter bounds and modes.
class TestMet : public VarMet {
 public:
  using Objective = std::function<double(const double*)>;
  TestMet(std::vector<double> low, std::vector<double> high, Objective f)
      : low_(std::move(low)), high_(std::move(high)), f_(std::move(f)) {
    modes_.assign(low_.size(), 1);
    Setup(static_cast<int>(low_.size()));
  }

  double LowBound(int i) const override { return low_[i]; }
  double HighBound(int i) const override { return high_[i]; }
  int DiffMode(int i) const override { return modes_[i]; }
  double Evaluate() override {
    ++evaluations;
    return f_(Params());
  }
  int MaxIterations() const override { return max_iterations; }
  int MaxRestarts() const override { return max_restarts; }
  double MaxStep() const override { return max_step; }

  std::vector<int> modes_;
  int max_iterations = 60;
  int max_restarts = 3;
  double max_step = 0.01;
  int evaluations = 0;

 private:
  std::vector<double> low_, high_;
  Objective f_;
};

double Rosenbrock(const double* p) {
  double a = 1 - p[0], b = p[1] - p[0] * p[0];
  return a * a + 100 * b * b;
}

TEST(VarMetTest, DefaultsAndSetup) {
  TestMet met({-1, 10}, {3, 30}, [](const double*) { return 0.0; });
  EXPECT_EQ(met.MaxIterations(), 60);
  EXPECT_EQ(met.VarMet::MaxRestarts(), 3);
  EXPECT_EQ(met.Eps(), 3e-8);
  EXPECT_EQ(met.TolX(), 4 * 3e-8);
  EXPECT_EQ(met.VarMet::MaxStep(), 0.01);
  EXPECT_EQ(met.Alf(), 1e-4);
  EXPECT_EQ(met.LineTolX(), 1e-7);
  EXPECT_EQ(met.GradTol(), 1e-5);
  EXPECT_EQ(met.DiffStep(), 4e-5);
  EXPECT_EQ(met.VarMet::DiffMode(0), 1);
  ASSERT_EQ(met.ParamCount(), 2);
  EXPECT_EQ(met.Params()[0], 0.0);
  EXPECT_EQ(met.Params()[1], 0.0);
}

// An override of Eps moves TolX with it.
TEST(VarMetTest, TolXFollowsEps) {
  struct LooseMet : TestMet {
    using TestMet::TestMet;
    double Eps() const override { return 1e-3; }
  } met({0}, {1}, [](const double*) { return 0.0; });
  EXPECT_EQ(met.TolX(), 4e-3);
}

// Forward differences are biased by about half the step times the curvature, which the
// Rosenbrock valley makes large; central differences are not.
TEST(VarMetTest, MinimisesRosenbrock) {
  struct Case {
    int mode;
    double tolerance;
  };
  for (Case c : {Case{1, 0.1}, Case{2, 1e-3}}) {
    TestMet met({-2, -2}, {2, 2}, Rosenbrock);
    met.modes_ = {c.mode, c.mode};
    met.max_step = 0.5;
    met.max_iterations = 400;
    met.Params()[0] = -1.2;
    met.Params()[1] = 1;
    EXPECT_EQ(met.Minimize(), 1) << "mode " << c.mode;
    EXPECT_NEAR(met.Params()[0], 1, c.tolerance) << "mode " << c.mode;
    EXPECT_NEAR(met.Params()[1], 1, 2 * c.tolerance) << "mode " << c.mode;
    EXPECT_LT(met.Value(), c.tolerance * c.tolerance) << "mode " << c.mode;
    EXPECT_EQ(met.Restarts(), 0);
  }
}

// Parameters a million times apart in size take comparable normalised steps.
TEST(VarMetTest, BoundsScaleTheSearch) {
  TestMet met({0, -0.001}, {1000, 0.001}, [](const double* p) {
    double a = (p[0] - 700) / 1000, b = (p[1] - 0.0004) / 0.001;
    return a * a + b * b + a * b;
  });
  met.max_step = 0.2;
  met.Params()[0] = 500;
  EXPECT_EQ(met.Minimize(), 1);
  // The minimum of the quadratic form: a = b = 0.
  EXPECT_NEAR(met.Params()[0], 700, 0.5);
  EXPECT_NEAR(met.Params()[1], 0.0004, 5e-7);
}

TEST(VarMetTest, FixedParametersNeverMove) {
  // Values chosen so that centre + half range * normalised value would not give them back.
  TestMet met({0.3, -5, 0.1}, {1.7, 5, 0.1}, [](const double* p) {
    return (p[0] - 3) * (p[0] - 3) + (p[1] - 2) * (p[1] - 2) + p[2] * p[2];
  });
  met.modes_ = {0, 1, 1};  // the third has a zero range
  met.max_step = 0.5;
  met.Params()[0] = 0.456;
  met.Params()[1] = -1;
  met.Params()[2] = 0.1;
  EXPECT_EQ(met.Minimize(), 1);
  EXPECT_EQ(met.Params()[0], 0.456);
  EXPECT_EQ(met.Params()[2], 0.1);
  EXPECT_NEAR(met.Params()[1], 2, 1e-3);
}

TEST(VarMetTest, AllFixedEndsAfterOneAbandonedSearch) {
  TestMet met({-1, -1}, {1, 1}, [](const double* p) { return p[0] + p[1]; });
  met.modes_ = {0, 7};
  met.Params()[0] = 0.25;
  met.Params()[1] = -0.5;
  EXPECT_EQ(met.Minimize(), 1);
  EXPECT_EQ(met.evaluations, 2);  // the gradient's f0 and the one trial of the line search
  EXPECT_EQ(met.Params()[0], 0.25);
  EXPECT_EQ(met.Params()[1], -0.5);
  EXPECT_EQ(met.Iteration(), 1);
  EXPECT_EQ(met.Restarts(), 0);
}

TEST(VarMetTest, NegativeRestartsReturnWithoutEvaluating) {
  TestMet met({-1}, {1}, [](const double* p) { return p[0] * p[0]; });
  met.max_restarts = -1;
  met.Params()[0] = 0.5;
  EXPECT_EQ(met.Minimize(), 0);
  EXPECT_EQ(met.evaluations, 0);
  EXPECT_EQ(met.Params()[0], 0.5);
}

// With the default step limit a normalised parameter moves at most 0.01 per iteration.
TEST(VarMetTest, StepLimitBoundsTheProgressPerIteration) {
  std::vector<double> trail;
  TestMet near({-1}, {1}, [&](const double* p) {
    trail.push_back(p[0]);
    return (p[0] - 0.5) * (p[0] - 0.5);
  });
  EXPECT_EQ(near.Minimize(), 1);
  EXPECT_NEAR(near.Params()[0], 0.5, 1e-3);
  EXPECT_GE(near.Restarts() * 60 + near.Iteration(), 50);
  for (double v : trail) EXPECT_LE(std::fabs(v), 0.5 + 1e-3);

  // 2.4 normalised units is all that 4 passes of 60 iterations can cover (here in real units
  // of half range 2). The bounds only scale the search: the parameter runs past its high
  // bound towards the minimum.
  TestMet far({-2}, {2}, [](const double* p) { return (p[0] - 6) * (p[0] - 6); });
  EXPECT_EQ(far.Minimize(), 0);
  EXPECT_EQ(far.Restarts(), 4);
  EXPECT_GT(far.Params()[0], 4.7);
  EXPECT_LE(far.Params()[0], 4.8 + 1e-9);
}

TEST(VarMetTest, IterationLimitEndsEachPass) {
  TestMet met({-1}, {1}, [](const double* p) { return (p[0] - 0.9) * (p[0] - 0.9); });
  met.max_iterations = 5;
  met.max_restarts = 1;
  EXPECT_EQ(met.Minimize(), 0);
  EXPECT_EQ(met.Restarts(), 2);
  EXPECT_NEAR(met.Params()[0], 0.1, 1e-9);  // 10 iterations of 0.01
}

TEST(VarMetTest, AscentDirectionIsReversed) {
  TestMet met({-1, -1}, {1, 1}, [](const double* p) { return p[0] * p[0] + 3 * p[1] * p[1]; });
  met.Params()[0] = 0.5;
  met.Params()[1] = 0.5;
  ASSERT_EQ(met.Minimize(), 1);  // sets the step limit the line search uses
  double x[2] = {0.5, -0.25};
  double f = met.Gradient(x);
  double xi[2] = {1, -1.5};  // the gradient's own direction: uphill
  double new_x[2];
  double value = met.LineSearch(x, f, xi, new_x);
  EXPECT_LT(value, f);
  EXPECT_LT(new_x[0], x[0]);
  EXPECT_GT(new_x[1], x[1]);
}

// An objective that turns to NaN away from its start must not trap the line search.
TEST(VarMetTest, NaNObjectiveStillEnds) {
  TestMet met({-1}, {1}, [](const double* p) { return p[0] > 0.001 ? std::nan("") : -p[0]; });
  met.max_step = 1;
  met.Params()[0] = -0.5;
  met.Minimize();
  EXPECT_LE(met.Params()[0], 0.001);
}

}  // namespace
}  // namespace molt
