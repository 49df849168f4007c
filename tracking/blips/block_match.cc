// SAD search and the two block matchers.
#include "tracking/blips/block_match.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "solver/pixel_row_kernels.h"

namespace molt {
namespace {

int32_t PixelOf(double c, int32_t size) {
  // Maps a normalised coordinate to a pixel index. Example: c = 0 with size 640 gives rint(319.5)
  // = 320, and c = -1 gives rint(-0.5), which is 0.
  return static_cast<int32_t>(std::nearbyint((c + 1) * 0.5 * size - 0.5));
}

// For non-negative v: RoundUp(20, 16) = 32 and RoundUp(32, 16) = 32.
int32_t RoundUp(int32_t v, int32_t m) { return (v + m - 1) / m * m; }

void Shape(RgbPatch* p, int32_t width, int32_t height) {
  p->width = width;
  p->height = height;
  // The stride is at least 16 even for width 0. The buffer only grows, so a reused patch keeps its
  // memory.
  p->stride = RoundUp(std::max(width, 1), 16);
  const size_t bytes = 3 * static_cast<size_t>(p->stride) * height;
  if (p->pixels.size() < bytes) p->pixels.resize(bytes);
}

// Cuts a window of size (w, h) centred on `centre`, extent `size`, to the image [0, limit).
void CutToImage(int32_t centre, int32_t size, int32_t limit, int32_t* start, int32_t* len) {
  *start = centre - size / 2;
  *len = size;
  // Clipping at the left shortens the length: centre 5 with size 20 gives start -5, which becomes
  // start 0 with length 15.
  if (*start < 0) {
    *len += *start;
    *start = 0;
  }
  if (*start + *len > limit) *len = limit - *start;
}

// Images of one size and extents a frame can hold (tuning constants are outside data).
bool Usable(const RGB8Image& a, const RGB8Image& b, double ex, double ey) {
  // Both images must be non-empty and the same size, and each extent must lie in 0 to 4.
  return a.width > 0 && a.height > 0 && a.width == b.width && a.height == b.height &&
         ex >= 0 && ex <= 4 && ey >= 0 && ey <= 4;
}

}  // namespace

// No bounds are checked. Callers keep the rectangle inside the image, and out is reshaped to width
// by height.
void CopyRgbWindow(const RGB8Image& image, int32_t left, int32_t top, int32_t width,
                   int32_t height, RgbPatch* out) {
  Shape(out, width, height);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(out->Row(y), image.Row(top + y) + 3 * int64_t{left}, 3 * size_t(width));
}

void HalveRgb(const RgbPatch& in, RgbPatch* out) {
  const int32_t w = in.width / 2, h = in.height / 2;
  Shape(out, w, h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* r0 = in.Row(2 * y);
    const uint8_t* r1 = in.Row(2 * y + 1);
    uint8_t* o = out->Row(y);
    // An odd last column or row of `in` is dropped. i = 6x + c addresses channel c of source pixel
    // 2x, and i + 3 addresses pixel 2x + 1.
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int32_t i = 6 * x + c;
        o[3 * x + c] = static_cast<uint8_t>((r0[i] + r0[i + 3] + r1[i] + r1[i + 3]) >> 2);
      }
  }
}

int32_t SadSearch(const RgbPatch& patch, const RgbPatch& window, int32_t x0, int32_t y0,
                  int32_t nx, int32_t ny, int32_t* best_x, int32_t* best_y) {
  if (nx <= 0 || ny <= 0) return 0;
  const bool avx2 = RowKernelsUseAvx2();
  // Patch widths are multiples of 16 pixels, so each row is 48 bytes or a multiple of it for the
  // SAD kernels.
  const int32_t row_bytes = 3 * patch.width;
  uint32_t best = UINT32_MAX;
  int32_t bx = 0, by = 0;
  for (int32_t dy = 0; dy < ny; ++dy)
    for (int32_t dx = 0; dx < nx; ++dx) {
      uint32_t sum = 0;
      // A row loop stops as soon as the partial sum reaches the best so far, since that offset can
      // no longer win. Only a strictly smaller sum replaces the best, so among equal sums the
      // first offset is kept.
      for (int32_t r = 0; r < patch.height && sum < best; ++r) {
        const uint8_t* w = window.Row(y0 + dy + r) + 3 * int64_t{x0 + dx};
        sum += avx2 ? SumAbsDiffU8Avx2(patch.Row(r), w, row_bytes)
                    : SumAbsDiffU8(patch.Row(r), w, row_bytes);
      }
      if (sum < best) {
        best = sum;
        bx = dx;
        by = dy;
      }
    }
  *best_x = x0 + bx;
  *best_y = y0 + by;
  // Callers here test only for 0.
  return (bx == 0 || bx == nx - 1 || by == 0 || by == ny - 1) ? 2 : 1;
}

bool PyramidBlockMatch(const RGB8Image& a, const RGB8Image& b, double w, double ex, double ey,
                       double cx, double cy, double disp[2], BlockPyramids* state) {
  disp[0] = disp[1] = 0;
  if (!Usable(a, b, ex, ey) || !(w > 0.01 && w < 100)) return false;
  const int32_t width = a.width, height = a.height;
  // Halves l from its start until it drops below 24, counting levels in n. Example: width 1920
  // gives l = 144, then 72, 36 and 18, so n = 4.
  int32_t l = static_cast<int32_t>(std::nearbyint(0.075 * width)), n = 1;
  while (l >= 24) {
    l /= 2;
    ++n;
  }
  // With n = 4, tw = 128 and o = 8. Both are multiples of 2^(n-1), so the patch and the window can
  // be halved n - 1 times with no remainder.
  const int32_t tw = 8 << n, o = 1 << (n - 1);
  const int32_t th = RoundUp(static_cast<int32_t>(std::nearbyint(0.075 * w * height)), o);
  const int32_t px = PixelOf(cx, width), py = PixelOf(cy, height);
  const int32_t tl = px - tw / 2, tt = py - th / 2;
  // The patch must lie strictly inside image A.
  if (th <= 0 || tl < 0 || tt < 0 || tl + tw >= width || tt + th >= height) return false;
  int32_t wl, ww, wt, wh;
  // The window spans the search extent in pixels plus the patch size, rounded up to o, centred on
  // the cell, and clipped to the image.
  CutToImage(px, RoundUp(static_cast<int32_t>(std::nearbyint(ex * width)) + tw, o), width, &wl, &ww);
  CutToImage(py, RoundUp(th + static_cast<int32_t>(std::nearbyint(ey * height)), o), height, &wt, &wh);
  if (ww < tw || wh < th) return false;

  BlockPyramids own;
  // A caller's state keeps the pyramid buffers between calls. Otherwise a local set is used and
  // then discarded.
  BlockPyramids& p = state ? *state : own;
  p.patch.resize(n);
  p.window.resize(n);
  CopyRgbWindow(a, tl, tt, tw, th, &p.patch[0]);
  CopyRgbWindow(b, wl, wt, ww, wh, &p.window[0]);
  for (int32_t k = 1; k < n; ++k) {
    HalveRgb(p.patch[k - 1], &p.patch[k]);
    HalveRgb(p.window[k - 1], &p.window[k]);
  }
  int32_t ox, oy;
  {
    const RgbPatch &pt = p.patch[n - 1], &wn = p.window[n - 1];
    // The coarsest level is searched over offsets 0 up to wn.width - pt.width - 1 in x, and
    // likewise in y.
    if (SadSearch(pt, wn, 0, 0, wn.width - pt.width, wn.height - pt.height, &ox, &oy) == 0)
      return false;
  }
  for (int32_t k = n - 2; k >= 0; --k) {
    const RgbPatch &pt = p.patch[k], &wn = p.window[k];
    // Each finer level doubles the offset and searches a 7 x 7 neighbourhood around it. Example:
    // ox = 5 gives x0 = 7, covering 7 to 13, clipped to the window.
    int32_t x0 = 2 * ox - 3, y0 = 2 * oy - 3, nx = 7, ny = 7;
    if (x0 < 0) {
      nx += x0;
      x0 = 0;
    }
    if (y0 < 0) {
      ny += y0;
      y0 = 0;
    }
    nx = std::min(nx, wn.width - pt.width - x0 + 1);
    ny = std::min(ny, wn.height - pt.height - y0 + 1);
    // A count of zero makes SadSearch return 0, which also fails the match.
    if (nx < 0 || ny < 0) return false;
    if (SadSearch(pt, wn, x0, y0, nx, ny, &ox, &oy) == 0) return false;
  }
  // Window origin minus patch origin plus the best offset, in level-0 pixels, scaled by 2 / size
  // to normalise. Example: 16 pixels on a width of 640 is 0.05.
  disp[0] = (wl - tl + ox) * 2.0 / width;
  disp[1] = (wt - tt + oy) * 2.0 / height;
  return true;
}

bool WindowBlockMatch(const RGB8Image& a, const RGB8Image& b, double rx, double ry, double ex,
                      double ey, double cx, double cy, double disp[2], BlockPyramids* state) {
  disp[0] = disp[1] = 0;
  if (!Usable(a, b, ex, ey) || !(rx > 0 && rx <= 1) || !(ry > 0 && ry <= 1)) return false;
  const int32_t width = a.width, height = a.height;
  // Rounded up to a multiple of 16. Example: rx 0.05 on a width of 640 gives 32.
  const int32_t tw = (static_cast<int32_t>(std::nearbyint(rx * width)) + 15) & ~15;
  const int32_t th = static_cast<int32_t>(std::nearbyint(ry * height));
  const int32_t px = PixelOf(cx, width), py = PixelOf(cy, height);
  const int32_t tl = px - tw / 2, tt = py - (th >> 1);
  if (tw <= 0 || th <= 0 || tl < 0 || tt < 0 || tl + tw >= width || tt + th >= height) return false;
  auto span = [](int32_t centre, int32_t a, int32_t limit, int32_t* start, int32_t* len) {
    // half is half of a rounded down to a multiple of 16. When the window would start before 0, it
    // starts at 0 and ends at centre + half. Example: a = 100 at centre 300 gives start 252,
    // length 96.
    const int32_t half = (a / 16) * 8;
    *start = centre - half;
    if (*start < 0) {
      *start = 0;
      *len = centre + half;
    } else {
      *len = a & ~15;
    }
    if (*start + *len > limit) *len = limit - *start;
  };
  int32_t wl, ww, wt, wh;
  // The +15 here combines with the lambda's rounding down, so the span rounds up to a multiple of
  // 16.
  span(px, tw + static_cast<int32_t>(std::nearbyint(ex * width)) + 15, width, &wl, &ww);
  span(py, th + static_cast<int32_t>(std::nearbyint(ey * height)) + 15, height, &wt, &wh);
  if (ww < tw || wh < th) return false;
  BlockPyramids own;
  BlockPyramids& p = state ? *state : own;
  p.patch.resize(1);
  p.window.resize(1);
  CopyRgbWindow(a, tl, tt, tw, th, &p.patch[0]);
  CopyRgbWindow(b, wl, wt, ww, wh, &p.window[0]);
  int32_t ox, oy;
  // A single level, searched in full over every offset of the window.
  if (SadSearch(p.patch[0], p.window[0], 0, 0, ww - tw, wh - th, &ox, &oy) == 0) return false;
  disp[0] = (wl + ox - tl) * 2.0 / width;
  disp[1] = (wt + oy - tt) * 2.0 / height;
  return true;
}

}  // namespace molt
