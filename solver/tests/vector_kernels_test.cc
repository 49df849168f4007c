/*
 * Checks the AVX run kernels against scalar references over every length from 0 to 37 and every
 * element offset from 0 to 3 past a 32-byte boundary. Each elementwise kernel must equal its
 * scalar formula bit for bit, and DotF64 must equal a scalar replay of its summation order.
 * GuardedRun puts each run between guard values so that a stray store shows up. The same seed
 * rebuilds identical input, so every kernel starts from the same values. Other tests cover
 * non-positive counts and the scalar helpers, including RoundToInt's use of the current rounding
 * mode.
 */
#include "solver/vector_kernels.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace molt {
namespace {

// Every run length up to past two blocks of 16 (all tail paths), at every offset from a
// 32-byte boundary, with guard elements around the run.
constexpr int kMaxLength = 37;
constexpr int kGuard = 4;
// Lies outside the [-10, 10) range the run values are drawn from, so a guard never looks like run
// data.
constexpr double kGuardValue = 12345.678;

// A 32-byte aligned buffer holding a run at the given element offset with guards on each side.
class GuardedRun {
 public:
  GuardedRun(int length, int offset, uint64_t seed) : length_(length), offset_(offset) {
    // The 8 spare doubles cover the round-up below, which skips at most 3 doubles from an 8-byte
    // aligned vector buffer (an address ending in 0x08 moves up 24 bytes).
    storage_.resize(length + offset + 2 * kGuard + 8);
    uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data());
    // Rounds up to the next multiple of 32 by adding 31 and clearing the low five bits.
    base_ = reinterpret_cast<double*>((base + 31) & ~uintptr_t{31});
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-10.0, 10.0);
    // Guards fill the whole span first, including the offset padding, and the run is then
    // overwritten with random values.
    for (int i = 0; i < length + offset + 2 * kGuard; ++i) base_[i] = kGuardValue;
    // Values depend only on the seed and the length, so a second GuardedRun with the same
    // arguments is an identical copy.
    for (int i = 0; i < length; ++i) begin()[i] = dist(rng);
  }
  double* begin() { return base_ + kGuard + offset_; }
  std::vector<double> Values() { return std::vector<double>(begin(), begin() + length_); }
  // True when nothing outside the run changed.
  bool GuardsIntact() const {
    // The leading guard includes the offset padding before the run, so a store just before an
    // unaligned run is also caught.
    for (int i = 0; i < kGuard + offset_; ++i) {
      if (base_[i] != kGuardValue) return false;
    }
    for (int i = 0; i < kGuard; ++i) {
      if (base_[kGuard + offset_ + length_ + i] != kGuardValue) return false;
    }
    return true;
  }

 private:
  int length_;
  int offset_;
  std::vector<double> storage_;
  double* base_ = nullptr;
};

// DotF64's summation order written out in scalars: two 4-lane accumulators over blocks of 16,
// their sum, further blocks of 4, a pair into lanes 0 and 1, the fold and a last product.
double DotInKernelOrder(const double* x, const double* y, int64_t n) {
  if (n <= 0) return 0.0;
  double sum[4] = {0, 0, 0, 0};
  if (n >= 16) {
    double acc0[4] = {0, 0, 0, 0}, acc1[4] = {0, 0, 0, 0};
    // Elements 0-3 and 8-11 go to acc0 and 4-7 and 12-15 to acc1, as in DotF64; each statement
    // rounds on its own, so the order matches lane for lane.
    for (; n >= 16; x += 16, y += 16, n -= 16) {
      for (int l = 0; l < 4; ++l) acc0[l] = acc0[l] + x[l] * y[l];
      for (int l = 0; l < 4; ++l) acc1[l] = acc1[l] + x[4 + l] * y[4 + l];
      for (int l = 0; l < 4; ++l) acc0[l] = acc0[l] + x[8 + l] * y[8 + l];
      for (int l = 0; l < 4; ++l) acc1[l] = acc1[l] + x[12 + l] * y[12 + l];
    }
    for (int l = 0; l < 4; ++l) sum[l] = acc0[l] + acc1[l];
  }
  for (; n >= 4; x += 4, y += 4, n -= 4) {
    for (int l = 0; l < 4; ++l) sum[l] = sum[l] + x[l] * y[l];
  }
  if (n >= 2) {
    sum[0] = sum[0] + x[0] * y[0];
    sum[1] = sum[1] + x[1] * y[1];
    x += 2;
    y += 2;
    n -= 2;
  }
  // The same lane fold as the kernel; the odd last product comes after it and never enters a lane.
  double result = (sum[2] + sum[0]) + (sum[3] + sum[1]);
  if (n > 0) result += x[0] * y[0];
  return result;
}

// Compares representations, so 0.0 and -0.0 differ and a NaN matches itself, which == would not
// give.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class KernelTableTest : public ::testing::TestWithParam<int> {};

// Each elementwise kernel against its scalar formula, bit for bit, for every length and
// offset; nothing outside the run is touched.
TEST_P(KernelTableTest, ElementwiseKernelsEqualTheirScalarFormula) {
  const int offset = GetParam();
  for (int n = 0; n <= kMaxLength; ++n) {
    SCOPED_TRACE(testing::Message() << "n=" << n << " offset=" << offset);
    const double a = -1.7320508075688772, c = 0.8, s = -0.6;
    // q sits one element further than p modulo 4, so the two runs are never aligned alike and each
    // pairing of offsets gets used across the four instances.
    GuardedRun p(n, offset, 1000 + n), q(n, (offset + 1) % 4, 2000 + n);
    std::vector<double> p0 = p.Values(), q0 = q.Values();

    // Each kernel works on a fresh copy of p, so every result is checked against the same p0.
    GuardedRun add(n, offset, 1000 + n);
    AddF64(add.begin(), q.begin(), n);
    GuardedRun sub(n, offset, 1000 + n);
    SubF64(sub.begin(), q.begin(), n);
    GuardedRun scale(n, offset, 1000 + n);
    ScaleF64(scale.begin(), a, n);
    GuardedRun axpy(n, offset, 1000 + n);
    AxpyF64(axpy.begin(), a, q.begin(), n);
    // Rotation changes both rows, so it gets its own copies of p and q.
    GuardedRun rp(n, offset, 1000 + n), rq(n, (offset + 1) % 4, 2000 + n);
    RotateF64(rp.begin(), rq.begin(), c, s, n);
    GuardedRun zero(n, offset, 1000 + n);
    ZeroF64(zero.begin(), n);

    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(SameBits(add.begin()[i], p0[i] + q0[i])) << i;
      ASSERT_TRUE(SameBits(sub.begin()[i], p0[i] - q0[i])) << i;
      ASSERT_TRUE(SameBits(scale.begin()[i], p0[i] * a)) << i;
      ASSERT_TRUE(SameBits(axpy.begin()[i], p0[i] + a * q0[i])) << i;
      ASSERT_TRUE(SameBits(rp.begin()[i], c * p0[i] + s * q0[i])) << i;
      ASSERT_TRUE(SameBits(rq.begin()[i], c * q0[i] - s * p0[i])) << i;
      ASSERT_TRUE(SameBits(zero.begin()[i], 0.0)) << i;
    }
    for (GuardedRun* r : {&add, &sub, &scale, &axpy, &rp, &rq, &zero, &q})
      EXPECT_TRUE(r->GuardsIntact());
  }
}

TEST_P(KernelTableTest, DotSumsInItsFixedOrder) {
  const int offset = GetParam();
  for (int n = 0; n <= kMaxLength; ++n) {
    SCOPED_TRACE(testing::Message() << "n=" << n << " offset=" << offset);
    GuardedRun x(n, offset, 3000 + n), y(n, (offset + 3) % 4, 4000 + n);
    double dot = DotF64(x.begin(), y.begin(), n);
    EXPECT_TRUE(SameBits(dot, DotInKernelOrder(x.begin(), y.begin(), n)));
    double sequential = 0.0, magnitude = 0.0;
    for (int i = 0; i < n; ++i) {
      sequential += x.begin()[i] * y.begin()[i];
      magnitude += std::fabs(x.begin()[i] * y.begin()[i]);
    }
    // The bound grows with the summed magnitudes and the length; for n = 0 it is 0, so the dot
    // must be exactly 0.
    EXPECT_NEAR(dot, sequential, 1e-15 * magnitude * (n + 1));
  }
}

TEST_P(KernelTableTest, StreamingZeroOnAlignedAndUnalignedRuns) {
  const int offset = GetParam();
  for (int n = 0; n <= kMaxLength; ++n) {
    GuardedRun r(n, offset, 5000 + n);
    // Offsets 1 to 3 leave r unaligned and exercise the ZeroF64 fallback; offset 0 takes the
    // streaming stores.
    ZeroF64Stream(r.begin(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(r.begin()[i], 0.0) << "n=" << n << " i=" << i;
    EXPECT_TRUE(r.GuardsIntact()) << "n=" << n;
  }
}

// The four offsets are every 8-byte position within a 32-byte boundary.
INSTANTIATE_TEST_SUITE_P(Offsets, KernelTableTest, ::testing::Values(0, 1, 2, 3));

TEST(VectorKernelsTest, NonPositiveCountsDoNothing) {
  double p[2] = {1.0, 2.0}, q[2] = {3.0, 4.0};
  for (int n : {0, -1, -17}) {
    ZeroF64(p, n);
    ZeroF64Stream(p, n);
    AddF64(p, q, n);
    SubF64(p, q, n);
    ScaleF64(p, 3.0, n);
    AxpyF64(p, 3.0, q, n);
    // With c = 0 and s = 1 any work done would visibly swap the rows.
    RotateF64(p, q, 0.0, 1.0, n);
    EXPECT_EQ(DotF64(p, q, n), 0.0);
  }
  EXPECT_EQ(p[0], 1.0);
  EXPECT_EQ(p[1], 2.0);
  EXPECT_EQ(q[0], 3.0);
  EXPECT_EQ(q[1], 4.0);
}

TEST(VectorKernelsTest, ScalarHelpers) {
  const double nan = std::nan("");
  EXPECT_EQ(MaxF64(2.0, 1.0), 2.0);
  EXPECT_EQ(MaxF64(1.0, 2.0), 2.0);
  // NaN > 1.0 is false, so b comes back; with the operands swapped, 1.0 > NaN is also false and
  // the NaN comes back.
  EXPECT_EQ(MaxF64(nan, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(MaxF64(1.0, nan)));

  // The rounding results below hold only in the default mode.
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  // Ties go to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  EXPECT_EQ(RoundToInt(2.5), 2);
  EXPECT_EQ(RoundToInt(3.5), 4);
  EXPECT_EQ(RoundToInt(-2.5), -2);
  EXPECT_EQ(RoundToInt(-0.7), -1);
  EXPECT_EQ(RoundToInt(1e12), INT_MIN);  // the processor's integer indefinite
  std::fesetround(FE_DOWNWARD);
  EXPECT_EQ(RoundToInt(2.9), 2);
  // Restored so that later tests run in the default mode.
  std::fesetround(FE_TONEAREST);

  EXPECT_EQ(MinInt(3, -4), -4);
  EXPECT_EQ(MinInt(-4, 3), -4);

  struct P {
    double x, y;
  };
  // dx = -3 and dy = -4, so the square root of 25 gives exactly 5.
  EXPECT_EQ(Distance2D(P{1, 2}, P{4, 6}), 5.0);
}

}  // namespace
}  // namespace molt
