// Colour curves on frames, their histograms and their cube export.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "imaging/buffers/buffer_create.h"
#include "imaging/filters/apply_kurves.h"
#include "imaging/filters/kurve_histogram.h"

namespace molt {
namespace {

// Curves from (x, y) points per channel; channels not listed are disabled.
KurveSplines Curves(std::initializer_list<std::pair<int, std::vector<double>>> channels,
                    double out_min = 0, double out_max = 1) {
  Tab<double> xs[5], ys[5];
  int32_t flags = 0;
  for (const auto& [c, points] : channels) {
    flags |= 1 << c;
    for (size_t i = 0; i + 1 < points.size(); i += 2) xs[c].Append(points[i]), ys[c].Append(points[i + 1]);
  }
  const double quad[4] = {0, out_min, 1, out_max};
  return KurveSplines(flags, quad, xs, ys);
}

ImgBuffer* Bytes(int w, int h, std::vector<uint8_t> bgr) {
  ImgBuffer* img = NewGeneric24OrEmpty(w, h, nullptr);
  img->AddRef();
  for (int y = 0; y < h; ++y) img->SetRowRGB24(0, y, w, bgr.data());
  return img;
}

TEST(KurvesTest, DefaultLumaCurveKeepsEveryPixelEvenTheDarkest) {
  KurveTables t(Curves({{kKurveY, {0, 0, 1, 1}}}));
  for (int v = 1; v <= 1024; ++v) EXPECT_EQ(t.gain[v], 256) << v;
  EXPECT_EQ(t.gain[0], 256);  // Y(x)/x has no value at 0: not a black gain
  uint8_t row[12] = {1, 0, 0, 255, 255, 255, 17, 99, 200, 0, 0, 0};
  const std::vector<uint8_t> before(row, row + 12);
  t.MapRow(row, 4);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 12), before);
}

TEST(KurvesTest, ByteAndFloatPathsApplyTheCurves) {
  // Red halved; luma halved: every component at a quarter.
  KurveSplines half_red = Curves({{kKurveR, {0, 0, 1, 0.5}}});
  KurveTables t(half_red);
  uint8_t row[3] = {100, 100, 200};  // B, G, R
  t.MapRow(row, 1);
  EXPECT_EQ(row[2], 100);
  EXPECT_EQ(row[0], 100);
  KurveSplines luma_half = Curves({{kKurveY, {0, 0, 1, 0.5}}});
  ImgBuffer* f = NewGenericFloatOrEmpty(1, 1, 1.0f, nullptr);
  f->AddRef();
  float px[3] = {0.8f, 0.4f, 0.2f};
  f->SetRowFloat(0, 0, 1, px);
  int32_t keep = 0;
  ImgBuffer* out = ApplyKurves(false, f, &keep, luma_half);
  EXPECT_EQ(out, f);  // changed in place
  out->GetRowFloat(0, 0, 1, px);
  EXPECT_NEAR(px[0], 0.4, 1e-6);
  EXPECT_NEAR(px[2], 0.1, 1e-6);
  // S forces the float path on an 8-bit frame and the result is clamped to the output range.
  ImgBuffer* b = Bytes(2, 2, {0, 0, 255, 0, 255, 0});
  keep = 1;
  KurveSplines sat = Curves({{kKurveS, {0, 2, 1, 2}}}, 0, 0.9);
  ImgBuffer* s = ApplyKurves(false, b, &keep, sat);
  EXPECT_NE(s, b);
  EXPECT_EQ(keep, 0);
  uint8_t got[6], src[6];
  s->GetRowRGB24(0, 0, 2, got);
  b->GetRowRGB24(0, 0, 2, src);
  EXPECT_EQ(src[2], 255);  // the source is untouched
  EXPECT_LE(got[2], 230);  // 0.9 x 255
  s->Release();
  b->Release();
  out->Release();
}

TEST(KurvesTest, ConstantImageHistogramSurvivesClipping) {
  ImgBuffer* img = Bytes(16, 16, std::vector<uint8_t>(48, 128));
  KurveHistogram h[4];
  CountHistograms(*img, 0, 1, 100, h);
  EXPECT_EQ(h[1].binCount, 256);
  EXPECT_EQ(h[1].bins[128], 256);
  EXPECT_EQ(h[0].bins[128], 256);
  h[1].ClipSpike(0);
  EXPECT_EQ(h[1].maxCount, 256);
  EXPECT_EQ(h[1].bins[128], 256);
  img->Release();
  // A lone spike over a low floor is cut to 1.2 times the floor.
  KurveHistogram spiky;
  spiky.Reset(0, 1, 64);
  for (int32_t& b : spiky.bins) b = 10;
  spiky.bins[30] = 1000;
  spiky.maxCount = 1000;
  spiky.ClipSpike(0);
  EXPECT_EQ(spiky.maxCount, 12);
  EXPECT_EQ(spiky.bins[30], 12);
  // Smoothing keeps a flat histogram flat and the end bins their own value.
  spiky.bins.assign(64, 10);
  spiky.bins[0] = 50;
  spiky.Smooth(5);
  EXPECT_EQ(spiky.bins[0], 50);
  EXPECT_EQ(spiky.bins[40], 10);
  EXPECT_GT(spiky.bins[1], 10);
}

}  // namespace
}  // namespace molt
