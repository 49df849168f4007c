// The blip grid's bucketing and its ring search for the k nearest points.
//
// The search visits the query's cell, then rings of cells at Chebyshev distance 1, 2, ... in a
// fixed order (top side rightwards, right side downwards, bottom side leftwards, left side
// upwards), and stops once the distance the visited cells are sure to cover exceeds the
// current bound: the k-th kept distance, or the radius while fewer than k are kept. The result
// is exactly the k nearest qualifying points; the fixed visiting order decides between equal
// distances.
#include "tracking/blips/blip_grid.h"

#include <algorithm>
#include <cmath>

#include "foundation/check.h"

namespace molt {
namespace {

constexpr int16_t kCornerBit = 0x2000;
// The kept list of a search lives on the stack up to this many entries.
constexpr int32_t kStackKeep = 32;

bool DirectionsNear(int32_t a, int32_t b) {
  const int32_t d = (a - b) & 31;
  return d <= 1 || d == 31;
}

// Floor-free truncation toward zero, as the cell of a point is defined.
int32_t Trunc(double v) {
  if (!(v > -2e9 && v < 2e9)) return -1;  // far outside (or NaN): no cell
  return static_cast<int32_t>(v);
}

struct Keep {
  int32_t index;
  double d2;
};

}  // namespace

bool BlipKindsCompatible(int32_t a, int32_t b) {
  if (a == b) return true;
  if (!(a & kCornerBit) || !(b & kCornerBit)) return false;
  return DirectionsNear(a & 31, b & 31) && DirectionsNear((a >> 5) & 31, (b >> 5) & 31);
}

void BlipGrid::Init(int32_t n, int32_t w, int32_t h, double aspect, BlipGridStore* reuse) {
  const int32_t cell = w < 1000 ? 8 : 12;
  cols_ = std::max(w / cell, 1);
  rows_ = std::max(h / cell, 1);
  aspect_ = aspect > 0 ? aspect : 1.0;
  inv_aspect_ = 1.0 / aspect_;
  const size_t cell_count = static_cast<size_t>(cols_) * rows_;
  if (reuse) {
    points_.swap(reuse->points);
    cells_.swap(reuse->cells);
  }
  points_.clear();
  if (n > 0 && points_.capacity() < static_cast<size_t>(n)) points_.reserve(n);
  if (cells_.size() != cell_count) {
    cells_.clear();
    cells_.resize(cell_count);
  } else {
    for (BlipGridCell& c : cells_) c.count = c.moved = 0;
  }
}

void BlipGrid::ReturnTo(BlipGridStore* store) {
  store->points.swap(points_);
  store->cells.swap(cells_);
  points_.clear();
  cells_.clear();
}

int32_t BlipGrid::CellIndex(double x, double y) const {
  const int32_t c = Trunc(cols_ * (x + 1.0) / 2.0);
  const int32_t r = Trunc(rows_ * (y + 1.0) / 2.0);
  // Truncation toward zero puts points just left of the edge into column 0, as the record's
  // definition of the cell does.
  if (c < 0 || c >= cols_ || r < 0 || r >= rows_) return -1;
  return c + r * cols_;
}

int32_t BlipGrid::Add(int32_t kind, int32_t object, float x, float y) {
  if (points_.size() == points_.capacity())
    points_.reserve(points_.size() + std::max<size_t>(256, 3 * points_.size() / 8));
  const int32_t index = static_cast<int32_t>(points_.size());
  points_.push_back(BlipGridPoint{x, y, static_cast<int16_t>(kind), static_cast<int16_t>(object)});
  const int32_t ci = CellIndex(x, y);
  if (ci < 0) return index;
  BlipGridCell& cell = cells_[ci];
  cell.inline_[cell.count - cell.moved] = index;
  ++cell.count;
  if ((cell.count & 3) == 0) {
    cell.heap.resize(cell.count);
    std::copy(cell.inline_, cell.inline_ + 4, cell.heap.begin() + cell.moved);
    cell.moved = cell.count;
  }
  return index;
}

int32_t BlipGrid::Nearest(double radius, int32_t kind_filter, int32_t object, double qx,
                          double qy, int32_t* indices, double* distances, int32_t k) const {
  if (k <= 0 || cells_.empty()) return 0;
  Keep stack_keep[kStackKeep];
  std::vector<Keep> heap_keep;
  Keep* keep = stack_keep;
  if (k > kStackKeep) {
    heap_keep.resize(k);
    keep = heap_keep.data();
  }
  int32_t kept = 0;
  double bound = radius * radius;

  auto visit = [&](int32_t col, int32_t row) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    const BlipGridCell& cell = cells_[col + row * cols_];
    for (int32_t i = 0; i < cell.count; ++i) {
      const int32_t pi = cell.At(i);
      if (!MOLT_CHECK(pi >= 0 && pi < PointCount())) continue;
      const BlipGridPoint& p = points_[pi];
      if (p.object != object) continue;
      if (kind_filter != -1 && !BlipKindsCompatible(p.kind, kind_filter)) continue;
      const double ddx = p.x - qx, ddy = (p.y - qy) * inv_aspect_;
      const double d2 = ddx * ddx + ddy * ddy;
      if (d2 > bound) continue;
      int32_t at = kept;
      while (at > 0 && keep[at - 1].d2 > d2) --at;
      if (at >= k) continue;  // ties the k-th: the earlier one stays
      const int32_t last = std::min(kept, k - 1);
      for (int32_t j = last; j > at; --j) keep[j] = keep[j - 1];
      keep[at] = Keep{pi, d2};
      if (kept < k) ++kept;
      if (kept == k) bound = keep[k - 1].d2;
    }
  };

  const double fx = cols_ * (qx + 1.0) / 2.0, fy = rows_ * (qy + 1.0) / 2.0;
  const int32_t c = Trunc(fx), w = Trunc(fy);
  const double cell_w = 2.0 / cols_, cell_h = 2.0 / rows_ * inv_aspect_;
  // Distance from the query to the nearest border of its cell (0 outside the grid); every
  // point closer than `covered` lies in a cell already visited.
  double covered = 0.0;
  if (c >= 0 && c < cols_ && w >= 0 && w < rows_) {
    const double ex = std::min(fx - c, c + 1 - fx) * cell_w;
    const double ey = std::min(fy - w, w + 1 - fy) * cell_h;
    covered = std::max(0.0, std::min(ex, ey));
  }
  if (c < 0 || c >= cols_ || w < 0 || w >= rows_) {
    // A query outside the grid: every cell in row order (rings from far away would be long).
    for (int32_t row = 0; row < rows_; ++row)
      for (int32_t col = 0; col < cols_; ++col) visit(col, row);
  } else {
    visit(c, w);
  }
  const bool inside = c >= 0 && c < cols_ && w >= 0 && w < rows_;
  const int32_t max_ring = inside ? std::max({c + 1, cols_ - c, w + 1, rows_ - w}) : 0;
  for (int32_t g = 1; g <= max_ring; ++g) {
    if (bound < covered * covered) break;
    for (int32_t i = 0; i < 2 * g; ++i) visit(c - g + i, w - g);
    for (int32_t i = 0; i < 2 * g; ++i) visit(c + g, w - g + i);
    for (int32_t i = 0; i < 2 * g; ++i) visit(c + g - i, w + g);
    for (int32_t i = 0; i < 2 * g; ++i) visit(c - g, w + g - i);
    covered += std::min(cell_w, cell_h);
  }
  for (int32_t i = 0; i < kept; ++i) {
    indices[i] = keep[i].index;
    distances[i] = std::sqrt(keep[i].d2);
  }
  return kept;
}

}  // namespace molt
