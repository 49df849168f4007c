// Luma and chroma blur: the kernels, a blur of a known image against sums worked out by hand,
// the range fitting of integer frames and the untouched range of float and half frames, and
// what happens to the source.
#include "imaging/filters/luma_chroma_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/filters/blur_rows.h"

namespace molt {
namespace {

std::vector<float> Kernel(double s) {
  Tab<float> taps;
  GaussianKernel(s, &taps);
  return std::vector<float>(taps.begin(), taps.end());
}

TEST(GaussianKernelTest, RadiusAndWeights) {
  EXPECT_EQ(Kernel(0), std::vector<float>{1.0f});
  EXPECT_EQ(Kernel(-3), std::vector<float>{1.0f});
  EXPECT_EQ(Kernel(std::nan("")), std::vector<float>{1.0f});
  std::vector<float> k = Kernel(1.0);  // 3.1 -> radius 3
  ASSERT_EQ(k.size(), 7u);
  float sum = 0;
  for (float t : k) sum += t;
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_EQ(k[0], k[6]);
  EXPECT_NEAR(k[4] / k[3], std::exp(-1.0), 1e-6);  // weight 1/e one width away
  EXPECT_NEAR(k[5] / k[3], std::exp(-4.0), 1e-6);
  // 3.1 s exactly halfway between two integers takes the even radius.
  for (double half : {0.5, 1.5, 2.5, 3.5}) {
    double s = half / 3.1;
    while (3.1 * s < half) s = std::nextafter(s, 10.0);
    while (3.1 * s > half) s = std::nextafter(s, 0.0);
    if (3.1 * s != half) continue;  // no double lands exactly on the tie
    const int r = static_cast<int>(Kernel(s).size() / 2);
    EXPECT_EQ(r % 2, 0) << half;
    EXPECT_LE(std::abs(r - half), 0.5);
  }
  EXPECT_EQ(Kernel(1e12).size(), 2u * kMaxBlurRadius + 1);
}

// A grey float frame of width 9 and height 1 with an impulse of 1 at x = 4 and 0.5 at x = 0.
GenericFloat* Impulses() {
  auto* image = new GenericFloat(9, 1, 1.0f, nullptr);
  std::vector<float> row(27, 0.0f);
  for (int c = 0; c < 3; ++c) row[12 + c] = 1.0f, row[c] = 0.5f;
  image->SetRowFloat(0, 0, 9, row.data());
  return image;
}

TEST(LumaChromaBlurTest, BlurOfAKnownImage) {
  std::unique_ptr<GenericFloat> image(Impulses());
  const std::vector<float> k = Kernel(0.5);  // radius round(1.55) = 2: 5 taps
  ASSERT_EQ(k.size(), 5u);
  ASSERT_EQ(LumaChromaBlur(image.get(), 0.5, 0, 1, 0), image.get());
  float out[27];
  image->GetRowFloat(0, 0, 9, out);
  // By hand: each pixel sums the taps over the row, whose ends are replicated, so the 0.5 at
  // x = 0 also stands at x = -1 and x = -2.
  const float by_hand[9] = {0.5f * (k[0] + k[1] + k[2]),
                            0.5f * (k[0] + k[1]),
                            0.5f * k[0] + k[4],
                            k[3],
                            k[2],
                            k[1],
                            k[0],
                            0,
                            0};
  for (int x = 0; x < 9; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[3 * x + c], by_hand[x], 2e-6f) << x << " " << c;
}

TEST(LumaChromaBlurTest, VerticalWidthsFollowThePixelAspect) {
  // A column impulse: with pixel aspect 2 the vertical kernel is that of half the width.
  GenericFloat image(1, 9, 1.0f, nullptr);
  for (int y = 0; y < 9; ++y) {
    const float v = y == 4 ? 1.0f : 0.0f;
    const float px[3] = {v, v, v};
    image.SetRowFloat(0, y, 1, px);
  }
  LumaChromaBlur(&image, 2.0, 0, 2.0, 0);
  const std::vector<float> k = Kernel(1.0);  // 7 taps, centre 3
  for (int y = 0; y < 9; ++y) {
    float px[3];
    image.GetRowFloat(0, y, 1, px);
    const int d = y - 4;
    const float want = std::abs(d) <= 3 ? k[3 + d] : 0.0f;
    EXPECT_NEAR(px[1], want, 2e-6f) << y;
  }
}

TEST(LumaChromaBlurTest, ZeroWidthsKeepInRangePixels) {
  Generic24 image(16, 4, nullptr);
  std::vector<uint8_t> row(48);
  for (int y = 0; y < 4; ++y) {
    for (int i = 0; i < 48; ++i) row[i] = static_cast<uint8_t>((i * 37 + y * 91) & 255);
    image.SetRowRGB24(0, y, 16, row.data());
  }
  std::unique_ptr<ImgBuffer> copy(image.Clone());
  LumaChromaBlur(&image, 0, 0, 1, 0);
  for (int y = 0; y < 4; ++y) {
    uint8_t a[48], b[48];
    image.GetRowRGB24(0, y, 16, a);
    copy->GetRowRGB24(0, y, 16, b);
    for (int i = 0; i < 48; ++i) EXPECT_LE(std::abs(a[i] - b[i]), 1) << y << " " << i;
  }
}

TEST(LumaChromaBlurTest, RangeFitting) {
  struct Case {
    float in[3], out[3];
  };
  const Case cases[] = {
      {{2, 2, 2}, {1, 1, 1}},  // brighter than white: white
      {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      {{-0.1f, -0.2f, -0.1f}, {0, 0, 0}},  // negative luminance: black
  };
  for (const Case& c : cases) {
    float p[3] = {c.in[0], c.in[1], c.in[2]};
    FitIntoUnitRange(p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.out[i], 1e-6f);
  }
  // A saturated colour outside the range keeps its luminance and loses saturation.
  float p[3] = {1.2f, 0.5f, -0.05f};
  const float l = 0.2126f * 1.2f + 0.7152f * 0.5f + 0.0722f * -0.05f;
  FitIntoUnitRange(p);
  for (float c : p) {
    EXPECT_GE(c, 0.0f);
    EXPECT_LE(c, 1.0f);
  }
  EXPECT_NEAR(0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2], l, 0.05f);

  // Luma kept sharp while chroma is blurred pushes colours out of range; an 8-bit frame comes
  // back fitted (its conversion alone would clip each channel on its own).
  Generic48 frame(8, 1, nullptr);
  uint16_t bgr[24] = {};
  for (int x = 0; x < 8; ++x) bgr[3 * x + (x < 4 ? 0 : 2)] = 65535;  // blue | red
  frame.SetRow16(0, 0, 8, bgr);
  LumaChromaBlur(&frame, 0, 3, 1, 0);
  float out[24];
  frame.GetRowFloat(0, 0, 8, out);
  for (float v : out) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(LumaChromaBlurTest, FloatAndHalfFramesKeepHighDynamicRange) {
  GenericFloat hdr(4, 2, 1.0f, nullptr);
  GenericHalf half(4, 2, 1.0f, nullptr);
  const float bright[12] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  const float negative[12] = {-0.5f, 0.2f, 0.2f, -0.5f, 0.2f, 0.2f,
                              -0.5f, 0.2f, 0.2f, -0.5f, 0.2f, 0.2f};
  for (ImgBuffer* b : {static_cast<ImgBuffer*>(&hdr), static_cast<ImgBuffer*>(&half)}) {
    b->SetRowFloat(0, 0, 4, bright);
    b->SetRowFloat(0, 1, 4, negative);
    LumaChromaBlur(b, 0, 0, 1, 0);
    float row[12];
    b->GetRowFloat(0, 0, 4, row);
    EXPECT_NEAR(row[0], 4.0f, 1e-3f);
    b->GetRowFloat(0, 1, 4, row);
    EXPECT_NEAR(row[0], -0.5f, 1e-3f);
  }
}

TEST(LumaChromaBlurTest, KeepSourceLeavesItAlone) {
  Generic24 src(6, 3, nullptr);
  std::vector<uint8_t> row(18);
  for (int i = 0; i < 18; ++i) row[i] = static_cast<uint8_t>(i * 13);
  for (int y = 0; y < 3; ++y) src.SetRowRGB24(0, y, 6, row.data());
  src.SetAlphaMode(1);
  for (int i = 0; i < 18; ++i) src.AlphaPlane()[i] = static_cast<uint8_t>(i);
  src.SetMeta("iso", "400");
  std::unique_ptr<ImgBuffer> before(src.Clone());
  std::unique_ptr<ImgBuffer> result(LumaChromaBlur(&src, 1.5, 2.5, 1, 1));
  ASSERT_NE(result.get(), &src);
  EXPECT_NE(dynamic_cast<GenericFloat*>(result.get()), nullptr);
  EXPECT_EQ(result->AlphaMode(), 1);
  EXPECT_EQ(result->AlphaPlane()[17], 17);
  EXPECT_STREQ(result->MetaValue("iso"), "400");
  uint8_t a[18], b[18];
  for (int y = 0; y < 3; ++y) {
    src.GetRowRGB24(0, y, 6, a);
    before->GetRowRGB24(0, y, 6, b);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 18), std::vector<uint8_t>(b, b + 18));
  }
}

TEST(BlurRowsTest, SplitAndInterleaveMatchTheScalarFormulas) {
  for (int n = 0; n <= 40; ++n) {
    std::vector<float> rgb(3 * n), y(n + 1, -9), u(n + 1, -9), v(n + 1, -9);
    for (int i = 0; i < 3 * n; ++i) rgb[i] = 0.013f * i * (i % 5) - 0.7f;
    SplitYuv(rgb.data(), y.data(), u.data(), v.data(), n);
    for (int i = 0; i < n; ++i) {
      const float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
      ASSERT_EQ(y[i], kLumaR * r + kLumaG * g + kLumaB * b) << n << " " << i;
      ASSERT_EQ(u[i], kUR * r + kUG * g + kUB * b);
      ASSERT_EQ(v[i], kVR * r + kVG * g + kVB * b);
    }
    EXPECT_EQ(y[n], -9.0f);
    std::vector<float> back(3 * n + 1, -9);
    InterleaveRgb(y.data(), u.data(), v.data(), back.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(back[3 * i], y[i]);
      ASSERT_EQ(back[3 * i + 1], u[i]);
      ASSERT_EQ(back[3 * i + 2], v[i]);
    }
    EXPECT_EQ(back[3 * n], -9.0f);
    std::vector<float> acc(n, 1.0f), a(n, 2.0f), b(n, 3.0f);
    AxpyPairF32(acc.data(), 0.5f, a.data(), b.data(), n);
    for (float x : acc) ASSERT_EQ(x, (1.0f + 0.5f * 2.0f) + 0.5f * 3.0f);
  }
}

}  // namespace
}  // namespace molt
