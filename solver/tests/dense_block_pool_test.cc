// Dense blocks, the aligned double pool and the two small matrix operations.
#include "solver/dense_block_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace molt {
namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(DenseBlockTest, PageAlignedAndKeptWhileTheCountStays) {
  DenseBlock b;
  ASSERT_TRUE(b.SetShape(10, 20));
  EXPECT_EQ(Addr(b.data) % 4096, 0u);
  b.data[199] = 1;
  const double* data = b.data;
  ASSERT_TRUE(b.SetShape(20, 10));  // same count: same storage
  EXPECT_EQ(b.data, data);
  EXPECT_EQ(b.m, 20);
  ASSERT_TRUE(b.SetShape(3, 3));
  EXPECT_EQ(b.size, 9);
  EXPECT_FALSE(b.SetShape(-1, 3));
  EXPECT_FALSE(b.SetShape(int64_t{1} << 40, int64_t{1} << 40));
  b.Free();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.size, 9);
}

TEST(DoubleBlockPoolTest, AlignmentSizesAndReuse) {
  DoubleBlockPool pool;
  double* a = pool.Alloc(1);
  double* b = pool.Alloc(1);
  EXPECT_EQ(Addr(a) % 64, 0u);
  EXPECT_EQ(Addr(b) - Addr(a), 64u);
  EXPECT_EQ(pool.BlockCount(), 1);
  EXPECT_EQ(pool.BlockSize(0), DoubleBlockPool::kBlockDoubles);

  DoubleBlockPool big;
  big.Alloc(300001);
  EXPECT_EQ(big.BlockSize(0), 300008 + 7);

  // After a reset the same sequence reuses the blocks; a request past block 0 moves on.
  pool.Reset();
  EXPECT_EQ(pool.Alloc(1), a);
  double* c = pool.Alloc(DoubleBlockPool::kBlockDoubles - 10);
  EXPECT_EQ(pool.BlockCount(), 2);
  EXPECT_EQ(Addr(c) % 64, 0u);
  pool.Reset();
  pool.Alloc(8);
  EXPECT_EQ(pool.Alloc(DoubleBlockPool::kBlockDoubles - 10), c);
  EXPECT_EQ(pool.BlockCount(), 2);
  // A reused block too small for the request is replaced by one of exactly its size.
  pool.Reset();
  pool.Alloc(8);
  pool.Alloc(DoubleBlockPool::kBlockDoubles + 1004);  // a multiple of 8
  EXPECT_EQ(pool.BlockSize(1), DoubleBlockPool::kBlockDoubles + 1004 + 7);
}

TEST(SmallMatrixTest, InvertAboveAndInvert3x3) {
  Matrix v(3, 1);
  v.data[0] = 10;
  v.data[1] = 0.005;
  v.data[2] = 0.02;
  EXPECT_EQ(InvertAbove(v, -0.001), 1);
  EXPECT_DOUBLE_EQ(v.data[0], 0.1);
  EXPECT_EQ(v.data[1], 0.0);
  EXPECT_DOUBLE_EQ(v.data[2], 50);
  v.data[0] = NAN;
  EXPECT_EQ(InvertAbove(v, 0.0), 2);  // NaN and the 0 count as zeroed

  Matrix a(3, 3), inv(3, 3);
  const double m[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
  for (int i = 0; i < 9; ++i) a.data[i] = m[i];
  Invert3x3(inv, a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += m[3 * i + k] * inv.data[3 * k + j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
    }
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  for (int i = 0; i < 9; ++i) a.data[i] = singular[i];
  Invert3x3(inv, a);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inv.data[i], 0.0);
}

}  // namespace
}  // namespace molt
