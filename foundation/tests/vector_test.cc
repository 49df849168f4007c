/*
 * Checks the vector helpers: normalising, where a zero vector stays zero, cross and dot products,
 * length, and widening a float vector to doubles.
 */
#include "foundation/vector.h"

#include <gtest/gtest.h>

namespace molt {
namespace {

TEST(VectorTest, NormalizeIsZeroSafe) {
  EXPECT_EQ(NormalizeVector({0, 0, 0}), (Vector{0, 0, 0}));
  Vector n = NormalizeVector({3, 0, 4});
  EXPECT_DOUBLE_EQ(n.x, 0.6);
  EXPECT_EQ(n.y, 0.0);
  EXPECT_DOUBLE_EQ(n.z, 0.8);
  // Through the reciprocal length, not a division per component.
  double inv = 1.0 / 5.0;
  EXPECT_EQ(n.x, 3.0 * inv);
}

TEST(VectorTest, ProductsAndWidening) {
  Vector x{1, 0, 0}, y{0, 1, 0};
  EXPECT_EQ(Cross(x, y), (Vector{0, 0, 1}));
  EXPECT_EQ(Cross(y, x), (Vector{0, 0, -1}));
  // (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
  EXPECT_EQ(Cross(Vector{1, 2, 3}, Vector{4, 5, 6}), (Vector{-3, 6, -3}));
  EXPECT_EQ(Dot(Vector{1, 2, 3}, Vector{4, 5, 6}), 32.0);
  EXPECT_EQ(Length(Vector{2, 3, 6}), 7.0);
  EXPECT_EQ(Vector::FromFVector({0.1f, -2.5f, 3}),
            (Vector{static_cast<double>(0.1f), -2.5, 3.0}));
}

}  // namespace
}  // namespace molt
