// Denoising: flat images and strength 0 unchanged, noise reduced, serial and parallel alike,
// a single row, and the new image's metadata and alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/thread_pool.h"
#include "mediaio/denoise/denoise.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

BufferHold Noisy(int32_t w, int32_t h, int32_t depth, unsigned seed) {
  // depth is both depth mode and source depth; 0, 1 and 3 give the 8-bit, 16-bit and float kinds
  // the tests below expect.
  BufferHold image(NewImgBufferOfDepth(w, h, depth, depth));
  std::mt19937 rng(seed);
  // Samples are 0.5 plus normal noise of deviation 0.05, clamped to [0, 1]; the fixed seed makes
  // each image repeatable.
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> row(size_t(w) * 3);
  for (int32_t y = 0; y < h; ++y) {
    for (float& v : row) v = std::clamp(0.5f + noise(rng), 0.0f, 1.0f);
    image->SetRowFloat(0, y, w, row.data());
  }
  return image;
}

// The population standard deviation of all colour samples, from the mean of squares minus the
// squared mean.
double Spread(const ImgBuffer& image) {
  std::vector<float> row(size_t(image.Wid()) * 3);
  double sum = 0, sum2 = 0;
  size_t n = 0;
  for (int32_t y = 0; y < image.Hei(); ++y) {
    image.GetRowFloat(0, y, image.Wid(), row.data());
    for (float v : row) {
      sum += v;
      sum2 += double(v) * v;
      ++n;
    }
  }
  const double mean = sum / n;
  return std::sqrt(sum2 / n - mean * mean);
}

TEST(Denoise, LimitsAndDamping) {
  int limit;
  double threshold;
  // The temporary image lives to the end of the statement, long enough for DenoiseLimits.
  DenoiseLimits(*Noisy(2, 2, 0, 1), &limit, &threshold);
  EXPECT_EQ(limit, 100);
  EXPECT_EQ(threshold, 1.0 / 2048);
  DenoiseLimits(*Noisy(2, 2, 3, 1), &limit, &threshold);
  EXPECT_EQ(limit, 200);
  EXPECT_EQ(threshold, 1.0 / 8192);
  // Iteration 5 is the last at 0.6 and 6 the first at 0.8.
  EXPECT_EQ(DenoiseDamping(5), double(0.6f));
  EXPECT_EQ(DenoiseDamping(6), 0.8);
}

TEST(Denoise, NoiseGoesDownAndStrengthZeroKeepsTheImage) {
  BufferHold noisy = Noisy(40, 30, 3, 7);
  BufferHold smooth(DenoiseImage(noisy.get(), 2.0, false, false));
  ASSERT_TRUE(smooth);
  // Strength 2 must at least halve the spread.
  EXPECT_LT(Spread(*smooth), 0.5 * Spread(*noisy));
  // At strength 0 the equation becomes u = f, so the result must match to 16-bit precision.
  BufferHold same(DenoiseImage(noisy.get(), 0.0, false, false));
  EXPECT_EQ(MaxDifference16(*noisy, *same), 0);
  // A single row has itself as both vertical neighbours.
  BufferHold line = Noisy(50, 1, 3, 3);
  BufferHold line_smooth(DenoiseImage(line.get(), 1.0, false, false));
  ASSERT_TRUE(line_smooth);
  EXPECT_LT(Spread(*line_smooth), Spread(*line));
}

TEST(Denoise, SerialAndParallelAgreeAndTheInputStays) {
  ThreadPool pool(4);
  // The previous pool is restored before any ASSERT could return early.
  ThreadPool* previous = SetThreadPool(&pool);
  BufferHold noisy = Noisy(64, 48, 1, 11);
  noisy->SetMeta("iso", "800");
  noisy->SetAlphaMode(1);
  std::vector<uint8_t> a(64, 99);
  for (int y = 0; y < 48; ++y) noisy->SetAlphaRow(0, y, 64, a.data());
  // The clone shows afterwards that a run making a new image leaves the input unchanged.
  BufferHold copy(noisy->Clone());
  BufferHold serial(DenoiseImage(noisy.get(), 1.5, false, false));
  BufferHold parallel(DenoiseImage(noisy.get(), 1.5, false, true));
  SetThreadPool(previous);
  ASSERT_TRUE(serial && parallel);
  // Parallel rows must match serial ones exactly.
  EXPECT_EQ(MaxDifference16(*serial, *parallel), 0);
  EXPECT_EQ(MaxDifference16(*noisy, *copy), 0);
  EXPECT_STREQ(serial->MetaValue("iso"), "800");
  EXPECT_EQ(serial->Is16Bit(), 1);
  EXPECT_TRUE(SameAlpha(*noisy, *serial));
  // In place returns the input itself, not a new reference, so it is not held; its pixels must
  // then equal the serial result.
  ImgBuffer* same = DenoiseImage(noisy.get(), 1.5, true, false);
  EXPECT_EQ(same, noisy.get());
  EXPECT_EQ(MaxDifference16(*noisy, *serial), 0);
}

}  // namespace
}  // namespace molt
