// The small records that travel with image buffers: depth codes, the direct-access record, the
// content rectangle and the bitmap header that alpha planes are exported with. All of them are
// plain fixed-width layouts, because buffers cross between the program and the reader
// libraries that compile their own copies of the buffer classes.
#pragma once

#include <cstdint>

namespace molt {

// Sample types of buffers, readers, writers and the reader-server protocol.
enum PixelDepth : int32_t {
  kDepth8 = 0,      // 8-bit unsigned integer
  kDepth16 = 1,     // 16-bit unsigned integer
  kDepthHalf = 2,   // 16-bit half float
  kDepthFloat = 3,  // 32-bit float
};

// What GetPixelAccess reports about a buffer's sample memory.
struct PixelAccess {
  int32_t sampleType;      // a PixelDepth
  int32_t bytesPerSample;  // 1, 2, 2, 4
  int32_t channels;        // 3 colour, 1 grey
  int32_t width;
  int32_t height;
  int32_t rowStride;    // bytes from one row to the next
  int32_t hasAlpha;     // 1 when an alpha plane is attached
  int32_t alphaStride;  // width with an alpha plane, else 0
};

// A rectangle of pixels, right and bottom exclusive (the layout of a Windows RECT).
struct ImgRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The header of a device-independent bitmap (the layout of BITMAPINFOHEADER), so that the
// Win32 side can hand an exported alpha plane straight to the system.
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // positive: rows bottom-up
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BitmapInfoHeader is the platform's 40-byte header");

}  // namespace molt
