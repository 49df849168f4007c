// The separable resizer against the 2-D table sampling it stands for, flat images and the
// identity at equal sizes.
#include "imaging/kernels/resize_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace molt {
namespace {

// Image owns four 16-bit samples per pixel, row after row, plus a view over them whose stride
// equals the width. The view's pixel pointer is set in the body, once the vector's storage exists.
struct Image {
  Image(int32_t w, int32_t h) : pixels(4 * static_cast<size_t>(w) * h), view{nullptr, w, h, w} {
    view.pixels = pixels.data();
  }
  // Pixel (x, y) starts at sample 4 × (y × width + x). For example, (2, 1) in a 13-wide image
  // starts at sample 60.
  uint16_t* At(int32_t x, int32_t y) { return pixels.data() + 4 * (int64_t{y} * view.width + x); }
  std::vector<uint16_t> pixels;
  Rgba16Image view;
};

const ResampleKernel kKernels[] = {ResampleKernel::kLanczos2, ResampleKernel::kLanczos3,
                                   ResampleKernel::kMitchell};

TEST(ResizeImageTest, EqualSizesCopyWithLanczosAndFlatImagesStayFlat) {
  Image src(13, 7);
  std::mt19937 rng(5);
  for (auto& v : src.pixels) v = static_cast<uint16_t>(rng());
  for (ResampleKernel kernel : {ResampleKernel::kLanczos2, ResampleKernel::kLanczos3}) {
    Image dst(13, 7);
    ResizeRgba16(src.view, dst.view, kernel);
    // At equal sizes both Lanczos kernels must reproduce the source bit for bit. Only these two
    // kernels are checked for that.
    EXPECT_EQ(dst.pixels, src.pixels) << int(kernel);
  }
  Image flat(9, 9);
  std::fill(flat.pixels.begin(), flat.pixels.end(), 40000);
  for (ResampleKernel kernel : kKernels) {
    Image dst(20, 5);
    ResizeRgba16(flat.view, dst.view, kernel);
    // A flat 9 x 9 image scaled unevenly to 20 x 5 must stay exactly 40000 in every sample under
    // all three kernels.
    for (uint16_t v : dst.pixels) ASSERT_EQ(v, 40000) << int(kernel);
  }
}

TEST(ResizeImageTest, EachPixelIsTheTwoDimensionalTableSample) {
  Image src(31, 17);
  std::mt19937 rng(9);
  for (auto& v : src.pixels) v = static_cast<uint16_t>(rng() % 60000);
  const int32_t dw = 47, dh = 11;
  for (ResampleKernel kernel : kKernels) {
    Image dst(dw, dh);
    ResizeRgba16(src.view, dst.view, kernel);
    const ResampleTable& table = ResampleTableOf(kernel);
    const int32_t taps = table.taps;
    for (int32_t y = 0; y < dh; ++y) {
      for (int32_t x = 0; x < dw; ++x) {
        // The destination pixel centre is mapped into source coordinates in 1/64-pixel steps. For
        // x = 0, 31 → 47 wide: ((0.5 × 31 / 47) − 0.5) × 64 ≈ −10.89, which rounds to −11.
        const int64_t qx = std::llround(((x + 0.5) * 31 / dw - 0.5) * 64);
        const int64_t qy = std::llround(((y + 0.5) * 17 / dh - 0.5) * 64);
        // The low six bits of each coordinate choose the phase, which indexes a 64 x 64 set of
        // weight entries. For qx = −11, the phase is 53 and qx >> 6 is −1.
        const float* w = table.floats + ((qy & 63) * 64 + (qx & 63)) * table.entry_stride;
        for (int32_t c = 0; c < 4; ++c) {
          double sum = 0;
          for (int32_t k = 0; k < taps; ++k) {
            // The rows run from taps/2 − 1 before the integer position, clamped to rows 0..16.
            // With taps = 4 and qy >> 6 = 0, rows −1..2 become 0, 0, 1, 2.
            const int64_t sy = std::clamp<int64_t>((qy >> 6) - (taps / 2 - 1) + k, 0, 16);
            for (int32_t l = 0; l < taps; ++l) {
              const int64_t sx = std::clamp<int64_t>((qx >> 6) - (taps / 2 - 1) + l, 0, 30);
              sum += w[k * taps + l] * src.At(int32_t(sx), int32_t(sy))[c];
            }
          }
          const double want = std::clamp(sum, 0.0, 65535.0);
          // The expected value is clamped to the 16-bit range, and one level of tolerance is
          // allowed for rounding.
          ASSERT_NEAR(dst.At(x, y)[c], want, 1.0) << int(kernel) << " " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace molt
