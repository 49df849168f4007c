#include "solver/float_kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace molt {
namespace {

// Every length through the block sizes and the tail, against the scalar formulas; the element
// after the run is never written.
TEST(FloatKernelsTest, MatchTheScalarFormulasExactly) {
  for (int n = 0; n <= 40; ++n) {
    std::vector<float> src(n + 1), dst(n + 1), expected(n + 1);
    for (int i = 0; i <= n; ++i) src[i] = 0.1f * i - 1.3f, dst[i] = 3.0f - 0.7f * i;
    const float a = 0.37f;
    for (int i = 0; i < n; ++i) expected[i] = dst[i] + a * src[i];
    expected[n] = dst[n];
    AxpyF32(dst.data(), a, src.data(), n);
    EXPECT_EQ(dst, expected) << n;
    for (int i = 0; i < n; ++i) expected[i] = a * src[i];
    ScaleF32(dst.data(), a, src.data(), n);
    EXPECT_EQ(dst, expected) << n;
    ScaleF32(dst.data(), 2.0f, dst.data(), n);  // in place
    for (int i = 0; i < n; ++i) EXPECT_EQ(dst[i], 2.0f * expected[i]);
  }
}

}  // namespace
}  // namespace molt
