// Working images and display bitmaps of a known pattern: windows, strides, the rebuilt field
// rows of interlaced shots, grey conversion, and the 24- and 32-bit bitmaps.
#include "imaging/working/work_images.h"

#include <gtest/gtest.h>

#include <memory>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/test_support/failed_checks.h"
#include "imaging/working/display_bitmaps.h"

namespace molt {
namespace {

// Pixel (x, y): R = 1000 y + x, G = 2 R, B = 7; 16-bit.
uint16_t Red(int32_t x, int32_t y) { return static_cast<uint16_t>(1000 * y + x); }

struct Frame {
  explicit Frame(int32_t w, int32_t h) : image(new Generic48(w, h, nullptr)) {
    image->AddRef();
    std::vector<uint16_t> row(4 * w);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        row[4 * x] = Red(x, y);
        row[4 * x + 1] = static_cast<uint16_t>(2 * Red(x, y));
        row[4 * x + 2] = 7;
      }
      image->SetRowRGBA64(0, y, w, row.data());
    }
  }
  ~Frame() { image->Release(); }
  ImgBuffer* image;
};

TEST(WorkImagesTest, AWindowOfAProgressiveFrame) {
  Frame f(10, 6);
  const ImgRect window = {2, 1, 7, 4};  // width 5
  auto img = MakeRGB16Image(*f.image, 0, 0, &window);
  EXPECT_EQ(img->width, 5);
  EXPECT_EQ(img->height, 3);
  EXPECT_EQ(img->stride, 8);
  EXPECT_EQ(img->full_width, 10);
  EXPECT_EQ(img->At(0, 0)[0], Red(2, 1));
  EXPECT_EQ(img->At(4, 2)[0], Red(6, 3));
  EXPECT_EQ(img->At(4, 2)[1], 2 * Red(6, 3));
  auto rgb8 = MakeRGB8Image(*f.image, 0, 0, &window, nullptr);
  EXPECT_EQ(rgb8->stride, 8);
  EXPECT_EQ(rgb8->window[2], 7);
  // A window reaching past the frame reads 0 there instead of beyond the buffer.
  const ImgRect outside = {8, 4, 12, 8};
  auto edge = MakeRGB16Image(*f.image, 0, 0, &outside);
  EXPECT_EQ(edge->At(1, 1)[0], Red(9, 5));
  EXPECT_EQ(edge->At(2, 1)[0], 0);
  EXPECT_EQ(edge->At(0, 3)[0], 0);
}

TEST(WorkImagesTest, InterlacedModesKeepOneFieldAndRebuildTheOther) {
  // Which rows are kept, per mode and working frame.
  const struct {
    int32_t mode, frame;
    bool odd_kept;
  } cases[] = {{1, 4, false}, {1, 5, true},  {2, 4, true},
               {2, 5, false}, {3, 5, false}, {4, 4, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeptFieldIsOdd(c.mode, c.frame), c.odd_kept ? 1 : 0) << c.mode << " " << c.frame;
    EXPECT_EQ(RowIsRebuilt(c.mode, c.frame, 0), c.odd_kept) << c.mode;
  }
  EXPECT_FALSE(RowIsRebuilt(0, 5, 3));
  EXPECT_FALSE(RowIsRebuilt(9, 5, 3));  // a damaged mode is progressive

  // Mode 1, frame 5: odd rows copied, row 0 rebuilt from rows 0 (clamped) and 1, the last row
  // (4, even) from rows 3 and 4 (clamped).
  Frame f(3, 5);
  auto img = MakeRGB16Image(*f.image, 5, 1, nullptr);
  EXPECT_EQ(img->At(1, 1)[0], Red(1, 1));
  EXPECT_EQ(img->At(1, 0)[0], (Red(1, 0) + Red(1, 1)) >> 1);
  EXPECT_EQ(img->At(1, 2)[0], (Red(1, 1) + Red(1, 3)) >> 1);
  EXPECT_EQ(img->At(1, 4)[0], (Red(1, 3) + Red(1, 4)) >> 1);
  auto rgb8 = MakeRGB8Image(*f.image, 5, 1, nullptr, nullptr);
  uint8_t above[9], below[9];
  f.image->GetRowRGB24(0, 1, 3, above);
  f.image->GetRowRGB24(0, 3, 3, below);
  EXPECT_EQ(rgb8->Row(2)[3], (above[3] + below[3]) >> 1);
}

TEST(WorkImagesTest, GreyImagesOfColourAndMonoFrames) {
  Frame f(9, 4);
  auto grey = MakeGreyImage(*f.image, 0, 0, nullptr);
  EXPECT_EQ(grey->stride, 16);
  EXPECT_EQ(grey->Row(2)[3], (Red(3, 2) + 2 * 2 * Red(3, 2) + 7) / 4);
  // A rebuilt row averages the weighted sums of both neighbours.
  auto field = MakeGreyImage(*f.image, 0, 3, std::move(grey));  // mode 3: odd rows rebuilt
  const uint32_t a = Red(3, 0) + 4u * Red(3, 0) + 7, b = Red(3, 2) + 4u * Red(3, 2) + 7;
  EXPECT_EQ(field->Row(1)[3], (a + b) >> 3);
  // A reused image of another size is a failed check and is replaced.
  FailedChecks checks;
  auto wrong = std::make_unique<Grey16Image>();
  wrong->width = 2;
  auto fresh = MakeGreyImage(*f.image, 0, 0, std::move(wrong));
  EXPECT_EQ(fresh->width, 9);
  EXPECT_EQ(checks.Take(),
            std::vector<std::string>{"bw_prealloc->Wid() == imw && bw_prealloc->Hei() == imh"});
  auto* mono = new Mono48(4, 3, nullptr);
  mono->AddRef();
  const uint16_t row[4] = {10, 20, 30, 40};
  for (int32_t y = 0; y < 3; ++y) mono->SetRowGrey16(0, y, 4, row);
  auto mono_grey = MakeGreyImage(*mono, 0, 0, nullptr);
  EXPECT_EQ(mono_grey->Row(1)[2], 30);
  mono->Release();
}

TEST(DisplayBitmapsTest, RowsAreBottomUpAndFieldsAreLineDoubled) {
  Frame f(5, 4);
  DisplayBitmap dib;
  MakeDIB24(*f.image, 0, 0, &dib);
  EXPECT_EQ(dib.header.biSize, 40u);
  EXPECT_EQ(dib.header.biHeight, 4);
  EXPECT_EQ(dib.header.biBitCount, 24);
  uint8_t row[15];
  f.image->GetRowRGB24(0, 0, 5, row);
  const int32_t row_bytes = 16;                                  // 15 rounded to 4
  EXPECT_EQ(0, std::memcmp(dib.bits + 3 * row_bytes, row, 15));  // frame row 0 at the bottom
  // Mode 3 shows every even row twice and never an odd row.
  MakeDIB24(*f.image, 0, 3, &dib);
  uint8_t row2[15];
  f.image->GetRowRGB24(0, 2, 5, row2);
  EXPECT_EQ(0, std::memcmp(dib.bits + 3 * row_bytes, row, 15));
  EXPECT_EQ(0, std::memcmp(dib.bits + 2 * row_bytes, row, 15));
  EXPECT_EQ(0, std::memcmp(dib.bits + 1 * row_bytes, row2, 15));
  EXPECT_EQ(0, std::memcmp(dib.bits, row2, 15));
}

TEST(DisplayBitmapsTest, ThirtyTwoBitsWidenWithOpaqueAlphaOrTheFramesAlpha) {
  Frame f(3, 2);
  DisplayBitmap dib24, dib32;
  MakeDIB24(*f.image, 0, 0, &dib24);
  MakeDIB32(*f.image, 0, 0, kDibWindowsOrder, &dib32);
  const int32_t row_bytes = 12;
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(dib32.bits[y * 12 + 4 * x + c], dib24.bits[y * row_bytes + 3 * x + c]);
      EXPECT_EQ(dib32.bits[y * 12 + 4 * x + 3], 255);
    }
  }
  DisplayBitmap swapped;
  MakeDIB32(*f.image, 0, 0, 0, &swapped);
  EXPECT_EQ(swapped.bits[0], dib32.bits[2]);
  EXPECT_EQ(swapped.bits[2], dib32.bits[0]);
  f.image->SetAlphaMode(1);
  const uint8_t alpha[3] = {1, 2, 3};
  f.image->SetAlphaRow(0, 0, 3, alpha);
  f.image->SetAlphaRow(0, 1, 3, alpha);
  DisplayBitmap with_alpha;
  MakeDIB32(*f.image, 0, 0, kDibWindowsOrder | kDibFrameAlpha, &with_alpha);
  EXPECT_EQ(with_alpha.bits[4 * 2 + 3], 3);
}

}  // namespace
}  // namespace molt
