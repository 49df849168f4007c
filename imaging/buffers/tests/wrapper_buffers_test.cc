// The region capsule and the line-doubled field buffer: clipping and row mapping, alpha, the
// forwarded operations, ownership of the inner buffer, and their checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/field_buffer.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/img_capsule.h"
#include "imaging/test_support/failed_checks.h"

namespace molt {
namespace {

// A Generic24 whose pixel (x, y) is B = x mod 256, G = y mod 256, R = 1, with alpha = x + y.
Generic24* Pattern(int32_t width, int32_t height) {
  auto* image = new Generic24(width, height, nullptr);
  std::vector<uint8_t> row(3 * width);
  image->SetAlphaMode(1);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      row[3 * x] = x & 255;
      row[3 * x + 1] = y & 255;
      row[3 * x + 2] = 1;
      image->AlphaPlane()[y * width + x] = (x + y) & 255;
    }
    image->SetRowRGB24(0, y, width, row.data());
  }
  return image;
}

TEST(ImgCapsuleTest, ReadsAreClippedToTheInner) {
  ImgCapsule capsule(Pattern(1280, 720), 1920, 1080, 320, 180);
  std::vector<uint8_t> row(3 * 1920, 0xEE);
  capsule.GetRowRGB24(0, 100, 1920, row.data());  // above the inner: all zero
  EXPECT_EQ(row, std::vector<uint8_t>(3 * 1920, 0));

  std::fill(row.begin(), row.end(), 0xEE);
  capsule.GetRowRGB24(0, 180, 1920, row.data());
  EXPECT_EQ(row[3 * 319 + 2], 0);
  EXPECT_EQ(row[3 * 320 + 2], 1);  // inner (0, 0)
  EXPECT_EQ(row[3 * 320], 0);
  EXPECT_EQ(row[3 * 1599], 1279 & 255);
  EXPECT_EQ(row[3 * 1600 + 2], 0);

  // Grey reads: a miss zeroes and returns 0; a hit returns 1 even when the colour inner
  // fills nothing, and a full hit leaves the caller's bytes as they were.
  std::vector<uint8_t> grey(1920, 0xEE);
  EXPECT_EQ(capsule.GetRowGrey8(0, 0, 1920, grey.data()), 0);
  EXPECT_EQ(grey, std::vector<uint8_t>(1920, 0));
  std::fill(grey.begin(), grey.end(), 0xEE);
  EXPECT_EQ(capsule.GetRowGrey8(320, 180, 1280, grey.data()), 1);
  EXPECT_EQ(grey[0], 0xEE);
  EXPECT_EQ(capsule.GetRowGrey8(0, 180, 1920, grey.data()), 1);  // partial: zeroed first
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[400], 0);

  // Partial reads on either side; a read that ends exactly at the inner's left edge misses.
  std::vector<uint16_t> rgba(4 * 8, 0xEEEE);
  capsule.GetRowRGBA64(316, 181, 8, rgba.data());
  EXPECT_EQ(rgba[4 * 3], 0);
  EXPECT_EQ(rgba[4 * 4], 257);      // inner (0, 1): R = 1
  EXPECT_EQ(rgba[4 * 5 + 2], 257);  // inner (1, 1): B = 1
  std::vector<float> f(3 * 4, 5.0f);
  capsule.GetRowFloat(316, 181, 4, f.data());
  EXPECT_EQ(f, std::vector<float>(12, 0.0f));
  capsule.GetRowFloat(1598, 181, 4, f.data());
  EXPECT_EQ(f[3 * 2], 0.0f);
  EXPECT_GT(f[3 * 1 + 2], 0.0f);
}

TEST(ImgCapsuleTest, WritesAndAlphaAreClipped) {
  ImgCapsule capsule(Pattern(1280, 720), 1920, 1080, 320, 180);
  std::vector<uint8_t> row(3 * 1920);
  for (int x = 0; x < 1920; ++x) row[3 * x] = 200, row[3 * x + 1] = 201, row[3 * x + 2] = x & 255;
  capsule.SetRowRGB24(0, 180, 1920, row.data());
  uint8_t inner_px[3];
  capsule.Inner()->GetRowRGB24(0, 0, 1, inner_px);
  EXPECT_EQ(inner_px[2], 320 & 255);              // the caller's pixel 320
  capsule.SetRowRGB24(0, 179, 1920, row.data());  // above: nothing changes
  capsule.Inner()->GetRowRGB24(0, 1, 1, inner_px);
  EXPECT_EQ(inner_px[1], 1);

  // Alpha reads leave pixels outside alone; writes from RGBA skip 4 bytes per pixel.
  std::vector<uint8_t> alpha(8, 0xEE);
  capsule.GetAlphaRow(316, 181, 8, alpha.data());
  EXPECT_EQ(alpha[3], 0xEE);
  EXPECT_EQ(alpha[4], 1);  // inner (0, 1): 0 + 1
  std::vector<uint8_t> rgba(4 * 8);
  for (int i = 0; i < 8; ++i) rgba[4 * i + 3] = static_cast<uint8_t>(100 + i);
  capsule.SetAlphaRowFromRGBA(316, 181, 8, rgba.data() + 3);
  capsule.GetAlphaRow(316, 181, 8, alpha.data());
  EXPECT_EQ(alpha[4], 104);
  EXPECT_EQ(alpha[7], 107);
  const double at[2] = {322, 182};
  EXPECT_DOUBLE_EQ(capsule.AlphaAt(at), 4 / 255.0);  // inner (2, 2)

  BitmapInfoHeader header;
  uint8_t* bits;
  ASSERT_EQ(capsule.AlphaToDIB(&header, &bits), 1);
  EXPECT_EQ(header.biWidth, 1920);
  const int stride = 3 * 1920;
  EXPECT_EQ(bits[(1079 - 0) * stride], 0);  // frame row 0: outside, cleared
  EXPECT_EQ(bits[(1079 - 182) * stride + 3 * 322], 4);
  free(bits);
}

TEST(ImgCapsuleTest, ForwardsDescribesAndOwnsItsInner) {
  auto* inner = new GenericHalf(4, 2, 2.0f, nullptr);
  inner->SetMeta("focal", "35");
  ImgCapsule capsule(inner, 10, 6, 3, 1);
  EXPECT_STREQ(capsule.MetaValue("focal"), "35");
  EXPECT_EQ(capsule.WhiteScale(), 2.0f);
  EXPECT_EQ(capsule.FloatKind(), 1);
  EXPECT_EQ(capsule.PixelBytes(), inner->PixelBytes());
  EXPECT_EQ(capsule.GetPixelAccess(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(capsule.DIBBits(), nullptr);
  ImgRect rect;
  capsule.GetRect(&rect);
  EXPECT_EQ(rect.left, 3);
  EXPECT_EQ(rect.bottom, 3);
  capsule.SetAlphaMode(1);
  EXPECT_EQ(inner->AlphaMode(), 1);

  capsule.frame = 9;
  capsule.SetSourceDepth(2);
  std::unique_ptr<ImgBuffer> copy(capsule.Clone());
  ASSERT_NE(copy->Inner(), nullptr);
  EXPECT_NE(copy->Inner(), inner);
  copy->GetRect(&rect);
  EXPECT_EQ(rect.top, 1);
  EXPECT_EQ(copy->frame, 9);
  EXPECT_EQ(copy->SourceDepth(), 2);
  EXPECT_STREQ(copy->MetaValue("focal"), "35");

  std::unique_ptr<ImgBuffer> detached(capsule.DetachInner());
  EXPECT_EQ(detached.get(), inner);
  EXPECT_EQ(capsule.HasPixels(), 0);
  EXPECT_EQ(capsule.AlphaMode(), -1);
  EXPECT_EQ(capsule.WhiteScale(), 1.0f);
}  // deleting the capsule leaves the detached inner alone

TEST(ImgCapsuleTest, ChecksItsPlacement) {
  FailedChecks checks;
  ImgCapsule outside(new Mono24(4, 4, nullptr), 10, 10, -1, 0);
  ImgCapsule too_far(new Mono24(4, 4, nullptr), 10, 10, 7, 0);
  ImgCapsule empty(nullptr, 10, 10, 0, 0);
  const std::string text = "x0 >= 0 && y0 >= 0 && roi.right <= Wid() && roi.bottom <= Hei()";
  EXPECT_EQ(checks.Take(), (std::vector<std::string>{text, text}));
  EXPECT_EQ(empty.HasPixels(), 0);
  uint8_t bgr[3] = {9, 9, 9};
  empty.GetRowRGB24(0, 0, 1, bgr);
  EXPECT_EQ(bgr[0], 0);
  EXPECT_EQ(empty.SetRowGrey8(0, 0, 1, bgr), 0);
}

TEST(FieldBufferTest, LineDoublingMapsRows) {
  struct Case {
    int32_t parity, frame_row, field_row;
  };
  const Case cases[] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 1}, {1, 4, 1},     {1, 1079, 539},
                        {0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 3, 1}, {0, 1079, 539}};
  for (const Case& c : cases) {
    FieldBuffer field(Pattern(8, 540), c.parity, 8, 1080);
    uint8_t bgr[3];
    field.GetRowRGB24(0, c.frame_row, 1, bgr);
    EXPECT_EQ(bgr[1], c.field_row & 255) << c.parity << " " << c.frame_row;
  }
}

TEST(FieldBufferTest, ForwardsRowsAndAlpha) {
  auto* inner = new Mono48(4, 3, nullptr);
  inner->SetMeta("k", "v");
  FieldBuffer field(inner, 1, 4, 6);
  ImgRect rect;
  field.GetRect(&rect);
  EXPECT_EQ(rect.top, 1);
  EXPECT_EQ(rect.bottom, 6);
  EXPECT_STREQ(field.MetaValue("k"), "v");
  const uint16_t values[4] = {1, 2, 3, 4};
  EXPECT_EQ(field.SetRowGrey16(0, 5, 4, values), 1);  // frame row 5: field row 2
  uint16_t back[4];
  inner->GetRowGrey16(0, 2, 4, back);
  EXPECT_EQ(back[3], 4);
  field.SetAlphaMode(1);
  memset(inner->AlphaPlane(), 0, 12);
  inner->AlphaPlane()[4 * 1 + 2] = 255;
  const double at[2] = {2, 3.4};  // y rounds to 3: field row 1
  EXPECT_EQ(field.AlphaAt(at), 1.0);

  field.frame = 3;
  std::unique_ptr<ImgBuffer> copy(field.Clone());
  copy->GetRect(&rect);
  EXPECT_EQ(rect.bottom, 6);
  EXPECT_EQ(copy->frame, 3);
  EXPECT_STREQ(copy->MetaValue("k"), "v");
  uint16_t copied[4];
  EXPECT_EQ(copy->GetRowGrey16(0, 6, 4, copied), 1);  // beyond the frame: the last field row
  EXPECT_EQ(copied[0], 1);
}

TEST(FieldBufferTest, ChecksItsHeightAndNeverReadsPastTheField) {
  FailedChecks checks;
  FieldBuffer short_frame(Pattern(2, 10), 1, 2, 19);  // field rows reach row 20
  EXPECT_EQ(checks.Take(), std::vector<std::string>{"roi.bottom <= Hei()"});
  FieldBuffer tall_frame(Pattern(2, 2), 0, 2, 9);  // frame rows 4..8 repeat the last field row
  uint8_t bgr[3];
  tall_frame.GetRowRGB24(0, 8, 1, bgr);
  EXPECT_EQ(bgr[1], 1);
  FieldBuffer none(nullptr, 0, 2, 2);
  EXPECT_EQ(none.GetRowGrey8(0, 0, 1, bgr), 0);
  EXPECT_EQ(none.HasPixels(), 0);
}

}  // namespace
}  // namespace molt
