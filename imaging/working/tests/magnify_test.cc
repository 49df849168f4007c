// Magnified tracking images of known patterns: the bilinear integer steps, the frame window
// fetched, the filtered kernels at whole pixels and at the frame border.
#include "imaging/working/magnify.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/test_support/failed_checks.h"

namespace molt {
namespace {

// A frame as a window source that records the windows asked for.
class PatternFrame {
 public:
  PatternFrame(int32_t w, int32_t h, uint16_t (*value)(int32_t x, int32_t y))
      : image_(new Generic48(w, h, nullptr)) {
    image_->AddRef();
    std::vector<uint16_t> row(4 * w);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<uint16_t>(value(x, y) + c);
      image_->SetRowRGBA64(0, y, w, row.data());
    }
  }
  ~PatternFrame() { image_->Release(); }
  FrameWindowSource Source() {
    return [this](const ImgRect& window) {
      asked.push_back(window);
      return MakeRGB16Image(*image_, 0, 0, &window);
    };
  }
  std::vector<ImgRect> asked;

 private:
  ImgBuffer* image_;
};

TEST(MagnifyTest, LinearTimesFourOfTwoByTwo) {
  // a b / c d
  PatternFrame frame(2, 2,
                     [](int32_t x, int32_t y) { return uint16_t(1000 + 400 * x + 2000 * y); });
  const uint16_t a = 1000, b = 1400, c = 3000, d = 3400;
  auto img = MagnifyLinear(frame.Source(), ImgRect{0, 0, 5, 5}, 4, 2, 2, nullptr);
  ASSERT_EQ(img->width, 5);
  ASSERT_EQ(img->height, 5);
  EXPECT_EQ(img->At(0, 0)[0], a);
  EXPECT_EQ(img->At(4, 0)[0], b);
  EXPECT_EQ(img->At(0, 4)[0], c);
  EXPECT_EQ(img->At(4, 4)[0], d);
  EXPECT_EQ(img->At(2, 2)[0], (((a + c) >> 1) + ((b + d) >> 1)) >> 1);
  EXPECT_EQ(img->At(1, 0)[0], (3 * a + b) >> 2);
  EXPECT_EQ(img->At(3, 0)[0], (a + 3 * b) >> 2);
  EXPECT_EQ(img->At(0, 1)[1], (3 * (a + 1) + (c + 1)) >> 2);  // green too
  EXPECT_EQ(img->At(1, 1)[3], 0);                             // no fourth sample
}

TEST(MagnifyTest, LinearTimesEightStepsAndTheFetchedWindow) {
  PatternFrame frame(16, 16, [](int32_t x, int32_t) { return uint16_t(800 * x); });
  // A window starting below k fetches from frame column 0.
  auto img = MagnifyLinear(frame.Source(), ImgRect{3, 9, 20, 20}, 8, 16, 16, nullptr);
  ASSERT_EQ(frame.asked.size(), 1u);
  EXPECT_EQ(frame.asked[0].left, 0);
  EXPECT_EQ(frame.asked[0].top, 1);
  EXPECT_EQ(frame.asked[0].right, 4);  // (20 + 6) >> 3 = 3, exclusive 4
  EXPECT_EQ(img->width, 17);
  EXPECT_EQ(img->window[0], 3);
  // Magnified x 8 + t between columns 1 and 2: a = 800, b = 1600.
  const uint32_t a = 800, b = 1600;
  const uint32_t steps[8] = {a,
                             (7 * a + b) >> 3,
                             (6 * a + 2 * b) >> 3,
                             (5 * a + 3 * b) >> 3,
                             (a + b) >> 1,
                             (3 * a + 5 * b) >> 3,
                             (2 * a + 6 * b) >> 3,
                             (a + 7 * b) >> 3};
  for (int32_t t = 0; t < 8; ++t) EXPECT_EQ(img->At(8 + t - 3, 0)[0], steps[t]) << t;
}

TEST(MagnifyTest, FilteredWholePixelsOfAFlatImageAndAnEdgeRepeat) {
  PatternFrame flat(8, 8, [](int32_t, int32_t) { return uint16_t(20000); });
  for (ResampleKernel kernel :
       {ResampleKernel::kLanczos2, ResampleKernel::kLanczos3, ResampleKernel::kMitchell}) {
    // The corner of the frame: taps beyond the border repeat the edge pixels.
    auto img = MagnifyFiltered(flat.Source(), ImgRect{0, 0, 12, 12}, 4, kernel, 8, 8, nullptr);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(img->At(x, y)[0], 20000) << int(kernel);
  }
  // Lanczos at a whole pixel copies it; between pixels it interpolates.
  PatternFrame ramp(8, 8, [](int32_t x, int32_t y) { return uint16_t(1000 * x + 100 * y); });
  auto img = MagnifyFiltered(ramp.Source(), ImgRect{8, 8, 16, 16}, 4, ResampleKernel::kLanczos2, 8,
                             8, nullptr);
  EXPECT_EQ(img->window[0], 8);
  EXPECT_EQ(img->At(0, 0)[0], 2200);       // frame pixel (2, 2)
  EXPECT_EQ(img->At(4, 4)[2], 3302);       // frame pixel (3, 3), blue
  EXPECT_NEAR(img->At(2, 0)[0], 2700, 2);  // halfway along a linear ramp
  // The frame window fetched is the kernel's reach around the window.
  ASSERT_FALSE(ramp.asked.empty());
  EXPECT_EQ(ramp.asked.back().left, 1);
  EXPECT_EQ(ramp.asked.back().right, 6);
}

TEST(MagnifyTest, UnsupportedFactorsAreFailedChecks) {
  FailedChecks checks;
  PatternFrame frame(4, 4, [](int32_t, int32_t) { return uint16_t(5); });
  MagnifyFiltered(frame.Source(), ImgRect{0, 0, 4, 4}, 2, ResampleKernel::kLanczos2, 4, 4, nullptr);
  EXPECT_EQ(checks.Take(), std::vector<std::string>{"hrz == 4 || hrz == 8"});
}

}  // namespace
}  // namespace molt
