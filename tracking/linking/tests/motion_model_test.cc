/*
 * Checks MotionModel2D::Apply against hand-expanded polynomials for each kind, and that an unknown
 * kind and the zero-initialised record leave the point unchanged.
 */
#include "tracking/linking/motion_model.h"

#include <gtest/gtest.h>

namespace molt {
namespace {

TEST(MotionModelTest, EachKindMovesAPointByItsTerms) {
  MotionModel2D full;
  full.ax0 = 0.1;
  full.axx = 2;
  full.axy = 3;
  full.axxx = 4;
  full.axxy = 5;
  full.axyy = 6;
  full.ay0 = -0.1;
  full.ayx = 7;
  full.ayy = 8;
  full.ayxx = 9;
  full.ayxy = 10;
  full.ayyy = 11;
  struct Case {
    int32_t kind;
    double x, y;
  };
  // 0.5 and −0.25 are exact in float; Apply and the expected values sum their terms in different
  // orders, which EXPECT_FLOAT_EQ's four-ulp tolerance absorbs.
  const double x = 0.5, y = -0.25;
  const Case cases[] = {
      {MotionModel2D::kIdentity, x, y},
      {MotionModel2D::kTranslation, x + 0.1, y - 0.1},
      {MotionModel2D::kLinear, 0.1 + 2 * x + 3 * y, -0.1 + 7 * x + 8 * y},
      {MotionModel2D::kQuadratic, 0.1 + 2 * x + 3 * y + 4 * x * x + 5 * x * y + 6 * y * y,
       -0.1 + 7 * x + 8 * y + 9 * x * x + 10 * x * y + 11 * y * y},
      {17, x, y},  // a kind no model has moves nothing
  };
  for (const Case& c : cases) {
    // Every case copies the full coefficient set, so only the kind decides which terms Apply uses.
    MotionModel2D m = full;
    m.kind = c.kind;
    float ox, oy;
    m.Apply(static_cast<float>(x), static_cast<float>(y), &ox, &oy);
    EXPECT_FLOAT_EQ(ox, static_cast<float>(c.x)) << c.kind;
    EXPECT_FLOAT_EQ(oy, static_cast<float>(c.y)) << c.kind;
  }
}

TEST(MotionModelTest, TheAllZeroRecordIsTheIdentity) {
  const MotionModel2D zero{};
  float ox, oy;
  zero.Apply(0.3f, -0.7f, &ox, &oy);
  // Exact equality holds because the identity passes each float through double and back, which
  // loses nothing.
  EXPECT_EQ(ox, 0.3f);
  EXPECT_EQ(oy, -0.7f);
}

}  // namespace
}  // namespace molt
