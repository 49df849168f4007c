// The empty and black placeholders: their colours, the ignored writes and alpha, and clones.
#include "imaging/buffers/placeholder_buffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/test_support/failed_checks.h"
#include "imaging/test_support/scoped_prefs.h"

namespace molt {
namespace {

// With default preferences the empty image reads as 31 in every channel, whatever row and column
// are asked for.
TEST(PlaceholderBuffersTest, EmptyReadsTheEmptyImagesColour) {
  ScopedPrefs prefs;
  EmptyImgBuffer empty(4, 3);
  uint8_t bgr[6];
  empty.GetRowRGB24(1, 2, 2, bgr);
  EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 6), (std::vector<uint8_t>{31, 31, 31, 31, 31, 31}));
  uint16_t rgba[4] = {0, 0, 0, 0xABCD};
  empty.GetRowRGBA64(0, 0, 1, rgba);
  // 31 * 257, the 8-bit value widened to 16 bits.
  EXPECT_EQ(rgba[0], 7967);
  EXPECT_EQ(rgba[2], 7967);
  // The fourth sample of an RGBA64 read is left as the caller set it.
  EXPECT_EQ(rgba[3], 0xABCD);
  float rgb[3];
  empty.GetRowFloat(0, 0, 1, rgb);
  // The float nearest 31 / 255.
  EXPECT_EQ(rgb[1], 0.121568635f);
  float grey;
  EXPECT_EQ(empty.GetRowGreyFloat(0, 0, 1, &grey), 1);
  EXPECT_EQ(grey, 31.0f / 255.0f);

  // Pure blue: B, G, R order in RGB24; the grey read takes green alone.
  prefs.SetColor(kEmptyImageColor, 0xFF0000);
  EmptyImgBuffer blue(2, 2);
  blue.GetRowRGB24(0, 0, 1, bgr);
  EXPECT_EQ(bgr[0], 255);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 0);
  blue.GetRowGreyFloat(0, 0, 1, &grey);
  // Green is 0 for this colour, so the grey read gives 0.
  EXPECT_EQ(grey, 0.0f);
}

TEST(PlaceholderBuffersTest, EmptyIgnoresWritesAndHasNoAccess) {
  ScopedPrefs prefs;
  FailedChecks checks;
  EmptyImgBuffer empty(2, 1);
  const uint8_t white[6] = {255, 255, 255, 255, 255, 255};
  // The write is accepted but dropped: the next read still returns the preference colour.
  empty.SetRowRGB24(0, 0, 2, white);
  uint8_t bgr[6];
  empty.GetRowRGB24(0, 0, 2, bgr);
  EXPECT_EQ(bgr[0], 31);
  empty.SetAlphaMode(1);
  // Asking for alpha has no effect; the mode stays -1.
  EXPECT_EQ(empty.AlphaMode(), -1);
  uint8_t alpha[2];
  empty.GetAlphaRow(0, 0, 2, alpha);  // the non-black mask
  // The grey fill is not black, so every alpha value is 255.
  EXPECT_EQ(alpha[1], 255);
  EXPECT_EQ(empty.PixelBytes(), 80);
  // No direct pointer to pixel data is offered, and no DIB bits either.
  EXPECT_EQ(empty.GetPixelAccess(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(empty.DIBBits(), nullptr);
  EXPECT_EQ(empty.HasPixels(), 1);
  uint8_t g8 = 3;
  // The 8-bit grey read reports 0, unlike the float grey read above.
  EXPECT_EQ(empty.GetRowGrey8(0, 0, 1, &g8), 0);
  uint16_t native[3];
  empty.GetRow16(0, 0, 1, native);
  // The native 16-bit read records exactly one failed check, with the text shown.
  EXPECT_EQ(checks.Take(), std::vector<std::string>{"0"});
}

TEST(PlaceholderBuffersTest, BlackIsBlackInEveryFormat) {
  BlackImgBuffer black(3, 2);
  uint16_t rgba[4] = {9, 9, 9, 9};
  black.GetRowRGBA64(0, 0, 1, rgba);
  EXPECT_EQ(rgba[3], 0);  // the fourth sample is cleared too
  uint8_t bgr[3] = {9, 9, 9};
  black.GetRowRGB24(0, 0, 1, bgr);
  EXPECT_EQ(bgr[0], 0);
  black.SetAlphaMode(1);
  // Unlike the empty buffer, black keeps the requested alpha mode, yet allocates no plane and
  // reads alpha as 0.
  EXPECT_EQ(black.AlphaMode(), 1);
  EXPECT_EQ(black.AlphaPlane(), nullptr);  // nothing allocated
  uint8_t alpha[3] = {9, 9, 9};
  black.GetAlphaRow(0, 1, 3, alpha);
  EXPECT_EQ(alpha[2], 0);
  EXPECT_EQ(black.PixelBytes(), 72);
}

TEST(PlaceholderBuffersTest, ClonesKeepTheDescription) {
  ScopedPrefs prefs;
  EmptyImgBuffer empty(5, 4);
  empty.SetSourceDepth(2);
  empty.frame = 17;
  empty.SetMeta("iso", "800");
  // The clone copies size, source depth, frame number and metadata, and like the original it
  // offers no pixel access.
  std::unique_ptr<ImgBuffer> copy(empty.Clone());
  EXPECT_EQ(copy->Wid(), 5);
  EXPECT_EQ(copy->SourceDepth(), 2);
  EXPECT_EQ(copy->frame, 17);
  EXPECT_STREQ(copy->MetaValue("iso"), "800");
  EXPECT_EQ(copy->GetPixelAccess(nullptr, nullptr, nullptr), 0);

  BlackImgBuffer black(3, 3);
  black.SetAlphaMode(1);
  black.frame = 4;
  std::unique_ptr<ImgBuffer> black_copy(black.Clone());
  // The black clone does not carry the alpha mode over: it comes back as 0 while the frame number
  // is kept.
  EXPECT_EQ(black_copy->AlphaMode(), 0);
  EXPECT_EQ(black_copy->frame, 4);
}

}  // namespace
}  // namespace molt
