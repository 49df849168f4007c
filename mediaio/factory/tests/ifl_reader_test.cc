// The image-list and sequence reader over real PNG files: sequences and the list written
// beside them, lists with mode lines, padded and oversized frames, relocation, metadata.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ui_services.h"
#include "imaging/readers/ifl_reader.h"
#include "imaging/test_support/scoped_prefs.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/factory/media_factories.h"
#include "mediaio/png/png_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// Each test starts with the media factories installed and the list-writing preference at 1, which
// the sequence test relies on when it expects a list file beside the images.
class IflReaderTest : public ::testing::Test {
 protected:
  IflReaderTest() {
    InstallMediaFactories();
    SetPrefInt(kWriteIflPref, 1);
  }
  // A PNG of the size whose every pixel is `grey`.
  std::string Image(const std::string& name, int32_t w, int32_t h, uint8_t grey) {
    // An 8-bit buffer filled row by row with the same grey in all three channels.
    BufferHold image(NewImgBufferOfDepth(w, h, 0, 0));
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3, grey);
    for (int32_t y = 0; y < h; ++y) image->SetRowRGB24(0, y, w, row.data());
    const std::string path = folder_.File(name);
    EXPECT_TRUE(WritePNGImage(path.c_str(), *image, false));
    return path;
  }
  static uint8_t GreyAt(ImgBuffer* image, int32_t x, int32_t y) {
    uint8_t bgr[3];
    image->GetRowRGB24(x, y, 1, bgr);
    // Any channel holds the grey, since Image writes them equal.
    return bgr[1];
  }

  ScopedPrefs prefs_;
  TempFolder folder_;
};

TEST_F(IflReaderTest, ASequenceEndsAtTheFirstMissingNumberAndIsWrittenAsAList) {
  // Frames 1, 2, 3 and 5 with grey 10, 20, 30 and 50; the gap at 4 ends the sequence at 3 frames.
  for (int n : {1, 2, 3, 5}) Image("img000" + std::to_string(n) + ".png", 8, 6, 10 * n);
  IFLReader reader;
  StringBuf name(folder_.File("img0001.png").c_str());
  ASSERT_TRUE(reader.Open(name));
  EXPECT_EQ(reader.FrameCount(), 3);
  EXPECT_EQ(reader.Width(), 8);
  EXPECT_EQ(reader.Height(), 6);
  EXPECT_DOUBLE_EQ(reader.Aspect(), 8.0 / 6.0);
  EXPECT_EQ(reader.FirstFileNumber(), 1);
  // Open renames the footage to the list it writes, same stem with .ifl, holding one path and
  // newline per frame.
  EXPECT_STREQ(name.Text(), folder_.File("img0001.ifl").c_str());
  EXPECT_EQ(FileBytes(folder_.File("img0001.ifl")),
            folder_.File("img0001.png") + "\n" + folder_.File("img0002.png") + "\n" +
                folder_.File("img0003.png") + "\n");
  // Index 1 is the second file, grey 20.
  BufferHold second(reader.ReadFrame(1, FrameReadParams{0, -1, 0}));
  ASSERT_TRUE(second);
  EXPECT_EQ(GreyAt(second.get(), 0, 0), 20);
  // The returned name is freed with free; an index past the last frame gives null.
  std::unique_ptr<char, decltype(&free)> file(reader.FrameFileName(2), &free);
  EXPECT_STREQ(file.get(), folder_.File("img0003.png").c_str());
  EXPECT_EQ(reader.FrameFileName(3), nullptr);
}

TEST_F(IflReaderTest, PaddedListsTakeTheLargestSizeAndCentreSmallerFrames) {
  const std::string big = Image("big.png", 10, 8, 200);
  const std::string small = Image("small.png", 5, 3, 100);
  // The mode line and first entry end in CRLF and the last in LF; both must parse.
  const std::string list = folder_.Write("pad.ifl", "; PADDBL\r\n" + big + "\r\n" + small + "\n");
  IFLReader reader;
  StringBuf name(list.c_str());
  ASSERT_TRUE(reader.Open(name));
  EXPECT_EQ(reader.Width(), 10);
  EXPECT_EQ(reader.Height(), 8);
  EXPECT_EQ(reader.FrameRate(), 0);
  EXPECT_EQ(reader.ListMode(), IFLReader::kPad);
  BufferHold frame(reader.ReadFrame(1, FrameReadParams{0, 0, 0}));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Wid(), 10);
  EXPECT_EQ(GreyAt(frame.get(), 2, 2), 100);  // offset ((10-5)/2, (8-3)/2) = (2, 2)
  // One pixel left of the centred image is padding, 0.
  EXPECT_EQ(GreyAt(frame.get(), 1, 2), 0);
  ASSERT_TRUE(reader.WriteList(list.c_str()));
  // Writing the list back puts the mode line first as "; PAD" with LF.
  EXPECT_EQ(FileBytes(list).substr(0, 6), "; PAD\n");
}

TEST_F(IflReaderTest, ListsWithoutModeCentreSmallerAndBlankLargerFrames) {
  const std::string first = Image("a.png", 6, 4, 50);
  const std::string smaller = Image("b.png", 2, 2, 60);
  const std::string larger = Image("c.png", 9, 9, 70);
  // Without a mode line the frame size comes from the first entry, 6 by 4.
  const std::string list = folder_.Write("l.ifl", "; a comment\n" + first + "\n" + smaller +
                                                      "\n" + larger + "\n");
  IFLReader reader;
  StringBuf name(list.c_str());
  ASSERT_TRUE(reader.Open(name));
  EXPECT_EQ(reader.FrameCount(), 3);
  BufferHold centred(reader.ReadFrame(1, FrameReadParams{0, 0, 0}));
  // The 2 by 2 image centres at ((6-2)/2, (4-2)/2) = (2, 1).
  EXPECT_EQ(GreyAt(centred.get(), 2, 1), 60);
  // The 9 by 9 image gives a 6-wide frame for which GetPixelAccess returns 0.
  BufferHold blank(reader.ReadFrame(2, FrameReadParams{0, 0, 0}));
  EXPECT_EQ(blank->Wid(), 6);
  EXPECT_EQ(blank->GetPixelAccess(nullptr, nullptr, nullptr), 0);
  // Index 3 is past the three entries yet still gives a frame of the list's width.
  BufferHold past(reader.ReadFrame(3, FrameReadParams{0, 0, 0}));
  EXPECT_EQ(past->Wid(), 6);
}

TEST_F(IflReaderTest, OneEntryServesEveryFrameAndBadListsFail) {
  const std::string only = Image("only.png", 4, 4, 33);
  IFLReader one;
  StringBuf name(folder_.Write("one.ifl", only + "\n").c_str());
  ASSERT_TRUE(one.Open(name));
  // With one entry, any index, here 57, reads that entry.
  BufferHold any(one.ReadFrame(57, FrameReadParams{0, 0, 0}));
  EXPECT_EQ(GreyAt(any.get(), 0, 0), 33);
  // An empty list, a comments-only list, a list naming a missing image, a list that does not exist
  // and a .png that is not an image must all fail.
  for (const std::string& bad :
       {folder_.Write("empty.ifl", ""), folder_.Write("comments.ifl", "; only\n"),
        folder_.Write("missing.ifl", folder_.File("nothing.png") + "\n"), folder_.File("no.ifl"),
        folder_.Write("junk.png", "junk")}) {
    IFLReader reader;
    StringBuf n(bad.c_str());
    EXPECT_FALSE(reader.Open(n)) << bad;
  }
}

TEST_F(IflReaderTest, AListMovedWithItsImagesIsRelocatedAndAsksToBeRewritten) {
  Image("m1.png", 4, 4, 1);
  Image("m2.png", 4, 4, 2);
  // The list names the images in a folder that does not exist.
  const std::string text = "/nowhere/old/m1.png\n/nowhere/old/m2.png\n";
  const std::string list = folder_.Write("moved.ifl", text);
  IFLReader reader;
  StringBuf name(list.c_str());
  ASSERT_TRUE(reader.Open(name));
  // With the named folder missing, each entry is found beside the list and the reader marks the
  // list for rewriting with state 1.
  EXPECT_STREQ(reader.Entry(1), folder_.File("m2.png").c_str());
  EXPECT_EQ(reader.RewriteState(), 1);
  HeadlessUi ui;
  SetUi(&ui);
  // The headless UI answers No first, then Yes; both calls return 0.
  ui.ScriptId(kIdNo);
  EXPECT_EQ(reader.ConfirmRelocation(nullptr, name), 0);
  EXPECT_EQ(FileBytes(list), text);  // No keeps the old list
  ui.ScriptId(kIdYes);
  EXPECT_EQ(reader.ConfirmRelocation(nullptr, name), 0);
  // Yes rewrites the list with the found paths.
  EXPECT_EQ(FileBytes(list), folder_.File("m1.png") + "\n" + folder_.File("m2.png") + "\n");
  const auto log = ui.TakeLog();
  // One logged prompt per call, captioned with the reader's title.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, IFLReader::kTitle);
  // The UI object is local, so it is cleared before the test ends.
  SetUi(nullptr);
}

TEST_F(IflReaderTest, TrailingNumbersAndRates) {
  // The digits before the extension give the number, leading zeros dropped.
  EXPECT_EQ(TrailingFileNumber("/a/plate.0042.png"), 42);
  EXPECT_EQ(TrailingFileNumber("/a/plate.png"), 0);
  // A number too large for int32_t gives INT32_MAX.
  EXPECT_EQ(TrailingFileNumber("/a/p99999999999999.png"), INT32_MAX);
}

}  // namespace
}  // namespace molt
