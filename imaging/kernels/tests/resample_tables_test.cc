// The resampling tables: exact sums in both element orders, the centre entries, the Mitchell
// blur at whole pixels, the zero slots of Lanczos-3, and the tap sums with their opaque alpha.
#include "imaging/kernels/resample_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/kernels/tap_sums.h"

namespace molt {
namespace {

// All three kernels, so each loop below covers every table.
const ResampleKernel kKernels[] = {ResampleKernel::kLanczos2, ResampleKernel::kLanczos3,
                                   ResampleKernel::kMitchell};

// Sized for the largest stride, 40; the tests read only an entry's own stride.
struct Entry {
  float floats[40];
  int16_t fixed[40];
};

Entry Compute(ResampleKernel kernel, int32_t fx, int32_t fy, bool natural) {
  Entry e;
  ComputeResampleEntry(kernel, fx, fy, natural, e.floats, e.fixed);
  return e;
}

TEST(ResampleTablesTest, EveryFixedEntrySumsToExactlyOneInBothOrders) {
  for (ResampleKernel kernel : kKernels) {
    // Matches the strides in ShapeOf: 36 taps padded to 40, or 16.
    const int32_t stride = kernel == ResampleKernel::kLanczos3 ? 40 : 16;
    for (bool natural : {true, false}) {
      for (int32_t e = 0; e < kResampleEntries; ++e) {
        // e % 64 is fx and e / 64 is fy, so entry e is the one the table stores at e.
        const Entry entry = Compute(kernel, e % 64, e / 64, natural);
        int32_t sum = 0;
        for (int32_t i = 0; i < stride; ++i) sum += entry.fixed[i];
        ASSERT_EQ(sum, 16384) << int(kernel) << " entry " << e << " natural " << natural;
      }
    }
  }
}

TEST(ResampleTablesTest, EvenFirstOrderIsTheNaturalOrderRegrouped) {
  // An arbitrary interior entry, fx 17 and fy 40.
  const Entry natural = Compute(ResampleKernel::kLanczos3, 17, 40, true);
  const Entry even_first = Compute(ResampleKernel::kLanczos3, 17, 40, false);
  const int32_t order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (int32_t g = 0; g < 40; g += 8)
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(even_first.fixed[g + i], natural.fixed[g + order[i]]);
  // The published table is in the order of the convolution this processor runs.
  const ResampleTable& table = ResampleTableOf(ResampleKernel::kLanczos3);
  const Entry& expected = table.natural_order ? natural : even_first;
  for (int32_t i = 0; i < 40; ++i)
    EXPECT_EQ(table.fixed[(40 * 64 + 17) * 40 + i], expected.fixed[i]);
}

TEST(ResampleTablesTest, LanczosEntryZeroCopiesTheCentrePixel) {
  for (ResampleKernel kernel : {ResampleKernel::kLanczos2, ResampleKernel::kLanczos3}) {
    const int32_t taps = kernel == ResampleKernel::kLanczos3 ? 6 : 4;
    // At phase 0 the tap at distance 0 sits in row and column taps/2 - 1: index 5 for 4 taps, 14
    // for 6.
    const int32_t centre = (taps / 2 - 1) * taps + (taps / 2 - 1);
    const Entry e = Compute(kernel, 0, 0, true);
    for (int32_t i = 0; i < taps * taps; ++i) {
      EXPECT_EQ(e.fixed[i], i == centre ? 16384 : 0) << i;
      if (i == centre)
        EXPECT_FLOAT_EQ(e.floats[i], 1.0f);
      else
        EXPECT_LT(std::fabs(e.floats[i]), 1e-15f) << i;
    }
  }
}

TEST(ResampleTablesTest, MitchellBlursWholePixelPositions) {
  const Entry e = Compute(ResampleKernel::kMitchell, 0, 0, true);
  // Taps at offsets -1, 0, +1 (columns and rows 0 to 2).
  const int16_t expected[3][3] = {{51, 809, 51}, {809, 12944, 809}, {51, 809, 51}};
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(e.fixed[4 * k + l], expected[k][l]) << k << l;
  // Row 3 and column 3 sit at distance 2, where MitchellNetravali is 0.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e.fixed[4 * 3 + i], 0);
    EXPECT_EQ(e.fixed[4 * i + 3], 0);
  }
  EXPECT_NEAR(MitchellNetravali(1), 1.0 / 18, 1e-15);
  EXPECT_NEAR(MitchellNetravali(0), 8.0 / 9, 1e-15);
  EXPECT_EQ(MitchellNetravali(2), 0);
}

TEST(ResampleTablesTest, LanczosThreeSlotsBeyondTheTapsAreZero) {
  const ResampleTable& table = ResampleTableOf(ResampleKernel::kLanczos3);
  ASSERT_EQ(table.entry_stride, 40);
  for (int32_t e = 0; e < kResampleEntries; ++e) {
    for (int32_t i = 36; i < 40; ++i) {
      // In even-first order slot 36..39 of the last group move, but stay among the zeros.
      ASSERT_EQ(table.floats[e * 40 + i], 0.0f);
    }
    // In even-first order, the natural zero slots 36..39 land at positions 34, 35, 38 and 39.
    // Other taps may also round to 0, hence at least 4.
    int32_t zeros = 0;
    for (int32_t i = 32; i < 40; ++i) zeros += table.fixed[e * 40 + i] == 0;
    ASSERT_GE(zeros, 4);
  }
}

TEST(ResampleTablesTest, BilinearEntriesWeighTheFourNeighbours) {
  const float* t = BilinearTable();
  // Entry 16 x 64 + 48 is fy 16 and fx 48, so e[0] = (1 - 0.25)(1 - 0.75).
  const float* e = t + 4 * (16 * 64 + 48);  // tx 0.75, ty 0.25
  EXPECT_FLOAT_EQ(e[0], 0.75f * 0.25f);
  EXPECT_FLOAT_EQ(e[1], 0.75f * 0.75f);
  EXPECT_FLOAT_EQ(e[2], 0.25f * 0.25f);
  EXPECT_FLOAT_EQ(e[3], 0.25f * 0.75f);
}

TEST(TapSumsTest, OpaqueNeighbourhoodsStayOpaqueInEveryEntry) {
  // Sized for 36 taps so that one buffer serves every kernel; the 4 x 4 kernels read only the
  // first 16.
  std::vector<float> taps(3 * 36, 0.5f);
  std::vector<uint8_t> alpha(36, 255);
  for (ResampleKernel kernel : kKernels) {
    const ResampleTable& table = ResampleTableOf(kernel);
    const int32_t n = table.taps * table.taps;
    for (int32_t e = 0; e < kResampleEntries; ++e) {
      float rgb[3], a = 0;
      uint8_t a8 = 0;
      WeightedTapSum(rgb, taps.data(), alpha.data(), &a, table.floats + e * table.entry_stride, n);
      WeightedTapSumAlpha8(rgb, taps.data(), alpha.data(), &a8,
                           table.floats + e * table.entry_stride, n);
      // An exact comparison, because ClampAlpha snaps sums within 1/1024 of 255 to 255.
      ASSERT_EQ(a, 255.0f) << int(kernel) << " " << e;
      ASSERT_EQ(a8, 255) << int(kernel) << " " << e;
      // Flat colour stays within float rounding of 0.5, since each entry's weights sum to about 1.
      ASSERT_NEAR(rgb[1], 0.5f, 1e-6f);
    }
  }
}

TEST(TapSumsTest, ColourIsClampedBelowOnlyAndAlphaToTheByteRange) {
  // Four taps with a negative lobe.
  const float weights[5] = {1.5f, -0.25f, -0.25f, 0.0f, 0.5f};
  // Triples per tap: (0.1, 2, 1), (1, 0, 1), (1, 0, 1), (0, 0, 0), (0.2, 0.2, 0.2). Green sums to
  // 1.5 x 2 + 0.5 x 0.2 = 3.1, blue to 1.5 - 0.5 + 0.1 = 1.1, and alpha to 1.5 x 255 + 0.5 x 255 =
  // 510. With n = 5, one group of four runs, then one remaining tap.
  const float taps[15] = {0.1f, 2.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                          1.0f, 0,    0,    0,    0.2f, 0.2f, 0.2f};
  const uint8_t alpha[5] = {255, 0, 0, 9, 255};
  float rgb[3], a;
  uint8_t a8;
  WeightedTapSum(rgb, taps, alpha, &a, weights, 5);
  EXPECT_FLOAT_EQ(rgb[0], 0.0f);  // 0.15 - 0.5 + 0.1 < 0
  EXPECT_FLOAT_EQ(rgb[1], 3.1f);  // above 1 passes
  EXPECT_FLOAT_EQ(rgb[2], 1.1f);
  EXPECT_EQ(a, 255.0f);  // 510 clamps
  WeightedTapSumAlpha8(rgb, taps, alpha, &a8, weights, 5);
  EXPECT_EQ(a8, 255);
  // 1.5 x 100 - 0.25 x 1 = 149.75, which lround takes to 150.
  const uint8_t partial[5] = {100, 1, 0, 0, 0};  // 149.75 rounds to nearest
  WeightedTapSumAlpha8(rgb, taps, partial, &a8, weights, 5);
  EXPECT_EQ(a8, 150);
}

}  // namespace
}  // namespace molt
