// The reader factory's dispatch by name, the still dispatch by extension and by first bytes,
// and a folder of numbered PNG images opened as a shot whose frames the fetcher delivers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/readers/ifl_reader.h"
#include "imaging/readers/image_file.h"
#include "imaging/readers/placeholder_readers.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/shot_runtime.h"
#include "imaging/test_support/cache_budget.h"
#include "imaging/test_support/scoped_prefs.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/factory/media_factories.h"
#include "mediaio/factory/still_readers.h"
#include "mediaio/png/png_format.h"
#include "mediaio/test_support/test_images.h"
#include "scene/datum_types.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Each test gets its own preferences scope and temporary folder; the constructor installs the
// media factories before any test body calls Open.
class MediaFactoriesTest : public ::testing::Test {
 protected:
  MediaFactoriesTest() { InstallMediaFactories(); }
  // Writes a w by h PNG whose every pixel has the grey value in all three channels into the
  // temporary folder, and returns its path; a failed write is recorded as a test failure but the
  // path is still returned.
  std::string Png(const std::string& name, uint8_t grey, int32_t w = 16, int32_t h = 9) {
    BufferHold image(NewImgBufferOfDepth(w, h, 0, 0));
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3, grey);
    for (int32_t y = 0; y < h; ++y) image->SetRowRGB24(0, y, w, row.data());
    const std::string path = folder_.File(name);
    EXPECT_TRUE(WritePNGImage(path.c_str(), *image, false));
    return path;
  }
  // The returned reader is owned by the caller; the tests expect a reader object even for missing
  // or unreadable files and check its type code rather than null.
  std::unique_ptr<Reader> Open(const std::string& path) {
    StringBuf name(path.c_str());
    return std::unique_ptr<Reader>(OpenReaderForFile(name));
  }

  ScopedPrefs prefs_;
  TempFolder folder_;
};

// Numbered stills are recognised both with a dot before the number and without one.
TEST_F(MediaFactoriesTest, NamesGoToTheirReaders) {
  Png("plate.0001.png", 1);
  Png("plate0001.png", 1);
  // The same PNG bytes under a name with no extension, so only the file's first bytes can select
  // the reader.
  const std::string no_ext = folder_.Write("plate.0001", FileBytes(folder_.File("plate0001.png")));
  EXPECT_EQ(Open(folder_.File("plate.0001.png"))->TypeCode(), kIflReaderType);
  EXPECT_EQ(Open(folder_.File("plate0001.png"))->TypeCode(), kIflReaderType);
  EXPECT_EQ(Open(no_ext)->TypeCode(), kIflReaderType);  // found by its first bytes
  // A list file holding one image path per line is also opened by the IFL reader.
  const std::string list = folder_.Write("clip.ifl", folder_.File("plate0001.png") + "\n");
  EXPECT_EQ(Open(list)->TypeCode(), kIflReaderType);
  // Movies without a reader here, missing files and unreadable images: no footage.
  EXPECT_EQ(Open(folder_.Write("take1.MOV", "movie"))->TypeCode(), kNullReaderType);
  EXPECT_EQ(Open(folder_.Write("a.mp4", "movie"))->TypeCode(), kNullReaderType);
  EXPECT_EQ(Open(folder_.File("gone.png"))->TypeCode(), kNullReaderType);
  // A file of two bytes with a PNG name is refused rather than opened as an image.
  EXPECT_EQ(Open(folder_.Write("bad.png", "xx"))->TypeCode(), kNullReaderType);
  // folder_.File only builds a path, as the missing gone.png above shows, so this reader comes
  // from the name alone; its 240 field becomes the frame count checked below.
  std::unique_ptr<Reader> empty = Open(folder_.File("empty_shot_1920_1080_1.77778_240_24"));
  EXPECT_EQ(empty->TypeCode(), kEmptyReaderType);
  EXPECT_EQ(empty->FrameCount(), 240);
}

TEST_F(MediaFactoriesTest, StillTypesByExtensionAndFirstBytes) {
  EXPECT_NE(StillReaderForType(".PNG"), nullptr);
  EXPECT_EQ(StillReaderForType(".xyz"), nullptr);
  // Each case pairs a file's first bytes with the type IdentifyImageBytes must give, empty meaning
  // no match; the explicit lengths keep embedded zero bytes that a C string would cut off.
  struct Case {
    std::string head;
    const char* type;
  } cases[] = {
      {"\x01\xDA\x01\x01", ".sgi"}, {"BM\x10\x00", ".bmp"},
      {"\x80\x2A\x5F\xD7", ".cin"}, {"SDPX", ".dpx"}, {"XPDS", ".dpx"},
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), ".jpg"},
      {std::string("\xFF\xD8\xFF\xE1\x00\x10Exif", 10), ""},
      {std::string("MM\x00\x2A", 4), ".tif"}, {std::string("II\x2A\x00", 4), ".tif"},
      {"\x89PNG", ".png"}, {"\x76\x2F\x31\x01", ".exr"}, {"8BPS", ".psd"}, {"????", ""},
  };
  for (const Case& c : cases) {
    const auto* head = reinterpret_cast<const unsigned char*>(c.head.data());
    EXPECT_STREQ(IdentifyImageBytes(head, int(c.head.size()), nullptr, 0), c.type) << c.type;
  }
  // A 26-byte tail with the marker text at offsets 8 to 24 and a zero last byte; its first 4 bytes
  // are zero, so only the tail can identify it.
  std::string tail(26, '\0');
  tail.replace(8, 17, "TRUEVISION-XFILE.");
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  EXPECT_STREQ(IdentifyImageBytes(t, 4, t, 26), ".tga");
}

TEST_F(MediaFactoriesTest, ANumberedFolderOpensAsAShotWhoseFramesTheFetcherDelivers) {
  // A cache budget of 2^28 bytes (268435456) for the duration of the test, so frame fetches are
  // not limited by the global setting.
  ScopedCacheBudget budget(int64_t{1} << 28);
  // Five frames numbered 1001 to 1005 with grey levels 40, 80, 120, 160 and 200.
  for (int n = 1; n <= 5; ++n) Png("shot." + std::to_string(1000 + n) + ".png", 40 * n);
  SceneStore scene;
  scene.SuppressUndo();
  // The node tables of every kind are created before the shot table, which the shot attributes
  // below are stored in.
  for (int kind = 0; kind < 16; ++kind) scene.NewNodeTab(kind);
  scene.NewNodeTab(SHOT, 0);
  SetStoreId(scene, 77, SHOT, 0, kShotUidAttr);
  SetStoreText(scene, folder_.File("shot.1001.png").c_str(), SHOT, 0, SHOT_NAME);
  SetStoreInt(scene, 0, SHOT, 0, SHOT_START);
  SetStoreInt(scene, 4, SHOT, 0, SHOT_END);
  SetStoreDouble(scene, 16.0 / 9.0, SHOT, 0, SHOT_ASPECT);
  SetStoreDouble(scene, 24, SHOT, 0, SHOT_RATE);
  SetStoreInt(scene, 5, SHOT, 0, SHOT_FRAMECNT);
  {
    // The table lives in its own scope so that its readers are released before FlushIdleReaders
    // runs.
    ShotRuntimeTable table;
    table.Rebuild(scene);
    ASSERT_EQ(table.Count(), 1);
    Reader* reader = table.At(0)->reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->TypeCode(), kIflReaderType);
    EXPECT_EQ(reader->FrameCount(), 5);
    EXPECT_EQ(reader->FirstFileNumber(), 1001);
    // Frames are fetched out of order, so the fetcher must map each frame number to its file, not
    // rely on reading in sequence.
    for (int32_t frame : {4, 0, 2, 3, 1}) {
      ImgBuffer* image = table.FetchFrame(0, frame, 0);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->Wid(), 16);
      uint16_t px[4];
      // Reads one pixel at x 3, y 5 as 16-bit RGBA; px[1] is green.
      image->GetRowRGBA64(3, 5, 1, px);
      // Frame f shows file 1001 + f with grey 40(f + 1); widened to 16 bits by times 257, frame 2
      // gives 120 * 257 = 30840, with one 8-bit step of tolerance.
      EXPECT_NEAR(px[1], 40 * (frame + 1) * 257, 257) << frame;
      image->Release();
    }
    table.Clear();
  }
  FlushIdleReaders();
  // Pairs with SuppressUndo above.
  scene.EndUndoSuppress();
}

}  // namespace
}  // namespace molt
