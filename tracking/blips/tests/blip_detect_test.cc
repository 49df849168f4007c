// Blip detection on one frame of a synthetic shot, and the filter and shape tests under it.
#include "tracking/blips/blip_detect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tracking/blips/tests/synthetic_shot.h"
#include "tracking/config_store.h"

namespace molt {
namespace {

Grey16Image Constant(int32_t w, int32_t h, uint16_t value) {
  Grey16Image img;
  img.width = w;
  img.height = h;
  img.stride = (w + 7) & ~7;
  img.pixels.assign(static_cast<size_t>(img.stride) * h + 8, value);
  return img;
}

TEST(BlipFilterTest, KernelLengthsAndTapSums) {
  for (int flag : {0, 1}) {
    int32_t size = 3;
    const std::vector<uint16_t> taps = MakeBlipKernel(&size, flag);
    EXPECT_EQ(size, 9) << flag;  // h = 4 either way
    EXPECT_EQ(taps.size(), 16u);
    int64_t sum = 0;
    for (uint16_t t : taps) sum += t;
    EXPECT_LE(sum, 65536);
    EXPECT_GE(sum, 65536 - 9);
    EXPECT_EQ(taps[0], taps[8]);  // symmetric
  }
}

TEST(BlipFilterTest, ConstantImageInsideAndZeroBorder) {
  const Grey16Image in = Constant(41, 23, 50000);
  auto cache = NewFilterCache(41, 23);
  const Grey16Image* out = FilterBlipImage(in, 3, 3, 0, cache.get());
  ASSERT_NE(out, nullptr);
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 41; ++x) {
      const uint16_t v = out->Row(y)[x];
      if (x < 4 || x >= 37 || y < 4 || y >= 19) {
        EXPECT_EQ(v, 0) << x << "," << y;
      } else {
        EXPECT_LE(v, 50000);
        EXPECT_GE(v, 50000 - 20);  // the truncation of 18 products loses at most 18
      }
    }
  // Too narrow for the kernel: the check fails and nothing is made.
  FailedChecks checks;
  const Grey16Image narrow = Constant(8, 30, 10);
  auto small = NewFilterCache(8, 30);
  EXPECT_EQ(FilterBlipImage(narrow, 3, 3, 0, small.get()), nullptr);
  EXPECT_EQ(checks.Take().size(), 1u);
}

TEST(BlipFilterTest, RampStaysInPlace) {
  // A horizontal ramp keeps its values in place (a symmetric kernel), less the truncation.
  Grey16Image in = Constant(64, 32, 0);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) in.Row(y)[x] = static_cast<uint16_t>(1000 * x);
  auto cache = NewFilterCache(64, 32);
  const Grey16Image* out = FilterBlipImage(in, 7, 5, 1, cache.get());
  ASSERT_NE(out, nullptr);
  int32_t inner = 0;
  for (int32_t x = 0; x < 64; ++x) {
    const uint16_t v = out->Row(16)[x];
    if (v == 0) continue;
    ++inner;
    EXPECT_NEAR(v, 1000 * x, 1000 * x * 0.0003 + 60) << x;
  }
  EXPECT_GT(inner, 30);
}

TEST(BlipFilterTest, DisplayBitmapIsBottomUpWithPaddedRows) {
  Grey16Image img = Constant(3, 2, 0);
  img.Row(0)[2] = 0xAB12;  // top row
  img.Row(1)[0] = 0x0100;
  const Dib24 dib = ImageToDib24(img);
  EXPECT_EQ(dib.header_size, 40);
  EXPECT_EQ(dib.bit_count, 24);
  ASSERT_EQ(dib.pixels.size(), 24u);  // 9 bytes a row padded to 12
  EXPECT_EQ(dib.pixels[0], 1);        // the bottom row comes first
  EXPECT_EQ(dib.pixels[12 + 6], 0xAB);
  EXPECT_EQ(dib.pixels[12 + 8], 0xAB);
}

class BlipDetectTest : public SyntheticShotTest {
 protected:
  BlipDetectTest() {
    SyntheticSpec& s = Spec();
    s = SyntheticSpec{};
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 6; ++i)
        s.dots.push_back({25.3 + 50 * i + 0.13 * j, 28.6 + 55 * j + 0.21 * i,
                          (i + j) % 2 ? -14000.0 : 16000.0});
    OpenShot();
  }

  // Every dot of frame `frame` is found once within 0.3 pixel with its polarity; returns the
  // number of dots of the wanted polarities.
  void ExpectDots(int frame, int polarity) {
    const SyntheticSpec& s = Spec();
    const std::vector<Blip> found = Blips(frame);
    int expected = 0;
    for (const SyntheticDot& d : s.dots) {
      const bool light = d.height > 0;
      if ((polarity > 0 && !light) || (polarity < 0 && light)) continue;
      ++expected;
      const double x = d.x + s.step_x * frame, y = d.y + s.step_y * frame;
      int hits = 0;
      for (const Blip& b : found) {
        const double bx = PixelFromNormal(b.u, s.width), by = PixelFromNormal(b.v, s.height);
        if (std::hypot(bx - x, by - y) > 2) continue;
        ++hits;
        EXPECT_NEAR(bx, x, 0.3);
        EXPECT_NEAR(by, y, 0.3);
        EXPECT_EQ((b.type & BLIP_LIGHT) != 0, light);
        EXPECT_EQ(b.size, 7);
        EXPECT_GT(b.amplitude, 256);
        EXPECT_EQ(b.obj, -1);
        EXPECT_EQ(b.previous, -1);
      }
      EXPECT_EQ(hits, 1) << "dot at " << x << "," << y;
    }
    EXPECT_EQ(int(found.size()), expected);
  }
};

TEST_F(BlipDetectTest, EveryDotIsFoundAtItsSubPixelSpot) {
  Quiet([&] { FindFrameBlips(blips_, 0, 0, nullptr); });
  ExpectDots(0, 0);
  BlipScratch scratch(320, 240);
  Quiet([&] {
    FindFrameBlips(blips_, 0, 3, &scratch);
    FindFrameBlips(blips_, 0, 4, &scratch);  // the scratch serves frame after frame
  });
  ExpectDots(3, 0);
  ExpectDots(4, 0);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(BlipDetectTest, PolarityOfTheCamerasTuningSet) {
  Quiet([&] { SetStoreInt(*doc_, 77, OBJECT, 0, OBJ_COCO); });
  for (int polarity : {1, -1}) {
    TuningStore().SetDouble(77, FourCC("polr"), polarity);
    Quiet([&] { FindFrameBlips(blips_, 0, 1, nullptr); });
    ExpectDots(1, polarity);
  }
  TuningStore().Clear();
}

TEST_F(BlipDetectTest, PassesByDensityAndSize) {
  struct Case {
    int32_t large, small;
    double dl, ds;
    int16_t big_bit;  // BLIP_BIG on every blip, or on none
    bool any;
  } cases[] = {
      {7, 7, 0.001, 0.002, 0, true},         // the defaults: one small pass
      {7, 7, 0.001, 0.0, BLIP_BIG, true},    // only the large pass
      {7, 7, 0.0, 0.0, 0, false},            // no pass
  };
  for (const Case& c : cases) {
    Quiet([&] {
      SetStoreInt(*doc_, c.large, SHOT, 0, SHOT_BLIPAR, 0);
      SetStoreInt(*doc_, c.small, SHOT, 0, SHOT_BLIPAR, 1);
      SetStoreDouble(*doc_, c.dl, SHOT, 0, SHOT_BLIPAR, 8);
      SetStoreDouble(*doc_, c.ds, SHOT, 0, SHOT_BLIPAR, 9);
      FindFrameBlips(blips_, 0, 2, nullptr);
    });
    const std::vector<Blip> found = Blips(2);
    EXPECT_EQ(!found.empty(), c.any);
    for (const Blip& b : found) EXPECT_EQ(b.type & BLIP_BIG, c.big_bit);
  }
  // Two sizes: a small blip near a large one replaces it, so each dot is found once.
  Quiet([&] {
    SetStoreInt(*doc_, 9, SHOT, 0, SHOT_BLIPAR, 0);
    SetStoreDouble(*doc_, 0.001, SHOT, 0, SHOT_BLIPAR, 8);
    SetStoreDouble(*doc_, 0.002, SHOT, 0, SHOT_BLIPAR, 9);
    FindFrameBlips(blips_, 0, 2, nullptr);
  });
  EXPECT_EQ(Blips(2).size(), Spec().dots.size());
  for (const Blip& b : Blips(2)) EXPECT_EQ(b.type & BLIP_BIG, 0);
}

TEST_F(BlipDetectTest, DensityKeepsTheStrongest) {
  // A target of 5 blips over the frame keeps only the top histogram bins.
  Quiet([&] {
    SetStoreDouble(*doc_, 5.0 / (320 * 240), SHOT, 0, SHOT_BLIPAR, 9);
    FindFrameBlips(blips_, 0, 0, nullptr);
  });
  const std::vector<Blip> found = Blips(0);
  EXPECT_GE(found.size(), 5u);
  EXPECT_LT(found.size(), Spec().dots.size());
  for (const Blip& b : found) EXPECT_TRUE(b.type & BLIP_LIGHT);  // the light dots are stronger
}

// Stand-ins for the panels' screening (everything left of the centre is on the screen) and
// the scene drawing's corner finder (one corner at the centre).
void ScreenLeftHalf(SceneDocument&, int, int, std::vector<Blip>* cand, int32_t first_new,
                    int32_t hist[kBlipHistBins]) {
  std::vector<Blip> kept(cand->begin(), cand->begin() + first_new);
  for (size_t i = first_new; i < cand->size(); ++i) {
    if ((*cand)[i].u < 0)
      --hist[std::min((*cand)[i].amplitude / 64, kBlipHistBins - 1)];
    else
      kept.push_back((*cand)[i]);
  }
  *cand = kept;
}
void OneCorner(BlipAxs& blips, int shot, int frame, const Grey16Image&, int32_t hsize,
               int32_t vsize, int32_t) {
  Blip b = DefaultBlip();
  b.type = static_cast<int16_t>(BLIP_CORNER | 3 | (4 << 5));
  b.amplitude = static_cast<uint16_t>(hsize * 100 + vsize);
  blips.SetBlip(shot, frame, blips.BlipCount(shot, frame), b);
}

TEST_F(BlipDetectTest, ScreeningAndCornersThroughTheirHooks) {
  SetBlipScreenHook(&ScreenLeftHalf);
  SetCornerBlipHook(&OneCorner);
  Quiet([&] {
    FindFrameBlips(blips_, 0, 1, nullptr);  // both switches off: neither runs
  });
  EXPECT_EQ(Blips(1).size(), Spec().dots.size());
  Quiet([&] {
    SetStoreInt(*doc_, 1, SHOT, 0, SHOT_SCNENA);
    SetStoreInt(*doc_, 1, SHOT, 0, kShotDoCornersAttr);
    SetStoreInt(*doc_, 8, SHOT, 0, SHOT_BLIPAR, 10);
    FindFrameBlips(blips_, 0, 1, nullptr);
  });
  const std::vector<Blip> found = Blips(1);
  ASSERT_EQ(found.size(), Spec().dots.size() / 2 + 1);
  for (size_t i = 0; i + 1 < found.size(); ++i) EXPECT_GE(found[i].u, 0.0f);
  EXPECT_TRUE(found.back().type & BLIP_CORNER);
  EXPECT_EQ(found.back().amplitude, 9 * 100 + 7);  // size 8 | 1, vertical rint(9 / (4/3)) | 1
  SetBlipScreenHook(nullptr);
  SetCornerBlipHook(nullptr);
}

TEST_F(BlipDetectTest, SkippedFrameEndsEmpty) {
  Quiet([&] {
    FindFrameBlips(blips_, 0, 5, nullptr);
    const char zero = 0, one = 1;
    doc_->NewList(DT_CHAR, &zero, 1, SHOT, 0, SHOT_SKIPFRAME);
    doc_->Set(DT_CHAR, &one, 1, SHOT, 0, SHOT_SKIPFRAME, 5);
  });
  ASSERT_GT(blips_.BlipCount(0, 5), 0);
  Quiet([&] { FindFrameBlips(blips_, 0, 5, nullptr); });
  EXPECT_TRUE(blips_.HasFrameList(0, 5));
  EXPECT_EQ(blips_.BlipCount(0, 5), 0);
}

}  // namespace
}  // namespace molt
