// The row kernels against the rules written out one value at a time, for every length up to a
// few vector blocks (so that block bodies, tails and the loads that must stay inside the row
// are all exercised) and for values where rounding and clamping decide: ties, NaN, infinities,
// negative zero, values just inside and outside the range.
#include "imaging/buffers/pixel_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace molt {
namespace {

// Reference rule for float-to-integer kernels: scale, send zero, negatives, negative zero and NaN
// to 0 (NaN fails every comparison), clamp anything at or above max (including infinity) to max,
// and otherwise round to nearest in the default mode, so a scaled 2.5 gives 2 and 3.5 gives 4.
int32_t Rule4(float v, float scale, float max) {
  float t = v * scale;
  if (!(t > 0.0f)) return 0;
  if (t >= max) return static_cast<int32_t>(max);
  return static_cast<int32_t>(std::nearbyint(t));
}

// Floats around the interesting places of 8-bit and 16-bit rounding.
std::vector<float> SpecialFloats(int count, uint32_t seed) {
  // These are mixed with ordinary values so that each kernel meets NaN, infinities, signed zeros
  // and values just inside and outside 0..1 at arbitrary positions in a row, not only at the
  // start.
  const float fixed[] = {0.0f,
                         -0.0f,
                         1.0f,
                         -1.0f,
                         0.5f,
                         127.5f / 255.0f,
                         2.5f / 255.0f,
                         32767.5f / 65535.0f,
                         1.0000001f,
                         0.99999994f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         1e30f,
                         -1e-30f};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> wide(-0.25f, 1.25f);
  std::vector<float> values(count);
  for (int i = 0; i < count; ++i)
    values[i] = (rng() % 3 == 0) ? fixed[rng() % (sizeof(fixed) / sizeof(fixed[0]))] : wide(rng);
  return values;
}

template <class T>
std::vector<T> RandomSamples(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<T> values(count);
  // The cast keeps the low bits of each 32-bit draw, so every value of T can occur; the same seed
  // always gives the same row.
  for (auto& v : values) v = static_cast<T>(rng());
  return values;
}

// Both tests run every length from 0 to a multiple of this, and 0 checks that an empty row writes
// nothing.
constexpr int kMaxPixels = 40;

TEST(PixelRowsTest, SampleKernelsFollowTheRules) {
  for (int n = 0; n <= 3 * kMaxPixels; ++n) {
    SCOPED_TRACE(n);
    // Seeds differ per buffer and per length, so the three inputs are not correlated.
    auto bytes = RandomSamples<uint8_t>(n, n);
    auto words = RandomSamples<uint16_t>(n, n + 1);
    auto floats = SpecialFloats(n, n + 2);
    // Each output is one element longer and pre-filled with a marker, so any write past n shows up
    // as a changed last element.
    std::vector<uint16_t> w(n + 1, 0xAAAA);
    std::vector<uint8_t> b(n + 1, 0xAA);
    std::vector<float> f(n + 1, -7.0f);

    Widen8To16(bytes.data(), w.data(), n);
    // Multiplying by 257 repeats the byte in both halves, so 0x12 becomes 0x1212 and 255 becomes
    // 65535.
    for (int i = 0; i < n; ++i) ASSERT_EQ(w[i], bytes[i] * 257);
    EXPECT_EQ(w[n], 0xAAAA);
    Narrow16To8(words.data(), b.data(), n);
    // Narrowing keeps only the high byte, truncating: 0x12FF gives 0x12.
    for (int i = 0; i < n; ++i) ASSERT_EQ(b[i], words[i] >> 8);
    EXPECT_EQ(b[n], 0xAA);
    U8ToF(bytes.data(), f.data(), n, 1.0f / 255.0f);
    // Exact equality needs the kernel to multiply by the given reciprocal, not divide by 255,
    // since the two can differ in the last bit.
    for (int i = 0; i < n; ++i) ASSERT_EQ(f[i], float(bytes[i]) * (1.0f / 255.0f));
    U16ToF(words.data(), f.data(), n, 1.0f / 65535.0f);
    for (int i = 0; i < n; ++i) ASSERT_EQ(f[i], float(words[i]) * (1.0f / 65535.0f));
    // Checked once after both float kernels, since either could overrun.
    EXPECT_EQ(f[n], -7.0f);
    FToU8(floats.data(), b.data(), n, 255.0f);
    for (int i = 0; i < n; ++i) ASSERT_EQ(b[i], Rule4(floats[i], 255.0f, 255.0f)) << floats[i];
    FToU16(floats.data(), w.data(), n, 65535.0f);
    for (int i = 0; i < n; ++i) ASSERT_EQ(w[i], Rule4(floats[i], 65535.0f, 65535.0f)) << floats[i];
    EXPECT_EQ(b[n], 0xAA);
    EXPECT_EQ(w[n], 0xAAAA);
  }
}

TEST(PixelRowsTest, ColourKernelsReorderAndConvert) {
  for (int n = 0; n <= kMaxPixels; ++n) {
    SCOPED_TRACE(n);
    // Colour rows are 3 or 4 samples per pixel, so inputs are sized from the pixel count n.
    auto bgr8 = RandomSamples<uint8_t>(3 * n, n);
    auto bgr16 = RandomSamples<uint16_t>(3 * n, n + 1);
    auto rgba16 = RandomSamples<uint16_t>(4 * n, n + 2);
    auto rgbf = SpecialFloats(3 * n, n + 3);
    const float r8 = 1.0f / 255.0f, r16 = 1.0f / 65535.0f;

    // RGBA64 reads keep the fourth sample; nothing is written past the row.
    std::vector<uint16_t> out16(4 * n + 1, 0x5A5A);
    // Input is B, G, R; output is R, G, B in the first three slots, and the fourth sample must
    // stay as it was.
    Bgr8ToRgba16(bgr8.data(), out16.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(out16[4 * i], bgr8[3 * i + 2] * 257);
      ASSERT_EQ(out16[4 * i + 1], bgr8[3 * i + 1] * 257);
      ASSERT_EQ(out16[4 * i + 2], bgr8[3 * i] * 257);
      ASSERT_EQ(out16[4 * i + 3], 0x5A5A);
    }
    EXPECT_EQ(out16[4 * n], 0x5A5A);
    // Refilled so a sample a kernel fails to write cannot pass on the previous kernel's result.
    std::fill(out16.begin(), out16.end(), 0x5A5A);
    Bgr16ToRgba16(bgr16.data(), out16.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(out16[4 * i], bgr16[3 * i + 2]);
      ASSERT_EQ(out16[4 * i + 3], 0x5A5A);
    }
    std::fill(out16.begin(), out16.end(), 0x5A5A);
    RgbFToRgba16(rgbf.data(), out16.data(), n, 65535.0f);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(out16[4 * i + c], Rule4(rgbf[3 * i + c], 65535.0f, 65535.0f));
      ASSERT_EQ(out16[4 * i + 3], 0x5A5A);
    }

    // The 16-bit swap, to another row and in place; nothing is written past the row.
    std::vector<uint16_t> swapped(3 * n + 1, 0x5A5A);
    SwapRgb16(bgr16.data(), swapped.data(), n);
    std::vector<uint16_t> in_place = bgr16;
    in_place.push_back(0x5A5A);
    // Same source and destination: the kernel must read the whole pixel before writing any of it,
    // or the first and third samples would both end up as the same value.
    SwapRgb16(in_place.data(), in_place.data(), n);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(swapped[3 * i + c], bgr16[3 * i + 2 - c]);
        ASSERT_EQ(in_place[3 * i + c], bgr16[3 * i + 2 - c]);
      }
    }
    EXPECT_EQ(swapped[3 * n], 0x5A5A);
    EXPECT_EQ(in_place[3 * n], 0x5A5A);

    std::vector<uint8_t> out8(3 * n + 1, 0xA5);
    Rgba16ToBgr8(rgba16.data(), out8.data(), n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(out8[3 * i + c], rgba16[4 * i + 2 - c] >> 8);
    EXPECT_EQ(out8[3 * n], 0xA5);
    RgbFToBgr8(rgbf.data(), out8.data(), n, 255.0f);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(out8[3 * i + c], Rule4(rgbf[3 * i + 2 - c], 255.0f, 255.0f)) << i << " " << c;
    EXPECT_EQ(out8[3 * n], 0xA5);

    std::vector<float> outf(3 * n + 1, -9.0f);
    Bgr8ToRgbF(bgr8.data(), outf.data(), n, r8);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(outf[3 * i + c], float(bgr8[3 * i + 2 - c]) * r8);
    EXPECT_EQ(outf[3 * n], -9.0f);
    Bgr16ToRgbF(bgr16.data(), outf.data(), n, r16);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(outf[3 * i + c], float(bgr16[3 * i + 2 - c]) * r16);
    // No reordering here: the first three samples are taken as they stand and the fourth is
    // skipped.
    Rgba16ToRgbF(rgba16.data(), outf.data(), n, r16);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(outf[3 * i + c], float(rgba16[4 * i + c]) * r16);
    EXPECT_EQ(outf[3 * n], -9.0f);

    std::vector<uint16_t> outb16(3 * n + 1, 0x5A5A);
    RgbFToBgr16(rgbf.data(), outb16.data(), n, 65535.0f);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(outb16[3 * i + c], Rule4(rgbf[3 * i + 2 - c], 65535.0f, 65535.0f));
    EXPECT_EQ(outb16[3 * n], 0x5A5A);
  }
}

}  // namespace
}  // namespace molt
