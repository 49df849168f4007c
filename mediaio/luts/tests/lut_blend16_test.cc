// The vector grid blend against the scalar rule, bit for bit, on random grids and pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/cpu_features.h"
#include "mediaio/luts/lut_blend16.h"

namespace molt {
namespace {

struct Case {
  int32_t r, g, b;
  bool curves;
};

// A grid of random words, extremes included, and random curves where asked.
struct RandomLut {
  std::vector<uint16_t> grid, curve[3];
  LutGrid16 lut;
  RandomLut(const Case& c, std::mt19937* rng) {
    std::uniform_int_distribution<int32_t> word(0, 65535), pick(0, 9);
    grid.resize(size_t(c.r) * c.g * c.b * 4);
    for (size_t i = 0; i < grid.size(); ++i) {
      const int32_t k = pick(*rng);
      grid[i] = i % 4 == 3 ? 0 : k == 0 ? 0 : k == 1 ? 65535 : static_cast<uint16_t>(word(*rng));
    }
    lut.grid = grid.data();
    lut.strideG = c.b * 4;
    lut.strideR = c.g * c.b * 4;
    lut.lastR = c.r - 1, lut.lastG = c.g - 1, lut.lastB = c.b - 1;
    for (int ch = 0; c.curves && ch < 3; ++ch) {
      if (ch == 1) continue;  // one channel without a curve
      curve[ch].resize(65536);
      for (uint16_t& v : curve[ch]) v = static_cast<uint16_t>(word(*rng));
      curve[ch][0] = 65535, curve[ch][65535] = 0;
      lut.samples[ch] = curve[ch].data();
    }
  }
};

// Pixels: random, 0 and 65535 in every channel, and values landing exactly on grid nodes.
std::vector<uint16_t> Pixels(const Case& c, int32_t count, std::mt19937* rng) {
  std::uniform_int_distribution<int32_t> word(0, 65535), pick(0, 5);
  const int32_t sizes[3] = {c.r, c.g, c.b};
  std::vector<uint16_t> px(size_t(count) * 4);
  for (int32_t p = 0; p < count; ++p) {
    for (int ch = 0; ch < 4; ++ch) {
      const int32_t k = pick(*rng), last = sizes[ch % 3] - 1;
      const int32_t node = std::uniform_int_distribution<int32_t>(0, last)(*rng);
      px[4 * p + ch] = static_cast<uint16_t>(k == 0   ? 0
                                             : k == 1 ? 65535
                                             : k == 2 ? (node * 65535 + last / 2) / last
                                                      : word(*rng));
    }
  }
  return px;
}

TEST(LutBlend16Test, VectorKernelMatchesScalarRule) {
  if (!(ProbeCpuFeatures() & kCpuAvx2)) GTEST_SKIP() << "no AVX2";
  const Case cases[] = {{2, 2, 2, false}, {33, 33, 33, false}, {33, 33, 33, true},
                        {3, 17, 2, false}, {65, 5, 9, true},   {2, 1024, 2, false}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    RandomLut t(c, &rng);
    // Counts that leave a tail after the blocks of eight, and none at all.
    for (int32_t count : {0, 1, 7, 8, 9, 4099}) {
      const std::vector<uint16_t> src = Pixels(c, count, &rng);
      std::vector<uint16_t> want(src.size(), 0xABCD), got(src.size(), 0xABCD);
      BlendLut16Scalar(t.lut, src.data(), want.data(), count);
      BlendLut16Avx2(t.lut, src.data(), got.data(), count);
      ASSERT_EQ(got, want) << c.r << "x" << c.g << "x" << c.b << " curves " << c.curves
                           << " count " << count;
      // In place: the same results, the fourth words kept.
      std::vector<uint16_t> same = src;
      BlendLut16Avx2(t.lut, same.data(), same.data(), count);
      for (int32_t p = 0; p < count; ++p) {
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(same[4 * p + ch], want[4 * p + ch]);
        ASSERT_EQ(same[4 * p + 3], src[4 * p + 3]);
      }
    }
  }
}

// Every corner of the cube and both ends of each axis, where the index and fraction rules
// meet their limits.
TEST(LutBlend16Test, GridCornersAndEnds) {
  if (!(ProbeCpuFeatures() & kCpuAvx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(11);
  RandomLut t({4, 3, 5, false}, &rng);
  const uint16_t ends[] = {0, 1, 65534, 65535};
  std::vector<uint16_t> src;
  for (uint16_t r : ends)
    for (uint16_t g : ends)
      for (uint16_t b : ends) src.insert(src.end(), {r, g, b, 0});
  const int32_t count = static_cast<int32_t>(src.size() / 4);
  std::vector<uint16_t> want(src.size()), got(src.size());
  BlendLut16Scalar(t.lut, src.data(), want.data(), count);
  BlendLut16Avx2(t.lut, src.data(), got.data(), count);
  EXPECT_EQ(got, want);
  // At 0 on all axes the result is the first entry itself.
  EXPECT_EQ(want[0], t.grid[0]);
  EXPECT_EQ(want[2], t.grid[2]);
}

}  // namespace
}  // namespace molt
