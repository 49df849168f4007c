#include "foundation/blocked_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "foundation/matrix.h"
#include "solver/vector_kernels.h"

namespace molt {
namespace {

constexpr double kOutside = -777.0;

// What a Field holds: values in (-1, 1), or a mix of +0, -0, 1 and -1 in which many sums are
// zeros whose sign depends on the order of the additions and on the sum starting from +0.
enum class Contents { kRandom, kSignedZeros };

// A rows x cols view inside a larger buffer (stride wider than the view, rows offset), with
// the given contents in the view and a marker value everywhere else.
class Field {
 public:
  Field(int64_t rows, int64_t cols, uint64_t seed, int64_t pad = 3,
        Contents contents = Contents::kRandom)
      : stride_(cols + pad), store_((rows + 2) * (cols + pad) + 2, kOutside) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    const double kZeros[] = {0.0, -0.0, 0.0, -0.0, 1.0, -1.0};
    view = MatBlock(store_.data() + stride_ + 1, rows, cols, stride_);
    for (int64_t i = 0; i < rows; ++i) {
      for (int64_t j = 0; j < cols; ++j) {
        view(i, j) = contents == Contents::kRandom ? dist(rng) : kZeros[rng() % 6];
      }
    }
  }
  // A copy of the view's contents, row-major.
  std::vector<double> Contents() const {
    std::vector<double> c;
    for (int64_t i = 0; i < view.m; ++i) {
      for (int64_t j = 0; j < view.n; ++j) c.push_back(view(i, j));
    }
    return c;
  }
  // True when every element outside the view still holds the marker.
  bool OutsideIntact() const {
    int64_t inside = 0, marked = 0;
    for (double v : store_) marked += v == kOutside;
    inside = view.m * view.n;
    return marked == static_cast<int64_t>(store_.size()) - inside;
  }

  MatBlock view;

 private:
  int64_t stride_;
  std::vector<double> store_;
};

// Runs kernel on a fresh destination and compares every element with expected(i, j, old C),
// bit for bit (so +0 and -0 differ); also checks that nothing outside the destination view
// changed.
void ExpectElementwise(Field& c, const std::function<void(const MatBlock&)>& kernel,
                       const std::function<double(int64_t, int64_t, double)>& expected) {
  std::vector<double> before = c.Contents();
  kernel(c.view);
  for (int64_t i = 0; i < c.view.m; ++i) {
    for (int64_t j = 0; j < c.view.n; ++j) {
      const double want = expected(i, j, before[i * c.view.n + j]);
      ASSERT_EQ(std::bit_cast<uint64_t>(c.view(i, j)), std::bit_cast<uint64_t>(want))
          << i << "," << j << ": " << c.view(i, j) << " instead of " << want;
    }
  }
  EXPECT_TRUE(c.OutsideIntact());
}

// Destination widths around the block width of 96 and the tile sizes, and inner dimensions
// through every tail of the dot order (0, 1, 2, 3, 16, 33, 37 ...).
struct Case {
  int64_t rows, cols, inner;
};
const Case kCases[] = {{1, 1, 1},   {3, 5, 0},   {4, 7, 2},  {5, 9, 3},    {6, 96, 4},
                       {3, 97, 5},  {2, 200, 7}, {7, 33, 1}, {97, 97, 11}, {9, 4, 16},
                       {5, 13, 37}, {2, 3, 33},  {6, 6, 18}};

// Every product kernel on one shape, against its scalar formula. Operands and destinations
// have their own strides (pad), so rows of different views never line up.
void ExpectProductsOfShape(int64_t rows, int64_t cols, int64_t inner, Contents contents) {
  SCOPED_TRACE(testing::Message() << rows << "x" << cols << " inner " << inner
                                  << (contents == Contents::kRandom ? "" : " signed zeros"));
  Field a(rows, inner, 1, 3, contents), b(inner, cols, 2, 5, contents),
      at(inner, rows, 3, 2, contents), bt(cols, inner, 4, 1, contents);
  auto sum_ab = [&](int64_t i, int64_t j) {
    double s = 0.0;
    for (int64_t q = 0; q < inner; ++q) s += a.view(i, q) * b.view(q, j);
    return s;
  };
  auto sum_atb = [&](int64_t i, int64_t j) {
    double s = 0.0;
    for (int64_t q = 0; q < inner; ++q) s += at.view(q, i) * b.view(q, j);
    return s;
  };
  auto add_atb = [&](int64_t i, int64_t j, double old) {
    for (int64_t q = 0; q < inner; ++q) old = old + at.view(q, i) * b.view(q, j);
    return old;
  };
  Field c1(rows, cols, 10, 3, contents), c2(rows, cols, 11, 4, contents),
      c3(rows, cols, 12, 1, contents), c4(rows, cols, 13, 2, contents),
      c5(rows, cols, 14, 7, contents);
  ExpectElementwise(
      c1, [&](const MatBlock& c) { c.SetProduct(a.view, b.view); },
      [&](int64_t i, int64_t j, double) { return sum_ab(i, j); });
  ExpectElementwise(
      c2, [&](const MatBlock& c) { c.SubtractProduct(a.view, b.view); },
      [&](int64_t i, int64_t j, double old) { return old - sum_ab(i, j); });
  ExpectElementwise(
      c3, [&](const MatBlock& c) { c.SubtractProductAtB(at.view, b.view); },
      [&](int64_t i, int64_t j, double old) { return old - sum_atb(i, j); });
  ExpectElementwise(
      c4, [&](const MatBlock& c) { c.SubtractProductABt(a.view, bt.view); },
      [&](int64_t i, int64_t j, double old) {
        return old - DotF64(&a.view(i, 0), &bt.view(j, 0), inner);
      });
  ExpectElementwise(
      c5, [&](const MatBlock& c) { c.AddProductAtB(at.view, b.view); }, add_atb);
  if (inner == 2) {
    Field c6(rows, cols, 14, 7, contents);
    ExpectElementwise(
        c6, [&](const MatBlock& c) { c.AddProductAtB2(at.view, b.view); }, add_atb);
  }
  if (rows == cols) {
    Field c7(rows, cols, 15, 2, contents);
    ExpectElementwise(
        c7, [&](const MatBlock& c) { c.SubtractProductAtBLower(at.view, b.view); },
        [&](int64_t i, int64_t j, double old) { return j > i ? old : old - sum_atb(i, j); });
  }
}

TEST(BlockedKernelsTest, ProductsEqualTheirScalarSums) {
  for (const Case& k : kCases) ExpectProductsOfShape(k.rows, k.cols, k.inner, Contents::kRandom);
}

// The block sizes of bundle adjustment and every tile width, row remainder and tail of the dot
// order around them: each shape runs its own fixed-width path.
TEST(BlockedKernelsTest, SmallShapesEqualTheirScalarSums) {
  for (Contents contents : {Contents::kRandom, Contents::kSignedZeros}) {
    for (int64_t rows : {1, 2, 3, 4, 5, 6, 7, 9, 12}) {
      for (int64_t cols = 1; cols <= 13; ++cols) {
        for (int64_t inner : {0, 1, 2, 3, 5, 6, 7, 9, 12, 16, 19}) {
          ExpectProductsOfShape(rows, cols, inner, contents);
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

// The products of rows (A B^T) keep DotF64's order for every element whatever tile it falls
// in: every row and column remainder of the tiles against dots through the blocks of 16 and
// each tail after them, and a full 64 x 64 block.
TEST(BlockedKernelsTest, RowProductsKeepTheDotOrder) {
  for (Contents contents : {Contents::kRandom, Contents::kSignedZeros}) {
    for (int64_t rows : {1, 2, 3, 5}) {
      for (int64_t cols : {1, 2, 3, 4, 5, 9}) {
        for (int64_t inner : {15, 16, 17, 18, 19, 20, 31, 32, 35, 47, 48, 50, 64, 67}) {
          SCOPED_TRACE(testing::Message() << rows << "x" << cols << " inner " << inner);
          Field a(rows, inner, 1, 3, contents), bt(cols, inner, 4, 1, contents);
          Field c(rows, cols, 13, 2, contents);
          ExpectElementwise(
              c, [&](const MatBlock& v) { v.SubtractProductABt(a.view, bt.view); },
              [&](int64_t i, int64_t j, double old) {
                return old - DotF64(&a.view(i, 0), &bt.view(j, 0), inner);
              });
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
  Field a(64, 64, 1), bt(64, 64, 2), c(64, 64, 3);
  ExpectElementwise(
      c, [&](const MatBlock& v) { v.SubtractProductABt(a.view, bt.view); },
      [&](int64_t i, int64_t j, double old) {
        return old - DotF64(&a.view(i, 0), &bt.view(j, 0), 64);
      });
}

TEST(BlockedKernelsTest, TwoRowUpdateMatchesTheGeneralOne) {
  Field at(2, 6, 20), b(2, 9, 21), c1(6, 9, 22), c2(6, 9, 22);
  c1.view.AddProductAtB2(at.view, b.view);
  for (int64_t j = 0; j < 6; ++j) {
    for (int64_t l = 0; l < 9; ++l) {
      c2.view(j, l) = c2.view(j, l) + at.view(0, j) * b.view(0, l);
      c2.view(j, l) = c2.view(j, l) + at.view(1, j) * b.view(1, l);
    }
  }
  EXPECT_EQ(c1.Contents(), c2.Contents());
}

TEST(BlockedKernelsTest, LowerAndSymmetricUpdatesTouchOnlyTheLowerTriangle) {
  for (int64_t size : {5, 96, 97, 200}) {
    SCOPED_TRACE(size);
    Field a(13, size, 30), b(13, size, 31);
    auto expected = [&](int64_t i, int64_t j, double old) {
      if (j > i) return old;
      double s = 0.0;
      for (int64_t q = 0; q < 13; ++q) s += a.view(q, i) * b.view(q, j);
      return old - s;
    };
    Field lower(size, size, 32), symmetric(size, size, 32);
    ExpectElementwise(
        lower, [&](const MatBlock& c) { c.SubtractProductAtBLower(a.view, b.view); }, expected);
    ExpectElementwise(
        symmetric, [&](const MatBlock& c) { c.SubtractProductAtBSymmetric(a.view, b.view); },
        expected);
  }
}

// Widths through every tile width and the triangle steps of two panels; B's strictly lower
// triangle holds NaN, which must never reach a result.
TEST(BlockedKernelsTest, ProductWithUpperTriangle) {
  for (Contents contents : {Contents::kRandom, Contents::kSignedZeros}) {
    for (int64_t rows : {1, 3, 4, 5, 9}) {
      for (int64_t width = 1; width <= 20; ++width) {
        SCOPED_TRACE(testing::Message() << rows << " rows, width " << width);
        Field a(rows, width, 40, 3, contents), b(width, width, 41, 2, contents),
            c(rows, width, 42, 5, contents);
        for (int64_t k = 1; k < width; ++k) {
          for (int64_t l = 0; l < k; ++l) b.view(k, l) = std::nan("");
        }
        ExpectElementwise(
            c, [&](const MatBlock& v) { v.SetProductUpper(a.view, b.view); },
            [&](int64_t i, int64_t l, double) {
              double s = a.view(i, 0) * b.view(0, l);
              for (int64_t q = 1; q <= l; ++q) s = s + a.view(i, q) * b.view(q, l);
              return s;
            });
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(BlockedKernelsTest, InvertLowerTransposed) {
  double one[1] = {4.0}, out[1] = {0.0};
  MatBlock(out, 1, 1, 1).InvertLowerTransposed(MatBlock(one, 1, 1, 1));
  EXPECT_EQ(out[0], 0.25);

  const int64_t n = 23;
  Field l(n, n, 50), c(n, n, 51);
  for (int64_t i = 0; i < n; ++i) l.view(i, i) = 2.0 + std::fabs(l.view(i, i));
  std::vector<double> lower_before = c.Contents();
  c.view.InvertLowerTransposed(l.view);
  // L^T * U = I with U the upper triangle of the result.
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int64_t k = i; k <= j; ++k) s += l.view(k, i) * c.view(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
      if (j < i) {
        EXPECT_EQ(c.view(i, j), lower_before[i * n + j]);  // strictly lower untouched
      }
    }
  }
  EXPECT_TRUE(c.OutsideIntact());
}

TEST(BlockedKernelsTest, VectorUpdateWithContiguousAndStridedX) {
  // Depths below and above the switch to reading B along its rows (32), with row tails of 1 to
  // 3; widths that end passes (32) and column blocks (128, 256) with every tail.
  struct Shape {
    int64_t depth, cols;
  };
  for (Shape sh : {Shape{7, 3}, Shape{7, 128}, Shape{7, 129}, Shape{7, 300}, Shape{1, 1},
                   Shape{2, 31}, Shape{12, 12}, Shape{31, 33}, Shape{32, 5}, Shape{33, 258},
                   Shape{34, 257}, Shape{35, 300}, Shape{200, 67}}) {
    const int64_t depth = sh.depth, cols = sh.cols;
    SCOPED_TRACE(testing::Message() << depth << "x" << cols);
    for (Contents contents : {Contents::kRandom, Contents::kSignedZeros}) {
      Field b(depth, cols, 60, 3, contents), r(depth, 1, 61, 2, contents);
      // x as a column view: contiguous, and with a step of 3 inside a wider column.
      for (int64_t step : {1, 3}) {
        std::vector<double> store(cols * step + 4, kOutside);
        for (int64_t j = 0; j < cols; ++j) store[j * step] = contents == Contents::kRandom ? 0.5 * j : 0.0;
        const std::vector<double> before = store;
        MatBlock x(store.data(), cols, 1, step);
        MatBlock::SubtractProductAtVector(x, b.view, r.view);
        for (int64_t j = 0; j < cols; ++j) {
          double s = 0.0;
          for (int64_t k = 0; k < depth; ++k) s += r.view(k, 0) * b.view(k, j);
          const double want = before[j * step] - s;
          ASSERT_EQ(store[j * step], want) << j;
          ASSERT_EQ(std::signbit(store[j * step]), std::signbit(want)) << j;
          for (int64_t g = 1; g < step; ++g) ASSERT_EQ(store[j * step + g], kOutside);
        }
      }
    }
  }
}

TEST(BlockedKernelsTest, ViewOverAMatrix) {
  Matrix m(3, 4);
  MatBlock whole(m);
  EXPECT_EQ(whole.data, m.data);
  EXPECT_EQ(whole.stride, 4);
  MatBlock inner = whole.Block(1, 2, 2, 2);
  inner(1, 1) = 5.0;
  EXPECT_EQ(m(2, 3), 5.0);
}

}  // namespace
}  // namespace molt
