// The blip grid: cell counts, kind compatibility and the exact k-nearest search.
#include "tracking/blips/blip_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace molt {
namespace {

// Columns follow the image width: 1920 gives 160 and 960 gives 120. Rows are columns over the
// aspect: 160 / (16/9) = 90, and 120 / (16/9) = 67.5, cut to 67.
TEST(BlipGridTest, CellCountsFollowTheImageWidth) {
  BlipGrid a, b;
  a.Init(10, 1920, 1080, 16.0 / 9, nullptr);
  EXPECT_EQ(a.cols(), 160);
  EXPECT_EQ(a.rows(), 90);
  b.Init(10, 960, 540, 16.0 / 9, nullptr);
  EXPECT_EQ(b.cols(), 120);
  EXPECT_EQ(b.rows(), 67);
}

// Corner kinds carry 0x2000 plus two 5-bit directions, d0 in bits 0 to 4 and d1 in bits 5 to 9.
// Directions wrap at 32, so 31 and 0 are one step apart; (31,5) against (1,5) is two steps away in
// d0 and fails. Plain kinds match only when equal, and a corner never matches a plain kind.
TEST(BlipGridTest, CornerKindsAreCompatibleWithinOneDirectionStep) {
  auto corner = [](int d0, int d1) { return 0x2000 | d0 | (d1 << 5); };
  EXPECT_TRUE(BlipKindsCompatible(corner(31, 5), corner(0, 4)));
  EXPECT_FALSE(BlipKindsCompatible(corner(31, 5), corner(1, 5)));
  EXPECT_TRUE(BlipKindsCompatible(1, 1));
  EXPECT_FALSE(BlipKindsCompatible(1, 0));
  EXPECT_FALSE(BlipKindsCompatible(corner(0, 0), 1));
}

TEST(BlipGridTest, EdgeCasesOfTheSearch) {
  BlipGrid g;
  g.Init(4, 960, 540, 16.0 / 9, nullptr);
  // Add returns the new point's index; both identical points must come back in insertion order at
  // distance 0.
  const int32_t first = g.Add(1, -1, 0.25f, 0.25f);
  g.Add(1, -1, 0.25f, 0.25f);
  // x = 1.0 maps to column cols, one past the last, so PointCount includes it but the search at
  // (0.999, 0) finds nothing.
  g.Add(1, -1, 1.0f, 0.0f);  // column = cols: stored, never found
  int32_t idx[3] = {-7, -7, -7};
  double dist[3] = {-7, -7, -7};
  // Nearest returns how many results it wrote, at most k; only two points lie within 0.1 here.
  ASSERT_EQ(g.Nearest(0.1, -1, -1, 0.25, 0.25, idx, dist, 3), 2);
  EXPECT_EQ(idx[0], first);
  EXPECT_EQ(idx[1], first + 1);
  EXPECT_EQ(dist[0], 0.0);
  EXPECT_EQ(dist[1], 0.0);
  EXPECT_EQ(g.PointCount(), 3);
  EXPECT_EQ(g.Nearest(0.5, -1, -1, 0.999, 0.0, idx, dist, 1), 0);
  // Another object, or nothing within the radius: the outputs stay as they were.
  idx[0] = -7;
  // No stored point has object 3 and none lies within 0.01 of the centre; when nothing is found,
  // idx keeps its -7.
  EXPECT_EQ(g.Nearest(0.1, -1, 3, 0.25, 0.25, idx, dist, 2), 0);
  EXPECT_EQ(g.Nearest(0.01, -1, -1, 0.5, 0.5, idx, dist, 2), 0);
  EXPECT_EQ(idx[0], -7);
}

// The search must find exactly what a scan of every point finds, for random points, kinds,
// objects, radii and k, also with a reused store and with points near the borders.
TEST(BlipGridTest, NearestEqualsBruteForce) {
  // A fixed seed makes failures repeat; positions reach a little past [-1, 1] to put points near
  // and over the borders.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-1.05f, 1.05f);
  BlipGridStore store;
  for (int round = 0; round < 6; ++round) {
    // Rounds alternate 640 x 480 and 1920 x 1080, so grids of two shapes use one store in turn.
    const int32_t w = round % 2 ? 1920 : 640, h = round % 2 ? 1080 : 480;
    const double aspect = double(w) / h;
    BlipGrid g;
    g.Init(100, w, h, aspect, &store);
    std::vector<BlipGridPoint> pts;
    for (int i = 0; i < 3000; ++i) {
      const BlipGridPoint p{pos(rng), pos(rng), static_cast<int16_t>(rng() % 2),
                            static_cast<int16_t>(int(rng() % 3) - 1)};
      g.Add(p.kind, p.object, p.x, p.y);
      pts.push_back(p);
    }
    for (int q = 0; q < 300; ++q) {
      const double qx = pos(rng), qy = pos(rng), r = 0.02 + 0.3 * (rng() % 100) / 100.0;
      // A query kind of -1 accepts any kind, while the object must match exactly.
      const int32_t k = 1 + rng() % 6, kind = int(rng() % 3) - 1, obj = int(rng() % 3) - 1;
      std::vector<std::pair<double, int>> want;
      for (int i = 0; i < int(pts.size()); ++i) {
        const BlipGridPoint& p = pts[i];
        if (p.object != obj || (kind != -1 && p.kind != kind)) continue;
        // The scan keeps only points whose truncated cell lies inside the grid. A point just below
        // -1, within one cell, truncates to cell 0 and is kept; the test expects the grid to do
        // the same.
        const int c = int(g.cols() * (p.x + 1.0) / 2.0), rr = int(g.rows() * (p.y + 1.0) / 2.0);
        if (p.x <= -1.0f - 2.0f / g.cols() || p.y <= -1.0f - 2.0f / g.rows()) continue;
        if (c < 0 || rr < 0 || c >= g.cols() || rr >= g.rows()) continue;
        // y differences are divided by the aspect before the squared distance is compared with r *
        // r, and the boundary counts as inside.
        const double dx = p.x - qx, dy = (p.y - qy) / aspect, d2 = dx * dx + dy * dy;
        if (d2 <= r * r) want.push_back({d2, i});
      }
      // Equal distances keep index order; only distances are compared below, so the order among
      // ties cannot fail the test.
      std::stable_sort(want.begin(), want.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      int32_t idx[8];
      double dist[8];
      const int32_t n = g.Nearest(r, kind, obj, qx, qy, idx, dist, k);
      ASSERT_EQ(n, std::min<int>(k, want.size()));
      for (int i = 0; i < n; ++i) EXPECT_NEAR(dist[i], std::sqrt(want[i].first), 1e-12);
    }
    // The next round's Init uses the same store, so later rounds run on a reused one.
    g.ReturnTo(&store);
  }
}

}  // namespace
}  // namespace molt
