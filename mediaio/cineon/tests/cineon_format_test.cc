// Cineon and BMP: values written and read at both depths, row orders, padding, refusals,
// and the bitmap's row layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mediaio/bmp/bmp_format.h"
#include "mediaio/cineon/cineon_format.h"
#include "mediaio/common/byte_source.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// Decodes at the given depth mode: 1 takes the 16-bit row path, 0 the 8-bit one.
BufferHold DecodeCin(const std::string& b, int32_t depth = 1) {
  return BufferHold(ReadCineonMemory(reinterpret_cast<const uint8_t*>(b.data()), b.size(),
                                     FrameReadParams{0, depth, 0}, "t.cin"));
}

// A one-pixel image of 16-bit red, green, blue.
BufferHold Pixel16(uint16_t r, uint16_t g, uint16_t b) {
  BufferHold image(NewImgBufferOfDepth(1, 1, 1, 1));
  const uint16_t px[4] = {r, g, b, 0};
  image->SetRowRGBA64(0, 0, 1, px);
  return image;
}

TEST(Cineon, TenBitValuesBothWays) {
  const std::string file = EncodeCineon(*Pixel16(65535, 512 * 64, 0), "a.cin", 1.0f, 36.0);
  // One pixel makes 2048 header bytes plus one four-byte word.
  EXPECT_EQ(file.size(), 2048u + 4u);
  BufferHold wide = DecodeCin(file, 1), narrow = DecodeCin(file, 0);
  ASSERT_TRUE(wide && narrow);
  uint16_t px[4];
  wide->GetRowRGBA64(0, 0, 1, px);
  EXPECT_EQ(px[0], 65535);
  // 512 × 64 encodes as 512 and decodes to 512 × 64 + 512 / 16 = 32800.
  EXPECT_EQ(px[1], 32800);
  uint8_t bgr[3];
  narrow->GetRowRGB24(0, 0, 1, bgr);
  EXPECT_EQ(bgr[2], 255);
  // The 8-bit read keeps the top 8 of the 10 bits: 1023 gives 255 and 512 gives 128.
  EXPECT_EQ(bgr[1], 128);
  // 8-bit inputs: 255 writes 1023, 128 writes 514.
  BufferHold eight(NewImgBufferOfDepth(1, 1, 0, 0));
  const uint8_t in[3] = {0, 128, 255};
  eight->SetRowRGB24(0, 0, 1, in);
  const std::string f8 = EncodeCineon(*eight, "b.cin", 1.0f, 0);
  const uint32_t word = ByteSource(reinterpret_cast<const uint8_t*>(f8.data()), f8.size()).U32At(2048, true);
  EXPECT_EQ(word >> 22, 1023u);
  EXPECT_EQ(word >> 12 & 0x3FF, 514u);
}

TEST(Cineon, RowOrderPaddingAndRefusals) {
  BufferHold two = PatternImage(3, 2, 1, false);
  std::string top = EncodeCineon(*two, "t.cin", 1.0f, 0);
  std::string bottom = top;
  // Orientation 1 makes the file's first row the bottom one, so row 0 of top matches row 1 of
  // bottom.
  bottom[192] = 1;
  BufferHold a = DecodeCin(top), b = DecodeCin(bottom);
  ASSERT_TRUE(a && b);
  uint16_t pa[4], pb[4];
  a->GetRowRGBA64(0, 0, 1, pa);
  b->GetRowRGBA64(0, 1, 1, pb);
  EXPECT_EQ(pa[0], pb[0]);
  // End-of-line padding of 4: every later row 4 bytes further on.
  std::string padded = top;
  // Byte 687 is the low byte of the big-endian padding word at 684; the four zero bytes go after
  // the first row, which is 12 bytes for 3 pixels.
  padded[687] = 4;
  padded.insert(2048 + 12, std::string(4, '\0'));
  BufferHold p = DecodeCin(padded);
  ASSERT_TRUE(p);
  EXPECT_EQ(MaxDifference16(*a, *p), 0);
  struct Case {
    size_t at;
    char value;
  } refusals[] = {{0, 0}, {192, 2}, {193, 4}, {680, 1}, {681, 4}, {682, 1}, {683, 1},
                  {196 + 28 + 2, 12}, {196 + 56 + 7, 9}};
  for (const Case& c : refusals) {
    std::string bad = top;
    bad[c.at] = c.value;
    EXPECT_FALSE(DecodeCin(bad)) << c.at;
  }
  // Cuts inside each header part, and one byte short of the pixel data, must all be refused.
  for (size_t n : {size_t{0}, size_t{191}, size_t{700}, size_t{1023}, top.size() - 1}) {
    EXPECT_FALSE(DecodeCin(top.substr(0, n))) << n;
  }
}

TEST(Bmp, RowsArePaddedAndReadBack) {
  BufferHold image = PatternImage(5, 3, 0, true);
  const std::string rgb = EncodeBmp(*image, false), rgba = EncodeBmp(*image, true);
  EXPECT_EQ(rgb.size(), 54u + 3 * 16);
  EXPECT_EQ(rgba.size(), 54u + 3 * 20);
  for (const std::string* f : {&rgb, &rgba}) {
    BufferHold back(ReadBMPMemory(reinterpret_cast<const uint8_t*>(f->data()), f->size(),
                                  FrameReadParams{1, -1, 0}, "t.bmp"));
    ASSERT_TRUE(back);
    EXPECT_EQ(MaxDifference16(*image, *back), 0);
    if (f == &rgba) EXPECT_TRUE(SameAlpha(*image, *back));
  }
  // Every cut, up to 98 of the 102 bytes, ends before the last row's data and must be refused.
  for (size_t n = 0; n < rgb.size(); n += 7) {
    EXPECT_FALSE(BufferHold(ReadBMPMemory(reinterpret_cast<const uint8_t*>(rgb.data()), n,
                                          FrameReadParams{0, -1, 0}, "t.bmp")));
  }
}

}  // namespace
}  // namespace molt
