// Separate alpha: the three ways alpha names pair with footage, the highest-numbered
// substitute, merging, and when the fetcher applies it.
#include "imaging/sequences/sep_alpha.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/readers/image_file.h"
#include "imaging/readers/reader.h"
#include "imaging/test_support/scoped_prefs.h"
#include "imaging/test_support/temp_folder.h"

namespace molt {
namespace {

// Test images are text files "<grey|colour> <width> <height> <value>".
ImgBuffer* ReadTestImage(const char* path, const FrameReadParams&) {
  // Any file that does not yield all four fields, such as "garbage", gives nullptr, the same as a
  // path that cannot be opened.
  FILE* f = fopen(path, "r");
  if (!f) return nullptr;
  char kind[16] = {};
  int w = 0, h = 0, v = 0;
  int fields = fscanf(f, "%15s %d %d %d", kind, &w, &h, &v);
  fclose(f);
  if (fields != 4) return nullptr;
  ImgBuffer* image;
  if (std::string(kind) == "grey") {
    // A grey image holds v at every pixel, so any alpha plane index checked later holds v.
    image = new Mono24(w, h, nullptr);
    std::vector<uint8_t> row(w, static_cast<uint8_t>(v));
    for (int y = 0; y < h; ++y) image->SetRowGrey8(0, y, w, row.data());
  } else {
    image = new Generic24(w, h, nullptr);
    std::vector<uint8_t> row(3 * w);
    // Red is 1, green is v and blue is 2, so a merged value of v shows the green channel was
    // taken.
    for (int x = 0; x < w; ++x) row[3 * x] = 1, row[3 * x + 1] = v, row[3 * x + 2] = 2;
    for (int y = 0; y < h; ++y) image->SetRowRGB24(0, y, w, row.data());
  }
  return image;
}

class SepAlphaTest : public ::testing::Test {
 protected:
  // The reader saved in previous_ is put back in the destructor, so later tests get the original
  // image reader again.
  SepAlphaTest() : previous_(SetImageFileReader(ReadTestImage)) {}
  ~SepAlphaTest() override { SetImageFileReader(previous_); }

  StringBuf Path(const std::string& name) { return StringBuf(folder_.File(name).c_str()); }
  void Touch(const std::string& name, const std::string& content = "grey 4 2 9") {
    folder_.Write(name, content);
  }
  // The file part of the alpha name for a frame, or "" when there is none.
  std::string AlphaFor(const SepAlpha& sa, int32_t index, const std::string& frame_name) {
    StringBuf out;
    if (!sa.AlphaNameFor(index, Path(frame_name), &out)) return "";
    // Drops the folder path and its separator (size + 1): for the folder "/t" the name
    // "/t/img_alpha0001.png" becomes "img_alpha0001.png".
    return std::string(out.Text()).substr(folder_.path().size() + 1);
  }

  ScopedPrefs prefs_;
  TempFolder folder_;
  ImageFileReader previous_;
};

TEST_F(SepAlphaTest, SequencesPairByTheFrameNumber) {
  for (int i = 1; i <= 50; ++i) {
    char name[32];
    snprintf(name, sizeof(name), "img_alpha%04d.png", i);
    Touch(name);
  }
  SepAlpha sa;
  // With img_alpha0001 to img_alpha0050 on disk, the scan records 50 and its text "0050", which
  // frames past the end reuse.
  ASSERT_TRUE(sa.SetUp(kIflReaderType, Path("img0001.jpg"), StringBuf()));
  EXPECT_EQ(sa.mode, 1);
  EXPECT_EQ(sa.explicitAlpha, 0);
  EXPECT_EQ(sa.highestNumber, 50);
  EXPECT_STREQ(sa.highestText.Text(), "0050");
  // Index 0 pairs with number 0001, so mode 1 takes the number from the frame's name, not from its
  // index.
  EXPECT_EQ(AlphaFor(sa, 0, "img0001.jpg"), "img_alpha0001.png");
  EXPECT_EQ(AlphaFor(sa, 49, "img0050.jpg"), "img_alpha0050.png");
  EXPECT_EQ(AlphaFor(sa, 50, "img0051.jpg"), "img_alpha0050.png");  // past the end: the last
  EXPECT_EQ(AlphaFor(sa, 99, "img0100.jpg"), "img_alpha0050.png");
}

TEST_F(SepAlphaTest, NamingVariantsOfTheSuffix) {
  // The dot before the number stays with it, so "_alpha" goes before ".0001" and ".png" after it.
  Touch("img_alpha.0001.png");
  SepAlpha dotted;
  ASSERT_TRUE(dotted.SetUpFromName(Path("img.0001.jpg"), StringBuf()));
  EXPECT_EQ(AlphaFor(dotted, 0, "img.0001.jpg"), "img_alpha.0001.png");

  // A suffix without an extension takes the footage's.
  prefs_.SetText(kAlphaSuffixPref, "_alpha");
  // The suffix "_alpha" has no extension, so the footage's ".jpg" is used.
  Touch("img_alpha0001.jpg");
  SepAlpha jpeg;
  ASSERT_TRUE(jpeg.SetUpFromName(Path("img0001.jpg"), StringBuf()));
  EXPECT_EQ(AlphaFor(jpeg, 0, "img0001.jpg"), "img_alpha0001.jpg");

  // No suffix, a footage name without a number, or no alpha file: no separate alpha.
  SepAlpha none;
  EXPECT_FALSE(none.SetUpFromName(Path("img.jpg"), StringBuf()));
  EXPECT_FALSE(none.SetUpFromName(Path("other0001.jpg"), StringBuf()));
  prefs_.SetText(kAlphaSuffixPref, "");
  EXPECT_FALSE(none.SetUpFromName(Path("img0001.jpg"), StringBuf()));
  // Each failed set-up above leaves mode 0.
  EXPECT_EQ(none.mode, 0);
  EXPECT_FALSE(none.SetUp(kIflReaderType, StringBuf(), StringBuf()));
}

TEST_F(SepAlphaTest, NamesHoldingAStar) {
  Touch("we*ird_alpha0001.png");
  Touch("we*ird_alpha0002.png");
  // If the name's star worked as a wildcard this file would count and make the highest 9; a
  // highest of 2 shows the star is matched literally.
  Touch("weXird_alpha0009.png");  // matches only a pattern split at the name's own star
  SepAlpha sa;
  ASSERT_TRUE(sa.SetUpFromName(Path("we*ird0001.jpg"), StringBuf()));
  EXPECT_EQ(sa.highestNumber, 2);
  EXPECT_EQ(AlphaFor(sa, 5, "we*ird0005.jpg"), "we*ird_alpha0002.png");
}

TEST_F(SepAlphaTest, ExplicitAlphaSequence) {
  Touch("matte_07.png");
  Touch("matte_08.png");
  SepAlpha sa;
  // The explicit name fixes prefix "matte_", suffix ".png" and a two-digit number, so footage
  // number 8 becomes matte_08.png.
  ASSERT_TRUE(sa.SetUp(kIflReaderType, Path("plate0007.exr"), Path("matte_07.png")));
  EXPECT_EQ(sa.explicitAlpha, 1);
  EXPECT_EQ(AlphaFor(sa, 0, "plate0008.exr"), "matte_08.png");
  SepAlpha missing;
  EXPECT_FALSE(missing.SetUp(kIflReaderType, Path("plate0007.exr"), Path("nope_07.png")));
  // matte.png holds no number, so it cannot fix a pattern.
  EXPECT_FALSE(missing.SetUpFromName(Path("plate0007.exr"), Path("matte.png")));
}

TEST_F(SepAlphaTest, OnlyANumberZeroGivesNoSubstitute) {
  // A lone alpha numbered 0 gives highestNumber 0, so there is no substitute and frame 3 gets no
  // alpha.
  Touch("img_alpha0000.png");
  SepAlpha sa;
  ASSERT_TRUE(sa.SetUpFromName(Path("img0000.jpg"), StringBuf()));
  EXPECT_EQ(sa.highestNumber, 0);
  EXPECT_EQ(AlphaFor(sa, 0, "img0000.jpg"), "img_alpha0000.png");
  EXPECT_EQ(AlphaFor(sa, 3, "img0003.jpg"), "");
}

TEST_F(SepAlphaTest, MoviesPairByTheFrameIndex) {
  // The first file found, clip_alpha000, fixes three digits and number 0 for frame 0; frame 9 has
  // no file and takes 005.
  for (const char* name : {"clip_alpha000.png", "clip_alpha001.png", "clip_alpha005.png"})
    Touch(name);
  SepAlpha sa;
  ASSERT_TRUE(sa.SetUp('m', Path("clip.mov"), StringBuf()));
  EXPECT_EQ(sa.mode, 3);
  EXPECT_EQ(sa.alphaDigits, 3);
  EXPECT_EQ(sa.alphaNumberPos, 0);
  EXPECT_EQ(AlphaFor(sa, 5, "clip.mov"), "clip_alpha005.png");
  EXPECT_EQ(AlphaFor(sa, 9, "clip.mov"), "clip_alpha005.png");  // the highest

  // With no shot_alpha0, shot_alpha1 is found first, so frame 0 is numbered 1 and frame 1 pairs
  // with number 2.
  Touch("shot_alpha1.png");
  Touch("shot_alpha2.png");
  SepAlpha one;
  ASSERT_TRUE(one.SetUpFromIndex(Path("shot.mov"), StringBuf()));
  EXPECT_EQ(one.alphaDigits, 1);
  EXPECT_EQ(one.alphaNumberPos, 1);
  EXPECT_EQ(AlphaFor(one, 1, "shot.mov"), "shot_alpha2.png");

  // The explicit matte0100.png fixes four digits and number 100 for frame 0, so frame 7 gives
  // matte0107.png.
  for (int i = 100; i <= 107; ++i) Touch("matte0" + std::to_string(i) + ".png");
  SepAlpha matte;
  ASSERT_TRUE(matte.SetUp('m', Path("clip.mov"), Path("matte0100.png")));
  EXPECT_EQ(AlphaFor(matte, 0, "clip.mov"), "matte0100.png");
  EXPECT_EQ(AlphaFor(matte, 7, "clip.mov"), "matte0107.png");

  SepAlpha nothing;
  EXPECT_FALSE(nothing.SetUpFromIndex(Path("other.mov"), StringBuf()));
}

TEST_F(SepAlphaTest, DngFootagePairsByTheNumberAtItsPlace) {
  // The four-digit run at position 5 of clip_0001.dng is copied into the alpha name; clip_0009 has
  // no alpha and takes the highest, 0002.
  Touch("clip_0001_alpha.png");
  Touch("clip_0002_alpha.png");
  SepAlpha first;
  ASSERT_TRUE(first.SetUp(kDngReaderType, Path("clip_0001.dng"), StringBuf()));
  EXPECT_EQ(first.mode, 2);
  EXPECT_EQ(AlphaFor(first, 0, "clip_0002.dng"), "clip_0002_alpha.png");
  EXPECT_EQ(AlphaFor(first, 0, "clip_0009.dng"), "clip_0002_alpha.png");

  Touch("take_alpha_0001.png");
  SepAlpha second;
  ASSERT_TRUE(second.SetUpFromPosition(Path("take_0001.dng"), StringBuf()));
  EXPECT_EQ(AlphaFor(second, 0, "take_0001.dng"), "take_alpha_0001.png");

  Touch("key-0001.tif");
  Touch("key-0002.tif");
  SepAlpha given;
  // The explicit key-0001.tif fixes the pattern, with its number replaced by the footage's, so
  // take_0002 pairs with key-0002.
  ASSERT_TRUE(given.SetUpFromPosition(Path("take_0001.dng"), Path("key-0001.tif")));
  EXPECT_EQ(AlphaFor(given, 0, "take_0002.dng"), "key-0002.tif");

  SepAlpha none;
  EXPECT_FALSE(none.SetUpFromPosition(Path("take_01.dng"), StringBuf()));  // no 4-digit number
  EXPECT_FALSE(none.SetUpFromPosition(Path("lone_0001.dng"), StringBuf()));
}

TEST_F(SepAlphaTest, MergingAndApplying) {
  // Alpha 1 is grey 200 and alpha 2 is colour with green 77, both matching the 4x2 frames; alpha 3
  // is 5 pixels wide.
  Touch("img_alpha0001.png", "grey 4 2 200");
  Touch("img_alpha0002.png", "colour 4 2 77");
  Touch("img_alpha0003.png", "grey 5 2 1");  // the wrong size
  SepAlpha sa;
  ASSERT_TRUE(sa.SetUp(kIflReaderType, Path("img0001.jpg"), StringBuf()));

  Generic24 frame(4, 2, nullptr);
  // The frame starts without alpha, so it is merged; index 7 is the last pixel of the 4x2 plane.
  ASSERT_TRUE(sa.ApplyToFrame(&frame, 0, Path("img0001.jpg"), true));
  EXPECT_EQ(frame.AlphaMode(), 1);
  EXPECT_EQ(frame.AlphaPlane()[7], 200);
  // The frame has alpha now, and the alpha is not explicit: left alone.
  EXPECT_FALSE(sa.ApplyToFrame(&frame, 1, Path("img0002.jpg"), true));
  EXPECT_EQ(frame.AlphaPlane()[0], 200);
  // A colour alpha image gives its green channel.
  EXPECT_TRUE(SepAlpha::MergeAlpha(Path("img_alpha0002.png"), &frame));
  EXPECT_EQ(frame.AlphaPlane()[0], 77);
  // The wrong size, or an unreadable image, leaves the alpha as it was.
  EXPECT_FALSE(SepAlpha::MergeAlpha(Path("img_alpha0003.png"), &frame));
  Touch("broken.png", "garbage");
  EXPECT_FALSE(SepAlpha::MergeAlpha(Path("broken.png"), &frame));
  EXPECT_EQ(frame.AlphaPlane()[0], 77);

  Generic24 other(4, 2, nullptr);
  EXPECT_FALSE(sa.ApplyToFrame(&other, 0, Path("img0001.jpg"), false));  // alpha not wanted
  EXPECT_EQ(other.AlphaMode(), 0);
  sa.explicitAlpha = 1;  // an explicit alpha replaces the frame's own
  EXPECT_TRUE(sa.ApplyToFrame(&frame, 0, Path("img0001.jpg"), true));
  // With explicit alpha, frame 0's 200 overwrites the 77 merged before.
  EXPECT_EQ(frame.AlphaPlane()[0], 200);
}

}  // namespace
}  // namespace molt
