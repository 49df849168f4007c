// Half floats: the boundaries of the float-to-half rounding, the 8-bit tables and their white
// scales, the half buffers' rows, and the promise that the F16C path and the table path give
// the same bits for every value that is not a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/cpu_features.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/half_convert.h"

namespace molt {
namespace {

float FloatOfBits(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

bool IsNanHalf(uint16_t h) { return (h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0; }

// Runs the body once on each path the processor offers.
template <class Body>
void OnEachPath(Body body) {
  for (bool f16c : {false, true}) {
    if (f16c && !(ProbeCpuFeatures() & kCpuF16c)) continue;
    ForceHalfPathForTest(f16c);
    SCOPED_TRACE(f16c ? "F16C" : "table");
    body();
  }
  ResetHalfPathForTest();
}

TEST(HalfTest, FloatToHalfBoundaries) {
  struct Case {
    float value;
    uint16_t half;
  };
  const Case cases[] = {
      {65520.0f, 0x7C00},               // rounds up to infinity
      {65519.0f, 0x7BFF},               // the largest half, 65504
      {std::ldexp(1.0f, -25), 0x0000},  // exactly half the smallest subnormal: to even (0)
      {std::ldexp(1.0f, -24), 0x0001},  // the smallest subnormal
      {std::ldexp(1.5f, -25), 0x0001},  // above the tie
      {-std::ldexp(1.0f, -25), 0x8000},
      {1.0f, 0x3C00},
      {0.5f, 0x3800},
      {-2.0f, 0xC000},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
      {1e30f, 0x7C00},
      {-0.0f, 0x8000},
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // tie between 1 and the next half: to even
      {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
  };
  OnEachPath([&] {
    for (const Case& c : cases) EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    EXPECT_TRUE(IsNanHalf(FloatToHalf(std::numeric_limits<float>::quiet_NaN())));
  });
}

TEST(HalfTest, PathsAgreeBitForBit) {
  if (!(ProbeCpuFeatures() & kCpuF16c)) GTEST_SKIP() << "no F16C on this processor";
  // Every half to float.
  std::vector<uint16_t> halves(65536);
  for (int i = 0; i < 65536; ++i) halves[i] = static_cast<uint16_t>(i);
  std::vector<float> table(65536), f16c(65536);
  ForceHalfPathForTest(false);
  HalfToFloatRow(halves.data(), table.data(), 65536);
  ForceHalfPathForTest(true);
  HalfToFloatRow(halves.data(), f16c.data(), 65536);
  for (int i = 0; i < 65536; ++i) {
    if (IsNanHalf(halves[i])) continue;
    ASSERT_EQ(memcmp(&table[i], &f16c[i], 4), 0) << i;
  }

  // Floats on both sides of every rounding boundary of the half grid (the midpoints between
  // neighbouring halves and their neighbours), and a spread over all float bit patterns.
  std::vector<float> floats;
  for (uint32_t h = 0; h < 0x7C00; ++h) {
    float lo = table[h], hi = table[h + 1];
    double mid = (double(lo) + double(hi)) / 2;
    float m = static_cast<float>(mid);
    for (float v : {m, std::nextafter(m, 0.0f), std::nextafter(m, 1e9f), lo}) {
      floats.push_back(v);
      floats.push_back(-v);
    }
  }
  for (uint64_t bits = 0; bits < (1ull << 32); bits += 65521)
    floats.push_back(FloatOfBits(uint32_t(bits)));
  const int n = static_cast<int>(floats.size());
  std::vector<uint16_t> a(n), b(n);
  ForceHalfPathForTest(false);
  FloatToHalfRow(floats.data(), a.data(), n);
  ForceHalfPathForTest(true);
  FloatToHalfRow(floats.data(), b.data(), n);
  ResetHalfPathForTest();
  for (int i = 0; i < n; ++i) {
    if (std::isnan(floats[i])) continue;
    ASSERT_EQ(a[i], b[i]) << floats[i];
  }
}

TEST(HalfTest, EightBitTables) {
  std::unique_ptr<uint8_t, decltype(&free)> half_white(BuildHalfTo8Table(0.50196f), &free);
  const uint8_t* unit = SharedHalfTo8Table();
  EXPECT_EQ(unit[0x3C00], 255);
  EXPECT_EQ(half_white.get()[0x3C00], 128);  // 127.99...
  EXPECT_EQ(unit[0x7C00], 255);              // +infinity
  EXPECT_EQ(unit[0xFC00], 0);                // -infinity
  EXPECT_EQ(unit[0x7E00], 0);                // NaN
  EXPECT_EQ(unit[0x3800], 128);              // 0.5 x 255 = 127.5, to even
  EXPECT_EQ(unit[0x8001], 0);
}

TEST(HalfTest, HalfBufferRows) {
  OnEachPath([] {
    // Bytes written into half buffers: byte / (255 x white).
    GenericHalf unit(1, 1, 1.0f, nullptr), doubled(1, 1, 2.0f, nullptr);
    const uint8_t white[3] = {255, 255, 255};
    uint16_t h[3];
    unit.SetRowRGB24(0, 0, 1, white);
    unit.GetRowHalf(0, 0, 1, h);
    EXPECT_EQ(h[0], 0x3C00);
    doubled.SetRowRGB24(0, 0, 1, white);
    doubled.GetRowHalf(0, 0, 1, h);
    EXPECT_EQ(h[2], 0x3800);

    // Float rows are stored values; the 8-bit and 16-bit reads apply the white scale.
    const float quarter[3] = {0.25f, 0.25f, 0.25f};
    doubled.SetRowFloat(0, 0, 1, quarter);
    float f[3];
    doubled.GetRowFloat(0, 0, 1, f);
    EXPECT_EQ(f[0], 0.25f);
    uint8_t b[3];
    doubled.GetRowRGB24(0, 0, 1, b);
    EXPECT_EQ(b[0], 128);  // 0.25 x 510 = 127.5, to even
    uint16_t rgba[4] = {0, 0, 0, 0x1234};
    doubled.GetRowRGBA64(0, 0, 1, rgba);
    EXPECT_EQ(rgba[1], 32768);  // 0.25 x 131070 = 32767.5
    EXPECT_EQ(rgba[3], 0x1234);

    // Channel order: half rows and float rows are R, G, B; RGB24 is B, G, R.
    const float rgb[3] = {1.0f, 0.5f, 0.0f};
    unit.SetRowFloat(0, 0, 1, rgb);
    unit.GetRowRGB24(0, 0, 1, b);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 255);
    float grey;
    unit.GetRowGreyFloat(0, 0, 1, &grey);
    EXPECT_EQ(grey, 0.5f);  // (1 + 2 x 0.5 + 0) x 0.25
    const uint16_t rgba_in[4] = {0, 65535, 0, 0};
    unit.SetRowRGBA64(0, 0, 1, rgba_in);
    unit.GetRowHalf(0, 0, 1, h);
    EXPECT_EQ(h[1], 0x3C00);

    // A grey half buffer made with white scale 2 on memory of its own.
    uint16_t memory[4] = {0x3800, 0, 0, 0};
    MonoHalf grey2(1, 1, 2.0f, memory);
    uint8_t g8;
    grey2.GetRowGrey8(0, 0, 1, &g8);
    EXPECT_EQ(g8, 255);
    uint16_t g16;
    grey2.GetRowGrey16(0, 0, 1, &g16);
    EXPECT_EQ(g16, 65535);
    const uint16_t in16 = 65535;
    grey2.SetRowGrey16(0, 0, 1, &in16);
    EXPECT_EQ(memory[0], 0x3800);
    const uint8_t bgr[3] = {0, 51, 200};  // green is kept
    grey2.SetRowRGB24(0, 0, 1, bgr);
    grey2.GetRowGreyFloat(0, 0, 1, &grey);
    EXPECT_EQ(grey, HalfToFloat(FloatToHalf(51.0f * (1.0f / 510.0f))));
    const float big = 70000.0f;
    grey2.SetRowGreyFloat(0, 0, 1, &big);
    EXPECT_EQ(memory[0], 0x7C00);
  });
}

TEST(HalfTest, EightBitReadsAreTheTableOnBothPaths) {
  // Every half bit pattern, read as bytes from a grey and a colour buffer of an odd white scale.
  const float white = 0.7f;
  std::unique_ptr<uint8_t, decltype(&free)> table(BuildHalfTo8Table(white), &free);
  std::vector<uint16_t> all(65536);
  for (int i = 0; i < 65536; ++i) all[i] = static_cast<uint16_t>(i);
  MonoHalf grey(65536, 1, white, all.data());
  GenericHalf colour(65536 / 4, 4, white, nullptr);
  for (int y = 0; y < 4; ++y) colour.SetRowHalf(0, y, 65536 / 12, all.data() + y * 12288);
  OnEachPath([&] {
    std::vector<uint8_t> g8(65536), bgr(3 * 65536);
    grey.GetRowGrey8(0, 0, 65536, g8.data());
    grey.GetRowRGB24(0, 0, 65536, bgr.data());
    for (int i = 0; i < 65536; ++i) {
      ASSERT_EQ(g8[i], table.get()[i]) << i;
      ASSERT_EQ(bgr[3 * i + 1], table.get()[i]) << i;
    }
    for (int y = 0; y < 4; ++y) {
      colour.GetRowRGB24(0, y, 65536 / 12, bgr.data());
      for (int i = 0; i < 65536 / 12; ++i)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(bgr[3 * i + c], table.get()[all[y * 12288 + 3 * i + 2 - c]]) << y << " " << i;
    }
  });
}

TEST(HalfTest, WhiteScaleTables) {
  GenericHalf image(2, 2, 3.0f, nullptr);
  EXPECT_NE(image.Tab8(), SharedHalfTo8Table());
  image.SetWhiteScale(1.0f);
  EXPECT_EQ(image.Tab8(), SharedHalfTo8Table());
  EXPECT_EQ(image.WhiteScale(), 1.0f);
  image.SetWhiteScale(0.5f);
  EXPECT_NE(image.Tab8(), SharedHalfTo8Table());
  EXPECT_EQ(image.Tab8()[0x4000], 255);  // 2 x 0.5 x 255
  MonoHalf unit(1, 1, 1.0f, nullptr);
  EXPECT_EQ(unit.Tab8(), SharedHalfTo8Table());
  EXPECT_EQ(unit.IsMono(), 1);
  EXPECT_EQ(unit.FloatKind(), 1);
}

TEST(HalfTest, PackingRoutines) {
  OnEachPath([] {
    const uint8_t bytes[6] = {0, 255, 51, 102, 1, 2};
    uint16_t halves[3];
    BytesToHalf(bytes, 2, halves, 3);  // every second byte: 0, 51, 1
    EXPECT_EQ(halves[0], 0);
    EXPECT_EQ(halves[1], FloatToHalf(51.0f * 0.003921569f));
    EXPECT_EQ(halves[2], FloatToHalf(0.003921569f));

    const uint8_t rgba[8] = {255, 0, 51, 9, 0, 255, 0, 9};
    HalfRGB out[2];
    RGBA8ToHalfRGB(rgba, 1.0f / 255.0f, out, 2);
    EXPECT_EQ(out[0].r, 0x3C00);
    EXPECT_EQ(out[0].b, FloatToHalf(51.0f / 255.0f));
    EXPECT_EQ(out[1].g, 0x3C00);
    const uint8_t bgr[3] = {255, 0, 0};  // blue
    BGR24ToHalfRGB(bgr, 1.0f / 255.0f, out, 1);
    EXPECT_EQ(out[0].r, 0);
    EXPECT_EQ(out[0].b, 0x3C00);
    const uint16_t rgba16[4] = {65535, 0, 32768, 7};
    RGBA64ToHalfRGB(rgba16, 1.0f / 65535.0f, out, 1);
    EXPECT_EQ(out[0].r, 0x3C00);
    EXPECT_EQ(out[0].b, FloatToHalf(32768.0f / 65535.0f));
  });
}

TEST(HalfTest, PlaneExtractionRows) {
  OnEachPath([] {
    // Two rows of two R, G, B pixels; the source rows are 8 samples apart.
    const uint16_t one = 0x3C00, two = 0x4000, half = 0x3800;
    const uint16_t src[16] = {0, 0, 0, 0, 0, 0, 0, 0, one, two, half, two, half, one, 0, 0};
    float planes[3 * 8];
    std::fill(planes, planes + 24, -1.0f);
    const HalfPlaneRows task = {src, 8, planes, 2, 8, 4};
    HalfRowToPlanes(&task, 1);  // row 1 of each plane starts at 4, 12, 20
    EXPECT_EQ(planes[4], 1.0f);
    EXPECT_EQ(planes[5], 2.0f);
    EXPECT_EQ(planes[12], 2.0f);
    EXPECT_EQ(planes[20], 0.5f);
    EXPECT_EQ(planes[0], -1.0f);
    HalfRowBlueToFloat(&task, 1);
    EXPECT_EQ(planes[4], 0.5f);
    EXPECT_EQ(planes[5], 1.0f);
    HalfRowLumaToFloat(&task, 1);
    EXPECT_EQ(planes[4], 0.2126f * 1.0f + 0.7152f * 2.0f + 0.0722f * 0.5f);
    HalfGreyRowToFloat(&task, 1);
    EXPECT_EQ(planes[4], 1.0f);
    EXPECT_EQ(planes[5], 2.0f);
  });
}

}  // namespace
}  // namespace molt
