// Building the working images from a frame; see work_images.h.
#include "imaging/working/work_images.h"

#include <algorithm>
#include <cstring>

#include "foundation/check.h"
#include "foundation/error_log.h"
#include "solver/pixel_kernels.h"

namespace molt {

namespace {

// The pixels x0 .. x0 + n - 1 of row y as RGBA64, 0 outside the frame (the buffers' row reads
// trust their arguments).
void ReadRGBA64(const ImgBuffer& frame, int32_t x0, int32_t y, int32_t n, uint16_t* out) {
  // Zeroes all n pixels (8 bytes each) first, then reads only the columns inside the frame into
  // their place. For example, x0 = -2, n = 5 on a 10-wide frame gives from = 0, to = 3, so three
  // pixels land at out + 8 and the first two stay 0.
  std::memset(out, 0, 8 * static_cast<size_t>(n));
  const int32_t w = frame.Wid();
  if (y < 0 || y >= frame.Hei()) return;
  const int32_t from = std::max(x0, 0), to = std::min(x0 + n, w);
  if (to > from) frame.GetRowRGBA64(from, y, to - from, out + 4 * (from - x0));
}

// Same clipping at 3 bytes a pixel. For example, the window from column 8, 4 wide, on a 10-wide
// frame reads columns 8 and 9 and leaves the last two pixels 0.
void ReadRGB24(const ImgBuffer& frame, int32_t x0, int32_t y, int32_t n, uint8_t* out) {
  std::memset(out, 0, 3 * static_cast<size_t>(n));
  if (y < 0 || y >= frame.Hei()) return;
  const int32_t from = std::max(x0, 0), to = std::min(x0 + n, frame.Wid());
  if (to > from) frame.GetRowRGB24(from, y, to - from, out + 3 * (from - x0));
}

// Reads a whole row without clipping, so y must lie inside the frame. Colour rows go through the
// caller's scratch RGBA vector, which is reused across rows, before RgbaToGrey16 turns them to
// grey.
void ReadGrey16(const ImgBuffer& frame, int32_t y, uint16_t* out, std::vector<uint16_t>* rgba) {
  const int32_t w = frame.Wid();
  if (frame.IsMono()) {
    frame.GetRowGrey16(0, y, w, out);
    return;
  }
  rgba->assign(4 * static_cast<size_t>(w), 0);
  frame.GetRowRGBA64(0, y, w, rgba->data());
  RgbaToGrey16(rgba->data(), out, w);
}

// Makes the neighbour of the first or last row repeat that edge row. It needs h >= 1; every caller
// reaches it only for a frame with rows.
int32_t ClampRow(int32_t r, int32_t h) { return std::clamp(r, 0, h - 1); }

// The window asked for, or the whole frame; a reversed window is empty, and so is one too
// large for any frame.
ImgRect WindowOf(const ImgBuffer& frame, const ImgRect* window) {
  // A reversed window such as left 7, right 3 collapses to right 7, which gives width 0.
  ImgRect r = window ? *window : ImgRect{0, 0, frame.Wid(), frame.Hei()};
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  // The differences and the product are taken in 64 bits, so extreme int32 coordinates cannot
  // overflow before the limits are compared.
  if (int64_t{r.right} - r.left > kMaxWorkSide || int64_t{r.bottom} - r.top > kMaxWorkSide ||
      (int64_t{r.right} - r.left) * (int64_t{r.bottom} - r.top) > kMaxWorkPixels) {
    LogError("A working image window is too large; an empty image is used.");
    r.right = r.left;
    r.bottom = r.top;
  }
  return r;
}

}  // namespace

// Negative sizes become 0. The stride rounds the width up, so width 5 gives stride 8. The pixel
// block only grows: a smaller reshape keeps the old block and its old contents, while a larger one
// allocates it afresh, zeroed. capacity counts pixels, and pixels holds 4 samples for each.
void RGB16Image::Reshape(int32_t w, int32_t h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  if (int64_t{width} * height > kMaxWorkPixels) {
    // A window no frame has (a damaged tracker, a script's numbers): an empty image.
    LogError("A working image window is too large; an empty image is used.");
    width = height = 0;
  }
  stride = (width + 3) & ~3;
  offset = 0;
  const int64_t need = int64_t{stride} * height;
  if (need > capacity) {
    pixels.assign(4 * static_cast<size_t>(need), 0);
    capacity = static_cast<int32_t>(need);
  }
}

// xo and yo are relative to the current window. The stride is unchanged, so rows still step over
// the whole block. For example, window {2,1,7,4} with stride 8 and SetWindow(1, 1, 3, 2) gives
// window {3,2,6,4}, width 3, height 2, and offset + 9.
void RGB16Image::SetWindow(int32_t xo, int32_t yo, int32_t nw, int32_t nh) {
  const int32_t w = width, h = height;
  if (!MOLT_CHECK(xo >= 0 && yo >= 0 && xo + nw <= w && yo + nh <= h)) return;
  window[0] += xo;
  window[1] += yo;
  window[2] = window[0] + nw;
  window[3] = window[1] + nh;
  width = nw;
  height = nh;
  offset += xo + yo * stride;
}

int32_t UsableFieldMode(int32_t field_mode) {
  return field_mode >= 0 && field_mode <= 4 ? field_mode : 0;
}

// Three parity bits are XORed. In mode 1 at frame 5, second_first is false and alternating is
// true, so row 0 gives true and even rows are rebuilt. Mode 3 sets neither bit, so odd rows are
// rebuilt; mode 4 sets second_first, so even rows are.
bool RowIsRebuilt(int32_t field_mode, int32_t frame_number, int32_t row) {
  const int32_t m = UsableFieldMode(field_mode);
  if (m == 0) return false;
  const bool second_first = m == 2 || m == 4;
  const bool alternating = (m == 1 || m == 2) && (frame_number & 1);
  return second_first ^ alternating ^ ((row & 1) != 0);
}

// Row 1 is used as the probe. For mode 0 no row is rebuilt, so this gives 1.
int32_t KeptFieldIsOdd(int32_t field_mode, int32_t frame_number) {
  return RowIsRebuilt(field_mode, frame_number, 1) ? 0 : 1;
}

// Field parity follows the frame row y, not the row within the window. The image is new, so
// Reshape has zeroed the fourth sample, and the rebuilt rows leave it 0.
std::unique_ptr<RGB16Image> MakeRGB16Image(const ImgBuffer& frame, int32_t frame_number,
                                           int32_t field_mode, const ImgRect* window) {
  const ImgRect r = WindowOf(frame, window);
  auto image = std::make_unique<RGB16Image>();
  image->Reshape(r.right - r.left, r.bottom - r.top);
  image->window[0] = r.left;
  image->window[1] = r.top;
  image->window[2] = r.right;
  image->window[3] = r.bottom;
  image->full_width = frame.Wid();
  image->full_height = frame.Hei();
  const int32_t w = image->width, h = frame.Hei();
  std::vector<uint16_t> above(4 * static_cast<size_t>(w)), below(above.size());
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint16_t* dst = image->At(0, y - r.top);
    // The h > 0 test keeps ClampRow from being called on an empty frame. A rebuilt row is the
    // floor of the mean of its clamped neighbours, and their columns outside the frame read as 0.
    if (h > 0 && RowIsRebuilt(field_mode, frame_number, y)) {
      ReadRGBA64(frame, r.left, ClampRow(y - 1, h), w, above.data());
      ReadRGBA64(frame, r.left, ClampRow(y + 1, h), w, below.data());
      for (int32_t i = 0; i < 4 * w; i += 4)
        for (int32_t c = 0; c < 3; ++c) dst[i + c] = (above[i + c] + below[i + c]) >> 1;
    } else {
      ReadRGBA64(frame, r.left, y, w, dst);
    }
  }
  return image;
}

// A reused image of the wrong size is dropped after the failed check, and a fresh one is made. The
// stride is rounded to 8 with 8 spare samples. Each row is read whole, so this image ignores
// windows.
std::unique_ptr<Grey16Image> MakeGreyImage(const ImgBuffer& frame, int32_t frame_number,
                                           int32_t field_mode, std::unique_ptr<Grey16Image> reuse) {
  const int32_t w = frame.Wid(), h = frame.Hei();
  if (reuse) {
    const Grey16Image* bw_prealloc = reuse.get();
    const int32_t imw = w, imh = h;
    if (!MOLT_CHECK(bw_prealloc->Wid() == imw && bw_prealloc->Hei() == imh)) reuse.reset();
  }
  std::unique_ptr<Grey16Image> image = reuse ? std::move(reuse) : std::make_unique<Grey16Image>();
  image->width = w;
  image->height = h;
  image->stride = (w + 7) & ~7;
  image->pixels.resize(static_cast<size_t>(image->stride) * h + 8);
  std::vector<uint16_t> rgba, above(w), below(w);
  std::vector<uint16_t> a(4 * static_cast<size_t>(w)), b(a.size());
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* dst = image->Row(y);
    if (!RowIsRebuilt(field_mode, frame_number, y)) {
      ReadGrey16(frame, y, dst, &rgba);
      continue;
    }
    if (frame.IsMono()) {
      ReadGrey16(frame, ClampRow(y - 1, h), above.data(), &rgba);
      ReadGrey16(frame, ClampRow(y + 1, h), below.data(), &rgba);
      for (int32_t i = 0; i < w; ++i) dst[i] = (above[i] + below[i]) >> 1;
      continue;
    }
    // A colour rebuilt row sums R + 2G + B of both neighbours and shifts by 3, which averages the
    // two quarter-weighted greys. The test checks this as (a + b) >> 3.
    frame.GetRowRGBA64(0, ClampRow(y - 1, h), w, a.data());
    frame.GetRowRGBA64(0, ClampRow(y + 1, h), w, b.data());
    for (int32_t i = 0; i < w; ++i) {
      const uint32_t sum =
          a[4 * i] + 2u * a[4 * i + 1] + a[4 * i + 2] + b[4 * i] + 2u * b[4 * i + 1] + b[4 * i + 2];
      dst[i] = static_cast<uint16_t>(sum >> 3);
    }
  }
  return image;
}

// A reused image is taken at any size; resize keeps its allocation when the new size is smaller.
// Its bytes come from GetRowRGB24 unchanged, and a rebuilt row averages every byte of the two
// neighbouring rows separately.
std::unique_ptr<RGB8Image> MakeRGB8Image(const ImgBuffer& frame, int32_t frame_number,
                                         int32_t field_mode, const ImgRect* window,
                                         std::unique_ptr<RGB8Image> reuse) {
  const ImgRect r = WindowOf(frame, window);
  std::unique_ptr<RGB8Image> image = reuse ? std::move(reuse) : std::make_unique<RGB8Image>();
  image->width = r.right - r.left;
  image->height = r.bottom - r.top;
  image->stride = (image->width + 3) & ~3;
  image->pixels.resize(3 * static_cast<size_t>(image->stride) * image->height);
  image->window[0] = r.left;
  image->window[1] = r.top;
  image->window[2] = r.right;
  image->window[3] = r.bottom;
  const int32_t w = image->width, h = frame.Hei();
  std::vector<uint8_t> above(3 * static_cast<size_t>(w)), below(above.size());
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* dst = image->Row(y - r.top);
    if (h > 0 && RowIsRebuilt(field_mode, frame_number, y)) {
      ReadRGB24(frame, r.left, ClampRow(y - 1, h), w, above.data());
      ReadRGB24(frame, r.left, ClampRow(y + 1, h), w, below.data());
      for (int32_t i = 0; i < 3 * w; ++i) dst[i] = static_cast<uint8_t>((above[i] + below[i]) >> 1);
    } else {
      ReadRGB24(frame, r.left, y, w, dst);
    }
  }
  return image;
}

}  // namespace molt
