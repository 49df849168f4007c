// Working images: the plain pixel arrays of one frame that trackers, pattern searches and
// drawing take from a shot, in three fixed formats (16-bit RGB, 16-bit grey, 8-bit BGR), built
// from the image the shot's fetcher delivers.
//
// Interlaced shots (field modes 1 to 4) keep one field of the frame and rebuild the rows of
// the other from the kept rows above and below (each clamped to the frame):
//   mode 1  even rows for even working frames, odd rows for odd ones
//   mode 2  odd rows for even working frames, even rows for odd ones
//   mode 3  even rows         mode 4  odd rows
// A mode outside 0 .. 4 (a damaged scene) is taken as progressive.
//
// Windows are in frame coordinates, right and bottom exclusive. Parts of a window outside the
// frame read as 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/buffers/img_buffer.h"

namespace molt {

// The largest working image: windows beyond it (a damaged tracker, a script's numbers) give an
// empty image instead of an allocation no machine has.
inline constexpr int64_t kMaxWorkPixels = int64_t{1} << 28;
inline constexpr int64_t kMaxWorkSide = int64_t{1} << 20;

// 16-bit RGB: four samples a pixel (R, G, B and one that carries no image data).
struct RGB16Image {
  std::vector<uint16_t> pixels;  // capacity x 4 samples
  int32_t width = 0;             // of the window
  int32_t height = 0;
  int32_t stride = 0;                // pixels per row: width rounded up to a multiple of 4
  int32_t offset = 0;                // pixel index of the window's first pixel
  int32_t capacity = 0;              // pixels allocated
  int32_t window[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in frame (or magnified frame) coordinates
  int32_t full_width = 0;            // the whole frame (or magnified frame)
  int32_t full_height = 0;

  // The first sample of pixel (x, y) of the window.
  uint16_t* At(int32_t x, int32_t y) { return pixels.data() + 4 * (offset + y * stride + x); }
  const uint16_t* At(int32_t x, int32_t y) const {
    return pixels.data() + 4 * (offset + y * stride + x);
  }
  // Gives the image a width x height window of its own (offset 0, stride rounded to 4),
  // keeping the pixel block when it is large enough.
  void Reshape(int32_t w, int32_t h);
  // Narrows the window inside the current one: a window that does not lie inside is a failed
  // check and changes nothing.
  void SetWindow(int32_t xo, int32_t yo, int32_t nw, int32_t nh);
};

// 16-bit grey, whole frames only.
struct Grey16Image {
  std::vector<uint16_t> pixels;  // stride x height + 8
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // width rounded up to a multiple of 8

  int32_t Wid() const { return width; }
  int32_t Hei() const { return height; }
  uint16_t* Row(int32_t y) { return pixels.data() + static_cast<int64_t>(y) * stride; }
  const uint16_t* Row(int32_t y) const { return pixels.data() + static_cast<int64_t>(y) * stride; }
};

// 8-bit colour, three bytes a pixel in blue, green, red order.
struct RGB8Image {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // pixels per row: width rounded up to a multiple of 4
  int32_t window[4] = {0, 0, 0, 0};

  uint8_t* Row(int32_t y) { return pixels.data() + 3 * static_cast<int64_t>(y) * stride; }
  const uint8_t* Row(int32_t y) const {
    return pixels.data() + 3 * static_cast<int64_t>(y) * stride;
  }
};

// Whether row r of working frame n is rebuilt from its neighbours in field mode m.
bool RowIsRebuilt(int32_t field_mode, int32_t frame_number, int32_t row);
// 1 when the kept rows of working frame n are the odd rows (interlaced modes only).
int32_t KeptFieldIsOdd(int32_t field_mode, int32_t frame_number);
// The field mode a shot's setting stands for: 0 .. 4, anything else progressive.
int32_t UsableFieldMode(int32_t field_mode);

// The 16-bit image of a window of the frame (the whole frame when window is null).
std::unique_ptr<RGB16Image> MakeRGB16Image(const ImgBuffer& frame, int32_t frame_number,
                                           int32_t field_mode, const ImgRect* window);
// The grey image of the whole frame: (R + 2G + B) / 4 for colour, the grey rows for mono. A
// reused image must have the frame's size (a failed check otherwise, and a new image is made).
std::unique_ptr<Grey16Image> MakeGreyImage(const ImgBuffer& frame, int32_t frame_number,
                                           int32_t field_mode, std::unique_ptr<Grey16Image> reuse);
// The 8-bit image of a window of the frame; a reused image's memory is kept when it suffices.
std::unique_ptr<RGB8Image> MakeRGB8Image(const ImgBuffer& frame, int32_t frame_number,
                                         int32_t field_mode, const ImgRect* window,
                                         std::unique_ptr<RGB8Image> reuse);

}  // namespace molt
