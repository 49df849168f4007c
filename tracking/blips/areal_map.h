// ArealMap: a coarse grid of 2-D displacement vectors from one image to another (datum type
// 23), kept per frame in SHOT_AREALMAP (from the previous non-skipped frame of the shot) and,
// for a stereo pair, in SHOT_CROSSMAP of the left eye (from the left-eye image to the right).
// The later stages read it as a prior for the motion of each region of the frame. The layout
// is part of the scene file.
//
// All positions and displacements are normalised as in the Blip record: -1..+1 across the
// width and across the height. The centre of the cell in column c and row r is
// (x0 + c dx, y0 + r dy); cells are row-major from row 0, columns left to right.
#pragma once

#include <cstdint>

namespace molt {

// Most cells a map holds.
inline constexpr int32_t AREAL_MAX = 192;

struct ArealMap {
  int32_t frame;  // frame of the first image; -1: an empty map
  int32_t xg;     // grid columns
  int32_t yg;     // grid rows
  float x0, y0;   // centre of column 0 and of row 0
  float dx, dy;   // column and row spacing
  float inv_dx, inv_dy;
  float disp[AREAL_MAX][2];  // displacement of each cell; cells beyond xg * yg are 0

  // The cell's displacement (x, y), or null for a cell outside the grid.
  const float* Cell(int32_t col, int32_t row) const {
    if (col < 0 || row < 0 || col >= xg || row >= yg) return nullptr;
    const int64_t i = int64_t{row} * xg + col;
    return i < AREAL_MAX ? disp[i] : nullptr;
  }
};
static_assert(sizeof(ArealMap) == 1572, "the areal map is part of the scene file");

// The empty map: frame -1, a 10 x 5 grid, zeros elsewhere.
inline ArealMap EmptyArealMap() {
  ArealMap m{};
  m.frame = -1;
  m.xg = 10;
  m.yg = 5;
  return m;
}

inline constexpr int32_t kArealMapDatumType = 23;
inline constexpr int32_t kArealMapLen = static_cast<int32_t>(sizeof(ArealMap));

}  // namespace molt
