// The window searches and the upsampling on small hand-made images.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "foundation/cpu_features.h"
#include "foundation/thread_pool.h"
#include "imaging/kernels/resample_tables.h"
#include "tracking/track/light_invariant.h"
#include "tracking/track/mf_image.h"
#include "tracking/track/sad_rows.h"
#include "tracking/track/sad_search.h"
#include "tracking/track/tests/tracking_fixture.h"

namespace molt {
namespace {

using Pixel = std::function<double(int32_t x, int32_t y)>;

RGB8Image Image8(int32_t w, int32_t h, const Pixel& f) {
  RGB8Image im;
  im.width = w;
  im.height = h;
  im.stride = (w + 3) & ~3;
  im.pixels.assign(3 * static_cast<size_t>(im.stride) * h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) im.Row(y)[3 * x + c] = static_cast<uint8_t>(f(x, y));
  return im;
}

RGB16Image Image16(int32_t w, int32_t h, const Pixel& f) {
  RGB16Image im;
  im.Reshape(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) im.At(x, y)[c] = static_cast<uint16_t>(f(x, y));
      im.At(x, y)[3] = 12345;  // carries no image data: never compared
    }
  return im;
}

MFImage Plane(int32_t w, int32_t h, const Pixel& f) {
  MFImage im(w, h, ImgRect{0, 0, w, h});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.Row(y)[x] = static_cast<float>(f(x, y));
  return im;
}

// A bumpy texture with a single best match for any window.
double Texture(int32_t x, int32_t y) {
  return 128 + 60 * std::sin(0.7 * x + 0.3 * y) + 50 * std::cos(0.45 * y - 0.2 * x * x / 9.0);
}

TEST(WindowSearchTest, SadFindsTheWindowAndRefinesOnlyInsideTheCandidateGrid) {
  const Pixel search = [](int32_t x, int32_t y) { return Texture(x, y); };
  // (u, v) = the window's true top-left; candidates run 0 .. 20 - 7 - 1 = 12.
  struct Case {
    int32_t u, v;
    int expected;
  } cases[] = {{5, 6, kMatchRefined}, {1, 1, kMatchRefined}, {0, 4, kMatchBorder},
               {12, 3, kMatchBorder}, {4, 12, kMatchBorder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.u << "," << c.v);
    const Pixel pattern = [&](int32_t x, int32_t y) { return Texture(x + c.u, y + c.v); };
    WindowMatch m8, m16;
    EXPECT_EQ(SadSearch8(Image8(20, 20, search), Image8(7, 7, pattern), &m8), c.expected);
    EXPECT_EQ(SadSearch16(Image16(20, 20, search), Image16(7, 7, pattern), &m16), c.expected);
    for (const WindowMatch& m : {m8, m16}) {
      EXPECT_NEAR(m.dx, c.u, c.expected == kMatchBorder ? 0 : 0.5);
      EXPECT_NEAR(m.dy, c.v, c.expected == kMatchBorder ? 0 : 0.5);
      EXPECT_EQ(m.merit, 0);
    }
  }
}

// The plain form of the SAD search: every candidate summed in full.
int NaiveSad16(const RGB16Image& search, const RGB16Image& pattern, WindowMatch* out) {
  const int32_t nx = search.width - pattern.width, ny = search.height - pattern.height;
  if (nx <= 0 || ny <= 0) return kNoMatch;
  std::vector<int64_t> scores;
  for (int32_t v = 0; v < ny; ++v)
    for (int32_t u = 0; u < nx; ++u) {
      int64_t s = 0;
      for (int32_t y = 0; y < pattern.height; ++y)
        for (int32_t x = 0; x < pattern.width; ++x)
          for (int c = 0; c < 3; ++c) s += std::abs(search.At(u + x, v + y)[c] - pattern.At(x, y)[c]);
      scores.push_back(s);
    }
  int64_t best = 0;
  const int code = PickBestCandidate(scores, nx, ny, &best, &out->dx, &out->dy);
  out->merit = double(best) / (double(pattern.width) * pattern.height * 196605);
  return code;
}

TEST(WindowSearchTest, StoppingHopelessSumsEarlyChangesNothing) {
  // Few grey levels give many equal sums; odd sizes exercise the blocks' tails.
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    uint32_t state = seed;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 24; };
    const int32_t sw = 12 + next() % 14, sh = 9 + next() % 12, pw = 3 + next() % 9, ph = 3 + next() % 5;
    std::vector<double> a, b;
    for (int i = 0; i < sw * sh; ++i) a.push_back(1000.0 * (next() % 4));
    for (int i = 0; i < pw * ph; ++i) b.push_back(1000.0 * (next() % 4));
    const Pixel fs = [&](int32_t x, int32_t y) { return a[y * sw + x]; };
    const Pixel fp = [&](int32_t x, int32_t y) { return b[y * pw + x]; };
    WindowMatch fast, slow;
    const RGB16Image search = Image16(sw, sh, fs), pattern = Image16(pw, ph, fp);
    ASSERT_EQ(SadSearch16(search, pattern, &fast), NaiveSad16(search, pattern, &slow)) << seed;
    EXPECT_EQ(fast.dx, slow.dx) << seed;
    EXPECT_EQ(fast.dy, slow.dy) << seed;
    EXPECT_EQ(fast.merit, slow.merit) << seed;
    // The 8-bit search on the same images (levels 0, 60, 120, 180) picks the same window.
    const Pixel s8 = [&](int32_t x, int32_t y) { return fs(x, y) * 0.06; };
    const Pixel p8 = [&](int32_t x, int32_t y) { return fp(x, y) * 0.06; };
    WindowMatch m8;
    EXPECT_EQ(SadSearch8(Image8(sw, sh, s8), Image8(pw, ph, p8), &m8), NaiveSad16(search, pattern, &slow));
    EXPECT_EQ(m8.dx, slow.dx) << seed;
    EXPECT_EQ(m8.dy, slow.dy) << seed;
  }
}

TEST(WindowSearchTest, TheRowSumTwinsAgree) {
  if (!(ProbeCpuFeatures() & kCpuAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
  std::vector<uint16_t> a(4 * 80 + 3), b(4 * 80 + 3);
  uint32_t state = 7;
  for (size_t i = 0; i < a.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    a[i] = static_cast<uint16_t>(state >> 16);
    b[i] = static_cast<uint16_t>(state >> 5);
  }
  a[0] = 65535;
  b[0] = 0;  // the largest difference
  for (int32_t offset : {0, 1, 3})  // misaligned starts (one sample off a pixel is fine here)
    for (int32_t n = 0; n <= 77; ++n)
      EXPECT_EQ(SadPixels16Avx2(a.data() + offset, b.data() + offset, n),
                SadPixels16Sse2(a.data() + offset, b.data() + offset, n))
          << offset << " " << n;
}

TEST(WindowSearchTest, NoCandidatesTiesAndMerit) {
  const Pixel flat = [](int32_t, int32_t) { return 100; };
  WindowMatch m;
  // A search area as wide as the pattern has no candidate position.
  EXPECT_EQ(SadSearch8(Image8(7, 12, flat), Image8(7, 7, flat), &m), kNoMatch);
  EXPECT_EQ(SadSearch16(Image16(12, 7, flat), Image16(7, 7, flat), &m), kNoMatch);
  EXPECT_EQ(SymmetricSpotSearch(Image16(7, 7, flat), 7, 7, &m), kNoMatch);
  // Every candidate equal: the first in row order wins (a border result).
  EXPECT_EQ(SadSearch8(Image8(12, 12, flat), Image8(3, 3, flat), &m), kMatchBorder);
  EXPECT_EQ(m.dx, 0);
  EXPECT_EQ(m.dy, 0);
  // Merit: the mean absolute difference over the bytes of a pixel, as a fraction of 765.
  const Pixel dark = [](int32_t, int32_t) { return 90; };
  SadSearch8(Image8(12, 12, flat), Image8(3, 3, dark), &m);
  EXPECT_DOUBLE_EQ(m.merit, 30.0 / 765);
}

TEST(WindowSearchTest, SpotsAreFoundAtTheirCentre) {
  // A dark disc as large as the kernel's, centred at (11.5, 9) on white, and the reverse.
  const double cx = 11.5, cy = 9;
  auto disc = [&](int32_t x, int32_t y) { return std::hypot(x - cx, y - cy) <= 5.2; };
  const Pixel dark = [&](int32_t x, int32_t y) { return disc(x, y) ? 0.0 : 65535.0; };
  const Pixel bright = [&](int32_t x, int32_t y) { return disc(x, y) ? 65535.0 : 0.0; };
  SpotKernel kernel;
  BuildSpotKernel(9, 9, &kernel);
  EXPECT_EQ(kernel.stride, 16);
  WindowMatch m;
  ASSERT_EQ(SpotCorrelate(Image16(24, 20, dark), kernel, +1, &m), kMatchRefined);
  EXPECT_NEAR(m.dx + 4, cx, 0.1);  // the window's centre column is 4 to the right of its left
  EXPECT_NEAR(m.dy + 4, cy, 0.1);
  EXPECT_LT(m.merit, 0.05);
  ASSERT_EQ(SpotCorrelate(Image16(24, 20, bright), kernel, -1, &m), kMatchRefined);
  EXPECT_NEAR(m.dx + 4, cx, 0.1);
  EXPECT_GT(m.merit, 0.95);
  // The most point-symmetric window of a bowl is centred on its bottom.
  const Pixel bowl = [&](int32_t x, int32_t y) {
    return 500 * ((x - cx) * (x - cx) + 2 * (y - cy) * (y - cy)) + 1000 * (x > cx ? 1 : 0);
  };
  ASSERT_EQ(SymmetricSpotSearch(Image16(24, 20, bowl), 9, 9, &m), kMatchRefined);
  EXPECT_NEAR(m.dx + 4, cx, 0.5);
  EXPECT_NEAR(m.dy + 4, cy, 0.5);
}

TEST(WindowSearchTest, GainAndOffsetAreFittedAway) {
  ScopedPool pool(4);
  const int32_t u = 6, v = 5;
  const Pixel base = [](int32_t x, int32_t y) { return Texture(x, y) / 255; };
  const Pixel pattern = [&](int32_t x, int32_t y) { return base(x + u, y + v); };
  // The search area is the texture with every value doubled and 0.1 added.
  const Pixel brighter = [&](int32_t x, int32_t y) { return 2 * base(x, y) + 0.1; };
  WindowMatch m;
  ASSERT_EQ(LIMatchSearch(Plane(20, 18, brighter), Plane(7, 7, pattern), &m), kMatchRefined);
  EXPECT_NEAR(m.dx, u, 0.05);
  EXPECT_NEAR(m.dy, v, 0.05);
  EXPECT_NEAR(m.merit, 0, 1e-3);
  // Inverted contrast fits only with a negative gain, and a flat area not at all.
  const Pixel inverted = [&](int32_t x, int32_t y) { return 1 - base(x, y); };
  const Pixel flat = [](int32_t, int32_t) { return 0.5; };
  WindowMatch n;
  const int inv = LIMatchSearch(Plane(20, 18, inverted), Plane(7, 7, pattern), &n);
  EXPECT_TRUE(inv == kNoMatch || std::hypot(n.dx - u, n.dy - v) > 1);
  EXPECT_EQ(LIMatchSearch(Plane(20, 18, flat), Plane(7, 7, pattern), &n), kNoMatch);
}

TEST(WindowSearchTest, ScoresDoNotDependOnTheWorkers) {
  const Pixel search = [](int32_t x, int32_t y) { return Texture(x, y) / 255 + 0.001 * ((x * 7 + y) % 3); };
  const Pixel pattern = [](int32_t x, int32_t y) { return Texture(x + 9, y + 4) / 255; };
  WindowMatch serial, parallel;
  int a, b;
  {
    ScopedPool none(0);
    a = LIMatchSearch(Plane(40, 30, search), Plane(9, 9, pattern), &serial);
  }
  {
    ScopedPool eight(8);
    b = LIMatchSearch(Plane(40, 30, search), Plane(9, 9, pattern), &parallel);
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(serial.dx, parallel.dx);
  EXPECT_EQ(serial.dy, parallel.dy);
  EXPECT_EQ(serial.merit, parallel.merit);
}

TEST(WindowSearchTest, UpsamplingKeepsTheSourceSamplesAndUsesThePhases) {
  const Pixel ramp = [](int32_t x, int32_t y) { return std::sin(0.5 * x) + 0.1 * y * y; };
  const MFImage source = Plane(16, 12, ramp);
  for (int32_t filter : {0, 1, 2}) {
    SCOPED_TRACE(filter);
    auto up = MFImage::Upsample(source, 4, filter, ImgRect{8, 8, 40, 30});
    ASSERT_TRUE(up);
    for (int32_t Y = up->window.top; Y < up->window.bottom; Y += 4)
      for (int32_t X = up->window.left; X < up->window.right; X += 4)
        EXPECT_NEAR(up->Row(Y - up->window.top)[X - up->window.left], ramp(X / 4, Y / 4), 1e-5);
  }
  // Linear: column 4x + k lies k/4 of the way to the next sample.
  auto up = MFImage::Upsample(source, 4, 0, ImgRect{8, 8, 40, 30});
  const int32_t Y = 12;
  for (int32_t k = 1; k < 4; ++k) {
    const double want = ramp(3, 3) + (ramp(4, 3) - ramp(3, 3)) * k / 4.0;
    EXPECT_NEAR(up->Row(Y - up->window.top)[12 + k - up->window.left], want, 1e-5);
  }
}

}  // namespace
}  // namespace molt
