// The tap convolution's twins against a plain formula and each other, their weight orders,
// and the grey row.
#include "solver/pixel_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/cpu_features.h"

namespace molt {
namespace {

// The formula, taking natural-order weights.
uint64_t Reference(const uint16_t* px, const int16_t* w, int32_t n) {
  // Each channel is biased to signed, weighted in 1.14 fixed point (16384 = 1.0), then shifted
  // back and clamped. For example, weight 16384 on value p gives 16384 * (p - 32768) >> 14 + 32768
  // = p. With n = 0 every channel is 32768.
  uint64_t out = 0;
  for (int c = 0; c < 4; ++c) {
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += w[i] * (static_cast<int32_t>(px[4 * i + c]) - 32768);
    int32_t v = std::clamp(sum >> 14, -32768, 32767) + 32768;
    // Channel c occupies bits 16c..16c+15 of the result.
    out |= static_cast<uint64_t>(v) << (16 * c);
  }
  return out;
}

// Natural order to the 128-bit body's order, group by group.
std::vector<int16_t> EvenFirst(const std::vector<int16_t>& w) {
  std::vector<int16_t> out(w.size());
  // Within each group of 8, the even positions come first and the odd ones after. The input length
  // must therefore be a multiple of 8.
  static const int kOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (size_t g = 0; g < w.size(); g += 8)
    for (int i = 0; i < 8; ++i) out[g + i] = w[g + kOrder[i]];
  return out;
}

bool HasAvx2() { return (ProbeCpuFeatures() & kCpuAvx2) != 0; }

TEST(PixelKernelsTest, TwinsMatchTheFormulaOnRandomData) {
  std::mt19937 rng(7);
  for (int32_t n = 0; n <= 40; ++n) {
    // The weights are padded to whole groups of 8 with zeros, so the extra pixels in `px` add
    // nothing to the sum.
    const int32_t padded = (n + 7) / 8 * 8;
    std::vector<uint16_t> px(4 * padded + 4);
    std::vector<int16_t> w(padded, 0);
    for (auto& v : px) v = static_cast<uint16_t>(rng());
    // Weights of either sign whose sum stays near 16384, as resampling tables are.
    for (int32_t i = 0; i < n; ++i)
      w[i] = static_cast<int16_t>(16384 / std::max(n, 1) + int(rng() % 2001) - 1000);
    const uint64_t want = Reference(px.data(), w.data(), n);
    // The 128-bit form takes even-first weights, while the AVX2 form takes them in natural order.
    EXPECT_EQ(ConvolveTaps16x4(px.data(), EvenFirst(w).data(), n), want) << n;
    if (HasAvx2()) {
      EXPECT_EQ(ConvolveTaps16x4Avx2(px.data(), w.data(), n), want) << n;
    }
  }
}

TEST(PixelKernelsTest, OneFullWeightSelectsAPixelByStoredPosition) {
  std::vector<uint16_t> px(32);
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 4; ++c) px[4 * i + c] = static_cast<uint16_t>(1000 * i + 10 * c + 1);
  auto pixel = [&](int i) {
    uint64_t v = 0;
    for (int c = 0; c < 4; ++c) v |= uint64_t{px[4 * i + c]} << (16 * c);
    return v;
  };
  int16_t w[8] = {16384, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ConvolveTaps16x4(px.data(), w, 8), pixel(0));
  if (HasAvx2()) {
    EXPECT_EQ(ConvolveTaps16x4Avx2(px.data(), w, 8), pixel(0));
  }
  // The full weight moves to stored position 4. The 128-bit form reads that slot as natural index
  // 1 (kOrder[4] = 1), so it picks pixel 1, while the AVX2 form picks pixel 4.
  std::swap(w[0], w[4]);
  EXPECT_EQ(ConvolveTaps16x4(px.data(), w, 8), pixel(1));
  if (HasAvx2()) {
    EXPECT_EQ(ConvolveTaps16x4Avx2(px.data(), w, 8), pixel(4));
  }
  EXPECT_EQ(ConvolveTaps16x4(px.data(), w, 0), 0x8000800080008000ull);
}

TEST(PixelKernelsTest, SumsClampToSixteenBits) {
  std::vector<uint16_t> px(32, 65535);
  // (65535 - 32768) * 32767 >> 14 = 65532, which clamps to 32767 and then biases to 65535. With
  // -32768 the sum is -65534, which clamps to -32768 and gives 0.
  int16_t w[8] = {32767, 0, 0, 0, 0, 0, 0, 0};  // about 2x: clamps to white
  EXPECT_EQ(ConvolveTaps16x4(px.data(), w, 8), 0xFFFFFFFFFFFFFFFFull);
  w[0] = -32768;  // about -2x: clamps to black
  EXPECT_EQ(ConvolveTaps16x4(px.data(), w, 8), 0ull);
}

TEST(PixelKernelsTest, GreyIsQuarterRedHalfGreenQuarterBlue) {
  const uint16_t px[12] = {400, 800, 1200, 9, 65535, 65535, 65535, 0, 1, 2, 4, 65535};
  uint16_t grey[3];
  RgbaToGrey16(px, grey, 3);
  // (400 + 2 * 800 + 1200) >> 2 = 800, and the fourth channel is ignored. Pixel 1 gives 4 * 65535
  // >> 2, which only works if the sum is wider than 16 bits.
  EXPECT_EQ(grey[0], 800);
  EXPECT_EQ(grey[1], 65535);
  EXPECT_EQ(grey[2], 2);  // (1 + 4 + 4) >> 2
}

}  // namespace
}  // namespace molt
