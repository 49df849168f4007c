// Magnified tracking images; see magnify.h.
#include "imaging/working/magnify.h"

#include <algorithm>
#include <cstring>

#include "foundation/check.h"
#include "solver/pixel_kernels.h"

namespace molt {

namespace {

// Only 4 or 8 reach here after the checks; any other value would give 2.
int32_t Log2Of(int32_t k) { return k == 8 ? 3 : 2; }

// Sample a at t = 0, b at t = k; integer steps between.
inline uint16_t Lerp(uint32_t a, uint32_t b, int32_t t, int32_t k, int32_t s) {
  // Example with k = 4, a = 100, b = 200: t = 1 gives (300 + 200) >> 2 = 125, t = 2 gives 150 and
  // t = 0 gives 100.
  if (t == 0) return static_cast<uint16_t>(a);
  if (2 * t == k) return static_cast<uint16_t>((a + b) >> 1);
  return static_cast<uint16_t>(((k - t) * a + t * b) >> s);
}

// A pixel at position t / k from a to b: a itself (all four samples) at t = 0, else the three
// colour samples interpolated and no fourth sample.
inline void LerpPixel(const uint16_t* a, const uint16_t* b, int32_t t, int32_t k, int32_t s,
                      uint16_t* out) {
  // Copies all four samples (8 bytes) at t = 0; any interpolated pixel gets 0 as its fourth
  // sample.
  if (t == 0) {
    std::memcpy(out, a, 8);
    return;
  }
  for (int c = 0; c < 3; ++c) out[c] = Lerp(a[c], b[c], t, k, s);
  out[3] = 0;
}

// Fills the k x k block (or the part of it the magnified image has) whose top-left magnified
// pixel shows frame pixel p; r, d, e are its right, lower and lower-right neighbours, null
// where the frame ends.
void FillBlock(RGB16Image* out, int32_t mx, int32_t my, const uint16_t* p, const uint16_t* r,
               const uint16_t* d, const uint16_t* e, int32_t k, int32_t s) {
  // Without a pixel below or to the right the block shrinks to one row or column. That is why the
  // last magnified row and column hold just the frame pixels, matching mw = k (n - 1) + 1.
  const int32_t rows = d ? k : 1, cols = r ? k : 1;
  for (int32_t ty = 0; ty < rows; ++ty) {
    uint16_t left[4] = {}, right[4] = {};
    // First interpolate down the left edge (p to d) and the right edge (r to e), then across each
    // row between them.
    if (d) {
      LerpPixel(p, d, ty, k, s, left);
      if (r) LerpPixel(r, e, ty, k, s, right);
    } else {
      std::memcpy(left, p, sizeof left);
      if (r) std::memcpy(right, r, sizeof right);
    }
    for (int32_t tx = 0; tx < cols; ++tx) {
      uint16_t* dst = out->At(mx + tx, my + ty);
      LerpPixel(left, right, tx, k, s, dst);
    }
  }
}

}  // namespace

std::unique_ptr<RGB16Image> MagnifyLinear(const FrameWindowSource& source, const ImgRect& window,
                                          int32_t k, int32_t width, int32_t height,
                                          std::unique_ptr<RGB16Image> reuse) {
  // Any k other than 4 or 8 is a failed check and falls back to 4.
  const int32_t hrz = k;
  if (!MOLT_CHECK(hrz == 4 || hrz == 8)) k = 4;
  const int32_t s = Log2Of(k);
  // Frame column of the window's left edge: with k = 4, left = 10 gives 2. Lefts below k give 0.
  const int32_t sx0 = window.left >= k ? window.left >> s : 0;
  const int32_t sy0 = window.top >= k ? window.top >> s : 0;
  // Rounds up so the last magnified column right - 1 has a frame pixel at or past it. With k = 4,
  // right = 21 gives 23 >> 2 = 5 (column 20 is exactly 4 * 5); right = 22 gives 6. The result is
  // clamped to the frame and kept at least sx0.
  const int32_t sx1 = std::max(std::min((window.right + k - 2) >> s, width - 1), sx0);
  const int32_t sy1 = std::max(std::min((window.bottom + k - 2) >> s, height - 1), sy0);
  const std::unique_ptr<RGB16Image> frame = source(ImgRect{sx0, sy0, sx1 + 1, sy1 + 1});

  std::unique_ptr<RGB16Image> out = reuse ? std::move(reuse) : std::make_unique<RGB16Image>();
  // Example: sx0 = 2, sx1 = 5 give 3 * 4 + 1 = 13 magnified columns, 8 to 20.
  const int32_t mw = k * (sx1 - sx0) + 1, mh = k * (sy1 - sy0) + 1;
  out->Reshape(mw, mh);
  out->window[0] = k * sx0;
  out->window[1] = k * sy0;
  out->window[2] = k * sx1 + 1;
  out->window[3] = k * sy1 + 1;
  out->full_width = mw;
  out->full_height = mh;
  for (int32_t j = 0; j <= sy1 - sy0; ++j) {
    for (int32_t i = 0; i <= sx1 - sx0; ++i) {
      const bool has_right = i < sx1 - sx0, has_below = j < sy1 - sy0;
      const uint16_t* p = frame->At(i, j);
      FillBlock(out.get(), k * i, k * j, p, has_right ? frame->At(i + 1, j) : nullptr,
                has_below ? frame->At(i, j + 1) : nullptr,
                has_right && has_below ? frame->At(i + 1, j + 1) : nullptr, k, s);
    }
  }
  // Window offsets are relative to the result's origin k * sx0, k * sy0.
  out->SetWindow(window.left - k * sx0, window.top - k * sy0, window.right - window.left,
                 window.bottom - window.top);
  return out;
}

std::unique_ptr<RGB16Image> MagnifyFiltered(const FrameWindowSource& source, const ImgRect& window,
                                            int32_t k, ResampleKernel kernel, int32_t width,
                                            int32_t height, std::unique_ptr<RGB16Image> reuse) {
  const int32_t hrz = k;
  if (!MOLT_CHECK(hrz == 4 || hrz == 8)) k = 4;
  const int32_t s = Log2Of(k);
  const ResampleTable& table = ResampleTableOf(kernel);
  // Six taps put two frame pixels left of the centre pixel; other tap counts put one. Pixel i then
  // uses i - half to i - half + n - 1.
  const int32_t n = table.taps, half = n == 6 ? 2 : 1;
  const int32_t X0 = window.left, Y0 = window.top, X1 = window.right, Y1 = window.bottom;
  // Frame window with the kernel margin, clamped to the frame. Example with k = 4, n = 4, X0 = 10,
  // X1 = 30: columns 1 to 9, covering 7 - 1 to 7 + 2 for the last pixel 7.
  const int32_t sx0 = std::max((X0 >> s) - half, 0), sy0 = std::max((Y0 >> s) - half, 0);
  const int32_t sx1 = std::min(((X1 - 1) >> s) + n - half, width);
  const int32_t sy1 = std::min(((Y1 - 1) >> s) + n - half, height);
  const std::unique_ptr<RGB16Image> frame =
      source(ImgRect{sx0, sy0, std::max(sx1, sx0), std::max(sy1, sy0)});

  std::unique_ptr<RGB16Image> out = reuse ? std::move(reuse) : std::make_unique<RGB16Image>();
  out->Reshape(X1 - X0, Y1 - Y0);
  // Zeroed so the early return below hands back black pixels.
  std::fill(out->pixels.begin(), out->pixels.end(), 0);
  out->window[0] = X0;
  out->window[1] = Y0;
  out->window[2] = X0 + out->width;
  out->window[3] = Y0 + out->height;
  out->full_width = out->width;
  out->full_height = out->height;
  // An empty or refused window, or an empty frame: nothing to compute.
  if (out->width != X1 - X0 || out->height != Y1 - Y0 || out->width == 0 || frame->width <= 0 ||
      frame->height <= 0)
    return out;

  const int32_t taps = table.entry_stride;  // n x n rounded up to whole groups of 8
  // Room for 40 pixels of four samples; slots past n x n stay zero, so padded taps add nothing.
  uint16_t gathered[4 * 40] = {};
  // Frame pixels whose k x k blocks touch the window, clamped to the frame.
  const int32_t j_end = std::min(((Y1 - 1) >> s) + 1, height);
  const int32_t i_end = std::min(((X1 - 1) >> s) + 1, width);
  for (int32_t j = std::max(Y0 >> s, 0); j < j_end; ++j) {
    for (int32_t i = std::max(X0 >> s, 0); i < i_end; ++i) {
      for (int32_t row = 0; row < n; ++row) {
        // Clamping repeats the fetched window's edge pixels; subtracting sy0 turns frame rows into
        // rows of the fetched window.
        const int32_t fy = std::clamp(j - half + row, sy0, sy0 + frame->height - 1) - sy0;
        for (int32_t col = 0; col < n; ++col) {
          const int32_t fx = std::clamp(i - half + col, sx0, sx0 + frame->width - 1) - sx0;
          std::memcpy(gathered + 4 * (row * n + col), frame->At(fx, fy), 8);
        }
      }
      for (int32_t y = k * j; y < k * j + k; ++y) {
        if (y < Y0 || y >= Y1) continue;
        // Phases in 64ths: k = 4 gives 0, 16, 32, 48; k = 8 gives steps of 8. The entry is the row
        // phase times kResamplePhases plus the column phase.
        const int32_t phase_y = (y % k) * 64 / k;
        for (int32_t x = k * i; x < k * i + k; ++x) {
          if (x < X0 || x >= X1) continue;
          const int32_t entry = phase_y * kResamplePhases + (x % k) * 64 / k;
          // The four 16-bit samples come back packed in 64 bits and are copied as one pixel.
          const uint64_t v = ConvolveTaps16x4Best(gathered, table.fixed + entry * taps, taps);
          std::memcpy(out->At(x - X0, y - Y0), &v, 8);
        }
      }
    }
  }
  return out;
}

}  // namespace molt
