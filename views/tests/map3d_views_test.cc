#include <gtest/gtest.h>

#include "views/map3d_vpt.h"

namespace molt {
namespace {

TEST(Map3DVptTest, Placeholder) {
  ViewportWindow window;
  Map3DVpt map(&window);
  EXPECT_EQ(map.IsCameraMap(), 0);
}

}  // namespace
}  // namespace molt
