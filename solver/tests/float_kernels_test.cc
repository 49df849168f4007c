#include "solver/float_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace molt {
namespace {

// Lengths that reach every tail path (4, pair, single) around the 8- and 32-float blocks.
const int32_t kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 31, 32, 33, 63, 77};

// Random floats with a guard zone of 8 on each side of the run. The run starts 4 bytes past a
// 32-byte boundary, so that no load of the AVX forms is aligned; the contents depend only on
// the seed, not on where the allocation landed.
class Buffer {
 public:
  static constexpr int32_t kGuard = 8;
  Buffer(int32_t n, uint32_t seed) : n_(n), storage_(n + 2 * kGuard + 8) {
    while ((reinterpret_cast<uintptr_t>(storage_.data() + offset_ + kGuard) & 31) != 4) ++offset_;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    for (int32_t i = 0; i < n + 2 * kGuard; ++i) storage_[offset_ + i] = dist(rng);
  }
  float* Run() { return storage_.data() + offset_ + kGuard; }
  // The run with its guard zones.
  std::vector<float> All() const {
    const float* first = storage_.data() + offset_;
    return std::vector<float>(first, first + n_ + 2 * kGuard);
  }

 private:
  int32_t n_;
  int32_t offset_ = 0;
  std::vector<float> storage_;
};

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs the AVX form and the twin on copies of the same buffer; they must agree bit for bit,
// guard zones included (nothing past n is written).
template <class Kernel>
void ExpectTwins(const char* name, Kernel kernel) {
  for (int32_t n : kLengths) {
    Buffer avx(n, 100 + n), twin(n, 100 + n);
    Buffer x(n, 200 + n), y(n, 300 + n);
    kernel(false, avx.Run(), x.Run(), y.Run(), n);
    kernel(true, twin.Run(), x.Run(), y.Run(), n);
    EXPECT_TRUE(SameBits(avx.All(), twin.All())) << name << " n=" << n;
  }
}

TEST(FloatKernelsTest, RunKernelsEqualTheirTwins) {
  const float a = 0.7310586f, b = -1.25f;
  ExpectTwins("AxpyF32", [&](bool s, float* d, const float* x, const float*, int32_t n) {
    s ? scalar::AxpyF32(d, a, x, n) : AxpyF32(d, a, x, n);
  });
  ExpectTwins("ScaleF32", [&](bool s, float* d, const float* x, const float*, int32_t n) {
    s ? scalar::ScaleF32(d, a, x, n) : ScaleF32(d, a, x, n);
  });
  ExpectTwins("ScaleOffsetF32", [&](bool s, float* d, const float*, const float*, int32_t n) {
    s ? scalar::ScaleOffsetF32(d, a, b, n) : ScaleOffsetF32(d, a, b, n);
  });
  ExpectTwins("AxpySumF32", [&](bool s, float* d, const float* x, const float* y, int32_t n) {
    s ? scalar::AxpySumF32(d, a, x, y, n) : AxpySumF32(d, a, x, y, n);
  });
  ExpectTwins("ScaleSumF32", [&](bool s, float* d, const float* x, const float* y, int32_t n) {
    s ? scalar::ScaleSumF32(d, a, x, y, n) : ScaleSumF32(d, a, x, y, n);
  });
  ExpectTwins("AddClampUnitF32", [&](bool s, float* d, const float*, const float*, int32_t n) {
    if (n > 2) d[1] = NAN;  // a NaN sum clamps to 0 in both
    s ? scalar::AddClampUnitF32(d, n, 0.5f) : AddClampUnitF32(d, n, 0.5f);
  });
}

TEST(FloatKernelsTest, RunKernelsComputeTheirFormulas) {
  float d[5] = {1, 2, 3, 4, 5};
  const float x[5] = {1, 1, 1, 1, 2}, y[5] = {0, 1, 2, 3, 4};
  AxpySumF32(d, 2.0f, x, y, 5);
  EXPECT_EQ(std::vector<float>(d, d + 5), (std::vector<float>{3, 6, 9, 12, 17}));
  AddClampUnitF32(d, 5, -11.5f);
  EXPECT_EQ(std::vector<float>(d, d + 5), (std::vector<float>{0, 0, 0, 0.5f, 1}));
}

TEST(FloatKernelsTest, FilterTapClampsAtTheRowEnds) {
  for (int32_t n : {1, 2, 5, 11, 16}) {
    for (int32_t shift : {-20, -11, -3, -1, 0, 1, 2, 5, 11, 20}) {
      Buffer avx(3 * n, 7), twin(3 * n, 7), src(3 * n, 8);
      AccumulateTapF32x3(avx.Run(), 0.375f, src.Run(), n, shift);
      scalar::AccumulateTapF32x3(twin.Run(), 0.375f, src.Run(), n, shift);
      EXPECT_TRUE(SameBits(avx.All(), twin.All())) << "n=" << n << " shift=" << shift;
    }
  }
  // |shift| >= n: every pixel takes the clamped edge pixel.
  std::vector<float> dst(9, 0.0f);
  const float src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  AccumulateTapF32x3(dst.data(), 2.0f, src, 3, 3);
  EXPECT_EQ(dst, (std::vector<float>{2, 4, 6, 2, 4, 6, 2, 4, 6}));
  AccumulateTapF32x3(dst.data(), 1.0f, src, 3, -7);
  EXPECT_EQ(dst, (std::vector<float>{9, 12, 15, 9, 12, 15, 9, 12, 15}));
}

TEST(FloatKernelsTest, TwoColourRows) {
  std::vector<float> avx(192), twin(192);
  const uint32_t a = 0x00FF8000, b = 0x00010203;
  MakeTwoColourRows(a, b, avx.data(), avx.data() + 64, avx.data() + 128);
  scalar::MakeTwoColourRows(a, b, twin.data(), twin.data() + 64, twin.data() + 128);
  EXPECT_TRUE(SameBits(avx, twin));
  EXPECT_EQ(avx[0], 0.0f);           // a's first byte
  EXPECT_EQ(avx[8], 3.0f / 255.0f);  // b's first byte
  EXPECT_EQ(avx[64 + 16], 128.0f / 255.0f);
  EXPECT_EQ(avx[128 + 63], 1.0f / 255.0f);
}

TEST(FloatKernelsTest, BoundsOfPoints) {
  double out[6];
  BoundsF32x3(nullptr, 0, out);
  EXPECT_EQ(out[0], 1.0000000200408773e20);
  EXPECT_EQ(out[5], -1.0000000200408773e20);
  BoundsF64x3(nullptr, 0, out);
  EXPECT_EQ(out[2], 1e20);

  for (int32_t n : {1, 3, 4, 7, 8, 9, 17, 40}) {
    Buffer pts(3 * n, 50 + n);
    float* p = pts.Run();
    if (n > 4) {
      p[4] = NAN;    // skipped
      p[0] = -0.0f;  // signed zeros meet in the fold
      p[3 * (n - 1)] = 0.0f;
    }
    double avx[6], twin[6];
    BoundsF32x3(p, n, avx);
    scalar::BoundsF32x3(p, n, twin);
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(SameBits(avx[c], twin[c])) << "n=" << n << " c=" << c;
    std::vector<double> d(p, p + 3 * n);
    BoundsF64x3(d.data(), n, avx);
    scalar::BoundsF64x3(d.data(), n, twin);
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(SameBits(avx[c], twin[c])) << "n=" << n << " c=" << c;
    float lo = 1e20f;
    for (int32_t i = 0; i < n; ++i) lo = std::fmin(lo, p[3 * i + 2]);
    EXPECT_EQ(avx[2], lo);
  }
}

TEST(FloatKernelsTest, DenoiseStep) {
  for (int32_t n : {3, 6, 9, 24, 27, 48, 99}) {
    // Rows padded to the group of 8, with three floats before and after.
    const int32_t padded = (n + 7) / 8 * 8 + 6;
    Buffer up(padded, 1), row(padded, 2), down(padded, 3), data(padded, 4);
    Buffer avx(padded, 5), twin(padded, 5);
    const double r1 = DenoiseRowStep(up.Run() + 3, row.Run() + 3, down.Run() + 3, n, data.Run() + 3,
                                     0.3, 0.7, avx.Run() + 3);
    const double r2 = scalar::DenoiseRowStep(up.Run() + 3, row.Run() + 3, down.Run() + 3, n,
                                             data.Run() + 3, 0.3, 0.7, twin.Run() + 3);
    EXPECT_TRUE(SameBits(r1, r2)) << n;
    EXPECT_TRUE(SameBits(avx.All(), twin.All())) << n;
    EXPECT_EQ(avx.Run()[0], avx.Run()[3]);      // first pixel copied before the row
    EXPECT_EQ(avx.Run()[n + 3], avx.Run()[n]);  // last pixel copied after it

    // lambda 0, step 1: out = data, and the step is the largest |row - data|.
    const double r3 = DenoiseRowStep(up.Run() + 3, row.Run() + 3, down.Run() + 3, n, data.Run() + 3,
                                     0.0, 1.0, avx.Run() + 3);
    float largest = 0;
    for (int32_t k = 0; k < n; ++k) {
      EXPECT_NEAR(avx.Run()[3 + k], data.Run()[3 + k], 1e-6f);
      largest = std::fmax(largest, std::fabs(row.Run()[3 + k] - data.Run()[3 + k]));
    }
    EXPECT_EQ(r3, largest);
  }
}

TEST(FloatKernelsTest, WeightedDifferences) {
  const int64_t stride = 40, plane = 4 * stride;  // four rows per plane
  Buffer img1(5 * plane, 11), img2(5 * plane, 12);
  for (int32_t start : {0, 1, 5}) {
    for (int32_t end : {start, start + 1, start + 8, start + 13, 30}) {
      for (int64_t offset : {int64_t{-1}, int64_t{3}}) {
        double avx[8] = {1, 2, 3, 4, 5, 6, 7, 8}, twin[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        WeightedAbsDiff1(2, img1.Run(), img2.Run(), offset, plane, stride, start, end, avx,
                         avx + 4);
        scalar::WeightedAbsDiff1(2, img1.Run(), img2.Run(), offset, plane, stride, start, end, twin,
                                 twin + 4);
        WeightedAbsDiff3(1, img1.Run(), img2.Run(), offset, plane, stride, start, end, avx,
                         avx + 4);
        scalar::WeightedAbsDiff3(1, img1.Run(), img2.Run(), offset, plane, stride, start, end, twin,
                                 twin + 4);
        for (int l = 0; l < 8; ++l) EXPECT_TRUE(SameBits(avx[l], twin[l]));
      }
    }
  }
  // One group by hand: weights 1 and 2 against 1, values 3 against 1 and 0.
  std::vector<float> a(24, 0.0f), b(24, 0.0f);
  for (int k = 0; k < 8; ++k) {
    a[k] = k < 4 ? 1.0f : 2.0f;
    b[k] = 1.0f;
    a[8 + k] = 3.0f;
    b[8 + k] = k < 4 ? 1.0f : 0.0f;
  }
  double diff[4] = {0, 0, 0, 0}, weight[4] = {0, 0, 0, 0};
  WeightedAbsDiff1(0, a.data(), b.data(), -1, 8, 0, 0, 8, diff, weight);
  EXPECT_EQ(diff[0], 2.0 + 6.0);  // |3 - 1| * 1 + |3 - 0| * 2
  EXPECT_EQ(weight[3], 1.0 + 2.0);
}

TEST(FloatKernelsTest, FaceShading) {
  const float position[3] = {0, 0, -5}, normal[3] = {0, 0, 2}, colour[4] = {1, 0.5f, 0.25f, 1};
  const float lights[6] = {0, 0, -10, 1, 2, 3};
  const uint8_t directional[2] = {0, 1};
  float out_avx[8], out_twin[8];
  uint32_t packed_avx[2], packed_twin[2];
  for (int32_t count : {0, 1, 2}) {
    Float4 r1 = ShadeFace(1, position, normal, colour, count, lights, directional, 0xAB000000u,
                          out_avx, packed_avx);
    Float4 r2 = scalar::ShadeFace(1, position, normal, colour, count, lights, directional,
                                  0xAB000000u, out_twin, packed_twin);
    EXPECT_EQ(std::memcmp(&r1, &r2, sizeof r1), 0) << count;
    EXPECT_EQ(std::memcmp(out_avx + 4, out_twin + 4, 16), 0) << count;
    EXPECT_EQ(packed_avx[1], packed_twin[1]) << count;
  }
  // A point light exactly behind the face: no light, the colour bytes are 0 and the high bits
  // stay.
  const float behind[3] = {0, 0, -10};
  const uint8_t point[1] = {0};
  ShadeFace(0, position, normal, colour, 1, behind, point, 0xAB000000u, nullptr, packed_avx);
  EXPECT_EQ(packed_avx[0], 0xAB000000u);
  // Lit head-on from the viewer: g = 1.
  Float4 lit = ShadeFace(0, position, normal, colour, 0, lights, point, 0, nullptr, packed_avx);
  EXPECT_EQ(lit.v[1], 127.5f);
  EXPECT_EQ(packed_avx[0], 0x004080FFu);  // 127.5 and 63.75 round to even 128 and 64
}

}  // namespace
}  // namespace molt
