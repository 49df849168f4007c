// The row kernels: each twin equals its scalar formula for every count 0..40, on rows that
// start off any alignment, and the edge cases of the arithmetic.
#include "solver/pixel_row_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/cpu_features.h"

namespace molt {
namespace {

bool HaveAvx2() { return (ProbeCpuFeatures() & kCpuAvx2) != 0; }

template <typename T>
std::vector<T> Random(std::mt19937& rng, size_t n) {
  std::vector<T> v(n);
  for (T& x : v) x = static_cast<T>(rng());
  return v;
}

// Runs `body` for counts 0..40 and start offsets 0..3 with random rows.
template <typename F>
void ForCountsAndOffsets(F body) {
  // One generator serves every (n, off) pair, so each case gets fresh data but the whole run
  // repeats.
  std::mt19937 rng(11);
  for (int32_t n = 0; n <= 40; ++n)
    for (int off = 0; off < 4; ++off) body(rng, n, off);
}

TEST(PixelRowKernelsTest, SixteenBitTwinsEqualTheirScalarForm) {
  ForCountsAndOffsets([](std::mt19937& rng, int32_t n, int off) {
    // Eight spare entries past the run, with whole vectors compared, mean that any write outside
    // [off, off + n) that the scalar form does not make shows up as a mismatch.
    const size_t len = n + off + 8;
    auto src = Random<uint16_t>(rng, len), dst = Random<uint16_t>(rng, len);
    const uint16_t w = static_cast<uint16_t>(rng());
    struct U16Case {
      const char* name;
      void (*sse)(uint16_t*, uint16_t, const uint16_t*, int32_t);
      void (*avx2)(uint16_t*, uint16_t, const uint16_t*, int32_t);
      void (*scalar)(uint16_t*, uint16_t, const uint16_t*, int32_t);
    } cases[] = {{"MulHiAccU16", MulHiAccU16, MulHiAccU16Avx2, MulHiAccU16Scalar}};
    for (const U16Case& c : cases) {
      // Three identical copies of the destination go to the scalar form, the SSE twin and the AVX2
      // twin.
      auto want = dst, a = dst, b = dst;
      c.scalar(want.data() + off, w, src.data() + off, n);
      c.sse(a.data() + off, w, src.data() + off, n);
      EXPECT_EQ(a, want) << c.name << " n=" << n;
      if (HaveAvx2()) {
        c.avx2(b.data() + off, w, src.data() + off, n);
        EXPECT_EQ(b, want) << c.name << " avx2 n=" << n;
      }
    }
    {
      auto s16 = Random<int16_t>(rng, len), d16 = Random<int16_t>(rng, len);
      const int16_t ws = static_cast<int16_t>(rng());
      auto want = d16, a = d16, b = d16;
      MulHiAccI16Scalar(want.data() + off, ws, s16.data() + off, n);
      MulHiAccI16(a.data() + off, ws, s16.data() + off, n);
      EXPECT_EQ(a, want) << "MulHiAccI16 n=" << n;
      if (HaveAvx2()) {
        MulHiAccI16Avx2(b.data() + off, ws, s16.data() + off, n);
        EXPECT_EQ(b, want);
      }
      // The fill of 5 makes entries outside the run known, so stray writes are caught.
      std::vector<int16_t> bw(len, 5), ba = bw, bb = bw;
      BiasU16ToI16Scalar(bw.data() + off, src.data() + off, n);
      BiasU16ToI16(ba.data() + off, src.data() + off, n);
      EXPECT_EQ(ba, bw) << "BiasU16ToI16 n=" << n;
      if (HaveAvx2()) {
        BiasU16ToI16Avx2(bb.data() + off, src.data() + off, n);
        EXPECT_EQ(bb, bw);
      }
    }
    {
      auto want = dst, a = dst, b = dst;
      DiffBiasedU16Scalar(want.data() + off, src.data() + off, n);
      DiffBiasedU16(a.data() + off, src.data() + off, n);
      EXPECT_EQ(a, want) << "DiffBiasedU16 n=" << n;
      if (HaveAvx2()) {
        DiffBiasedU16Avx2(b.data() + off, src.data() + off, n);
        EXPECT_EQ(b, want);
      }
    }
    {
      std::vector<uint8_t> want(len, 9), a = want, b = want;
      ScaleU16ToU8Scalar(want.data() + off, src.data() + off, w, n);
      ScaleU16ToU8(a.data() + off, src.data() + off, w, n);
      EXPECT_EQ(a, want) << "ScaleU16ToU8 n=" << n;
      if (HaveAvx2()) {
        ScaleU16ToU8Avx2(b.data() + off, src.data() + off, w, n);
        EXPECT_EQ(b, want);
      }
      auto bytes = Random<uint8_t>(rng, len);
      auto w16 = dst, b16 = dst;
      AddU8ToU16Scalar(w16.data() + off, bytes.data() + off, n);
      // For AddU8ToU16, only the AVX2 form is compared with the scalar one.
      if (HaveAvx2()) {
        AddU8ToU16Avx2(b16.data() + off, bytes.data() + off, n);
        EXPECT_EQ(b16, w16) << "AddU8ToU16 n=" << n;
      }
    }
    {
      auto a8 = Random<uint8_t>(rng, 4 * len), b8 = Random<uint8_t>(rng, 4 * len);
      // m bytes fit easily, because the byte rows are 4 * len long.
      const int32_t m = 3 * n;  // byte rows of RGB pixels
      const uint32_t want = SumAbsDiffU8Scalar(a8.data() + off, b8.data() + off, m);
      EXPECT_EQ(SumAbsDiffU8(a8.data() + off, b8.data() + off, m), want) << "SAD n=" << n;
      if (HaveAvx2()) EXPECT_EQ(SumAbsDiffU8Avx2(a8.data() + off, b8.data() + off, m), want);
    }
    {
      auto s32 = Random<int32_t>(rng, len), d32 = Random<int32_t>(rng, len);
      auto want = d32, a = d32, b = d32;
      AddI32Scalar(want.data() + off, s32.data() + off, n);
      AddI32(a.data() + off, s32.data() + off, n);
      EXPECT_EQ(a, want) << "AddI32 n=" << n;
      if (HaveAvx2()) {
        AddI32Avx2(b.data() + off, s32.data() + off, n);
        EXPECT_EQ(b, want);
      }
    }
  });
}

TEST(PixelRowKernelsTest, HorizontalTapTwinsAgreeForEveryShift) {
  std::mt19937 rng(5);
  for (int32_t n = 0; n <= 24; ++n)
    for (int32_t shift = -30; shift <= 30; shift += (n < 6 ? 1 : 7)) {
      auto src = Random<uint16_t>(rng, 4 * n + 4), dst = Random<uint16_t>(rng, 4 * n + 4);
      const uint16_t w = static_cast<uint16_t>(rng());
      auto want = dst, a = dst, b = dst;
      AccumulateTapU16x4Scalar(want.data(), w, src.data(), n, shift);
      AccumulateTapU16x4(a.data(), w, src.data(), n, shift);
      EXPECT_EQ(a, want) << "n=" << n << " shift=" << shift;
      if (HaveAvx2()) {
        AccumulateTapU16x4Avx2(b.data(), w, src.data(), n, shift);
        EXPECT_EQ(b, want) << "n=" << n << " shift=" << shift;
      }
    }
  // Shift 2 over four pixels: src[0] into pixels 0, 1 and 2, src[1] into pixel 3.
  const uint16_t src[16] = {100, 0, 0, 0, 200, 0, 0, 0, 300, 0, 0, 0, 400, 0, 0, 0};
  // Only channel 0 is nonzero. Weight 32768 halves each value (100 * 32768 >> 16 = 50, and 200
  // gives 100), and pixel i reads source pixel i - 2 clamped to 0.
  uint16_t dst[16] = {};
  AccumulateTapU16x4(dst, 32768, src, 4, 2);
  EXPECT_EQ(dst[0], 50);
  EXPECT_EQ(dst[4], 50);
  EXPECT_EQ(dst[8], 50);
  EXPECT_EQ(dst[12], 100);
}

TEST(PixelRowKernelsTest, DifferenceImageClampsAtBothEnds) {
  uint16_t a[3] = {0, 65535, 777};
  const uint16_t b[3] = {65535, 0, 777};
  // Each result is a - b + 32768 clamped to 0..65535: -32767 clamps to 0, 98303 clamps to 65535,
  // and equal inputs give 32768.
  DiffBiasedU16(a, b, 3);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 65535);
  EXPECT_EQ(a[2], 32768);
}

TEST(PixelRowKernelsTest, BytesEqualFindsOneDifferenceAnywhere) {
  std::vector<uint8_t> a(9000), b;
  std::mt19937 rng(3);
  for (auto& x : a) x = static_cast<uint8_t>(rng());
  for (int off : {0, 1, 7}) {
    // Offsets 0, 1 and 7 put the rows off alignment, and the largest n plus the largest offset
    // (8997) still fits in 9000. Length 0 compares as equal.
    for (int64_t n : {int64_t{0}, int64_t{5}, int64_t{63}, int64_t{100}, int64_t{4200}, int64_t{8990}}) {
      b = a;
      EXPECT_EQ(BytesEqual(a.data() + off, b.data() + off, n), 1);
      for (int64_t pos : {int64_t{0}, n / 2, n - 1}) {
        if (n == 0) continue;
        b = a;
        // One bit is flipped at the first, middle and last byte in turn; each must be reported as
        // a difference.
        b[off + pos] ^= 0x10;
        EXPECT_EQ(BytesEqual(a.data() + off, b.data() + off, n), 0) << off << " " << n << " " << pos;
        EXPECT_EQ(BytesEqualScalar(a.data() + off, b.data() + off, n), 0);
      }
    }
  }
}

}  // namespace
}  // namespace molt
