// A colour lookup table read from a colour-map file: an optional 3-D grid (in 16-bit and float
// form), up to three 1-D curves applied before it, or neither (every colour maps to itself).
// Tables are immutable once read and shared by reference count; many threads may apply one
// table at once. The cache that finds tables by name is in color_lut_cache.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"

namespace molt {

// A 1-D curve of one channel: points (x ascending, y), and the curve sampled at every 16-bit
// input.
struct LutCurve {
  int32_t n = 0;
  double* x = nullptr;
  double* y = nullptr;
  uint16_t* samples = nullptr;  // 65536 entries

  ~LutCurve();
  // Piecewise-linear value at x, flat beyond the end points.
  double Eval(double at) const;
};

// The curve through the points, or null when the lists differ in length, hold fewer than two
// points, are the identity (within 2^-17, from exactly 0 to exactly 1), or fill no 16-bit
// entry (every segment outside 0..1).
LutCurve* MakeLutCurve(const Tab<double>& x, const Tab<double>& y);

// The largest grid: at most this many entries along one axis and in all.
constexpr int32_t kMaxLutGridSide = 1024;
constexpr int64_t kMaxLutGridEntries = int64_t{1} << 25;

class ColorLut {
 public:
  ColorLut() = default;
  ColorLut(const ColorLut&) = delete;
  ColorLut& operator=(const ColorLut&) = delete;

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the release that takes the count to zero destroys the table.
  static void Release(ColorLut* table);
  int32_t RefCount() const { return refs_.load(); }

  // Maps count pixels of four uint16 (the fourth carries no result) / three floats; src and
  // dst may be the same.
  void Apply16(const uint16_t* src, uint16_t* dst, int32_t count) const;
  void ApplyFloat(const float* src, float* dst, int32_t count) const;

  bool HasGrid() const { return grid16 != nullptr; }
  bool HasCurves() const { return curve[0] || curve[1] || curve[2]; }

  // Reading: sets the grid sizes and allocates both grids zero-filled. False (nothing
  // allocated) for a size below 2 or a grid larger than the limits above.
  bool Allocate3D(int32_t r, int32_t g, int32_t b);
  // Stores one entry at the write cursor and advances it (red fastest with order 0, blue
  // fastest with order 1); rows past the grid wrap round to the first entry.
  void AddEntry(float r, float g, float b);

  StringBuf key;
  StringBuf path;
  uint64_t fileTime = 0;
  int32_t sizeR = 0, sizeG = 0, sizeB = 0;
  int32_t lastR = -1, lastG = -1, lastB = -1;
  uint16_t* grid16 = nullptr;  // four words per entry: r, g, b, 0
  float* gridF = nullptr;      // three floats per entry
  LutCurve* curve[3] = {nullptr, nullptr, nullptr};
  int32_t order = 0;
  int32_t cursorR = 0, cursorG = 0, cursorB = 0;

  // Entry (i, j, k) for red i, green j, blue k.
  int64_t Index(int32_t i, int32_t j, int32_t k) const {
    return (int64_t{i} * sizeG + j) * sizeB + k;
  }

 private:
  ~ColorLut();
  friend struct ColorLutDeleter;

  std::atomic<int32_t> refs_{0};
};

// Destroys a table that nobody references yet (a reader that failed).
struct ColorLutDeleter {
  void operator()(ColorLut* table) const { delete table; }
};

}  // namespace molt
