// BlipGrid: the point index that the blip finder's second pass and the linking search. Points
// in the normalised coordinates of the Blip record, each tagged with a blip kind and an object
// index, are bucketed into a uniform grid of cells a few pixels wide and searched for the k
// nearest points to a query within a radius, of one object and optionally of compatible kinds.
//
// Distances are in normalised x units, y converted by the image aspect:
// d^2 = (px - qx)^2 + ((py - qy) / aspect)^2, so a radius is a length in half image widths.
//
// A grid lives for one operation. Its storage can be handed to a BlipGridStore afterwards and
// taken over by the next grid of the same size, so that a worker that works frame after frame
// allocates nothing once warmed up. A grid and its store are used by one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace molt {

struct BlipGridPoint {
  float x, y;
  int16_t kind;
  int16_t object;
};

// One cell: its first points inline; each time the count reaches a multiple of four, the four
// inline entries move to the heap list and the inline slots are used again. The cell's i-th
// point is heap[i] for i below `moved`, else inline_[i - moved]; insertion order is kept.
struct BlipGridCell {
  int32_t inline_[4];
  std::vector<int32_t> heap;
  int32_t count = 0;
  int32_t moved = 0;

  int32_t At(int32_t i) const { return i < moved ? heap[i] : inline_[i - moved]; }
};

// Storage handed from one grid to the next.
struct BlipGridStore {
  std::vector<BlipGridCell> cells;
  std::vector<BlipGridPoint> points;
};

// Whether two blip kinds are compatible: equal, or both corners whose two 5-bit direction
// codes each differ by at most one step modulo 32.
bool BlipKindsCompatible(int32_t a, int32_t b);

class BlipGrid {
 public:
  BlipGrid() = default;
  BlipGrid(const BlipGrid&) = delete;
  BlipGrid& operator=(const BlipGrid&) = delete;

  // Prepares room for n points over an image of w x h pixels with the given aspect (width /
  // height). Cells are 8 pixels square below a width of 1000, else 12: cols = w / cell and
  // rows = h / cell. Takes the store's arrays when one is given (its cells must be of the same
  // count to be reused; only their counts are cleared).
  void Init(int32_t n, int32_t w, int32_t h, double aspect, BlipGridStore* reuse);
  // Hands the arrays back to a store for the next grid.
  void ReturnTo(BlipGridStore* store);

  // Adds a point; it is entered into the cell of column trunc(cols (x + 1) / 2) and row
  // trunc(rows (y + 1) / 2) when both lie inside the grid. A point outside is stored and
  // counted but never found. Returns its index (insertion number).
  int32_t Add(int32_t kind, int32_t object, float x, float y);

  // The at most k points nearest to (qx, qy) within `radius` whose object equals `object` and,
  // unless kind_filter is -1, whose kind is compatible with it: indices and distances in
  // ascending distance (an equal distance keeps the earlier-visited point first). Returns the
  // number found; with none the outputs are untouched.
  int32_t Nearest(double radius, int32_t kind_filter, int32_t object, double qx, double qy,
                  int32_t* indices, double* distances, int32_t k) const;

  int32_t PointCount() const { return static_cast<int32_t>(points_.size()); }
  const BlipGridPoint& Point(int32_t i) const { return points_[i]; }
  int32_t cols() const { return cols_; }
  int32_t rows() const { return rows_; }

 private:
  int32_t CellIndex(double x, double y) const;

  std::vector<BlipGridPoint> points_;
  std::vector<BlipGridCell> cells_;
  double aspect_ = 1.0, inv_aspect_ = 1.0;
  int32_t cols_ = 0, rows_ = 0;
};

}  // namespace molt
