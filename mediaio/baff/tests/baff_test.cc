// The disk cache: its file layout, frames cached and served back identical, damaged files
// refused, and room made in the cache folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "foundation/file_utils.h"
#include "imaging/test_support/counting_reader.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/baff/baff_reader.h"
#include "mediaio/baff/disk_cache.h"

namespace molt {
namespace {

// 3000000 pixel bytes round up to 733 pages of 4096, giving 3002368 bytes a record; with records
// starting at 8192, three frames end at 8192 + 3 × 3002368 = 9015296.
TEST(BaffFormatTest, LayoutOfThreeFramesOfAMegapixel) {
  BaffHeader h;
  ASSERT_TRUE(h.Plan(PixelAccess{0, 1, 3, 1000, 1000, 3000, 0, 0}, 3));
  EXPECT_EQ(h.pixelBytes, 3000000);
  EXPECT_EQ(h.recordSize, 3002368);
  EXPECT_EQ(h.firstRecord, 8192);
  EXPECT_EQ(h.FileSize(), 9015296);
  std::vector<uint8_t> bytes(kBaffHeaderSize);
  h.sourcePath = "/footage/plate.mov";
  h.frameRate = 23.976;
  h.Write(bytes.data());
  EXPECT_EQ(std::memcmp(bytes.data(), "Baff", 4), 0);
  BaffHeader back;
  // Read checks the header against the actual file size and refuses a size even one byte larger.
  ASSERT_TRUE(back.Read(bytes.data(), h.FileSize()));
  EXPECT_EQ(back.sourcePath, "/footage/plate.mov");
  EXPECT_EQ(back.frameRate, 23.976);
  EXPECT_FALSE(back.Read(bytes.data(), h.FileSize() + 1));
}

TEST(BaffFormatTest, DamagedHeadersAreRefused) {
  BaffHeader h;
  ASSERT_TRUE(h.Plan(PixelAccess{1, 2, 3, 64, 32, 384, 1, 64}, 5));
  std::vector<uint8_t> good(kBaffHeaderSize);
  h.Write(good.data());
  struct Damage {
    int offset;
    int32_t value;
  } damages[] = {{0, 0},         {4, 7},           {8, 4},      {12, 2},  {16, 0},
                 {24, 100},      {28, 2},          {32, 10},    {336, 384 * 32 + 1},
                 {340, 0},       {344, 0},         {300, 4096}, {292, 0}, {304, -1}, {296, 4096}};
  // Each case overwrites one 32-bit field of a valid header, offset 0 being the "Baff" signature,
  // and every one must be refused.
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + d.offset, &d.value, 4);
    BaffHeader read;
    EXPECT_FALSE(read.Read(bad.data(), h.FileSize())) << "offset " << d.offset;
  }
}

TEST(DiskCacheTest, CachePathsKeepNumberedExtensions) {
  StringBuf folder("C:\\cache");
  // The drive letter and backslash folders are cut, the .mov extension is dropped, and a backslash
  // joins the name to the folder.
  EXPECT_EQ(DiskCachePath(folder, "D:\\shots\\plate.mov"), "C:\\cache\\plate.baff");
  EXPECT_EQ(DiskCachePath(folder, "/shots/plate.0001"), "C:\\cache\\plate.0001.baff");
  // A folder ending in a slash gets no added backslash, and a name with no dot is kept whole.
  EXPECT_EQ(DiskCachePath(StringBuf("/tmp/c/"), "clip"), "/tmp/c/clip.baff");
}

class BaffReaderTest : public ::testing::Test {
 protected:
  BaffReaderTest() {
    settings_.folder = StringBuf(folder_.path().c_str());
    // A minimum of 0 lets the small test shot be cached, since the default minimum is 1 GB.
    settings_.min_shot_gb = 0;
    footage_ = folder_.Write("plate.mov", "footage");
  }
  CountingReader* Source(bool eight_bit = false) {
    CountingReaderSpec spec;
    spec.frames = 6;
    spec.eight_bit = eight_bit;
    return new CountingReader(spec);
  }
  TempFolder folder_;
  DiskCacheSettings settings_;
  std::string footage_;
};

TEST_F(BaffReaderTest, CachedFramesReadBackIdenticalWithoutTheSource) {
  CountingReader* source = Source();
  Reader* reader = WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_);
  ASSERT_NE(reader, source);
  EXPECT_EQ(reader->TypeCode(), 'b');
  const FrameReadParams params = {0, -1, 0};
  std::vector<uint16_t> first(64 * 4), again(64 * 4);
  ImgBuffer* a = reader->ReadFrame(3, params);
  a->GetRowRGBA64(0, 5, 64, first.data());
  a->Release();
  // Frame 3 is now in the file, so a second read must not touch the source.
  const int reads = source->Reads(3);
  ImgBuffer* b = reader->ReadFrame(3, params);
  b->GetRowRGBA64(0, 5, 64, again.data());
  b->Release();
  EXPECT_EQ(source->Reads(3), reads);  // served from the file
  EXPECT_EQ(first, again);
  EXPECT_EQ(first[0], CountingReader::Value(3));
  // Outside the range: a placeholder of the shot's size.
  ImgBuffer* out = reader->ReadFrame(99, params);
  EXPECT_EQ(out->Wid(), 64);
  EXPECT_FALSE(out->GetPixelAccess(nullptr, nullptr, nullptr));
  out->Release();
  // Deleting the cache leaves plate.baff in the folder with frame 3 written.
  delete reader;
  // Opened as footage: the cached frame is there, the others are placeholders.
  BAFFReader footage;
  StringBuf path((folder_.path() + "/plate.baff").c_str());
  ASSERT_TRUE(footage.Open(path));
  ImgBuffer* c = footage.ReadFrame(3, params);
  c->GetRowRGBA64(0, 5, 64, again.data());
  EXPECT_EQ(first, again);
  c->Release();
  // Frame 2 was never read through the cache, so it comes back as a placeholder.
  ImgBuffer* missing = footage.ReadFrame(2, params);
  EXPECT_FALSE(missing->GetPixelAccess(nullptr, nullptr, nullptr));
  missing->Release();
}

TEST_F(BaffReaderTest, ReopeningAttachesAndAChangedSourceIsReadAgainOnce) {
  Reader* reader = WrapInDiskCache(Source(), StringBuf(footage_.c_str()), settings_);
  reader->ReadFrame(1, {0, -1, 0})->Release();
  delete reader;
  CountingReader* source = Source();
  // The second wrap attaches to the file left by the first, so frame 1 is read from that file.
  reader = WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_);
  reader->ReadFrame(1, {0, -1, 0})->Release();
  EXPECT_EQ(source->Reads(1), 0);
  delete reader;
  // A new write time on the footage makes the reopened cache drop its frames, so frame 1 is read
  // from the source once more.
  TempFolder::SetTime(footage_, 2000000000);
  source = Source();
  reader = WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_);
  reader->ReadFrame(1, {0, -1, 0})->Release();
  EXPECT_EQ(source->Reads(1), 1);  // emptied by the change
  delete reader;
  source = Source();
  reader = WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_);
  reader->ReadFrame(1, {0, -1, 0})->Release();
  EXPECT_EQ(source->Reads(1), 0);  // the new time was recorded
  delete reader;
  // Another layout (8-bit caching): the old file is replaced.
  source = Source(true);
  reader = WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_);
  ASSERT_NE(reader, source);
  reader->ReadFrame(1, {0, 0, 0})->Release();
  EXPECT_EQ(source->Reads(1), 1);
  delete reader;
}

TEST_F(BaffReaderTest, SizeLimitsAndDamagedFilesFallBackToTheSource) {
  CountingReader* source = Source();
  settings_.min_shot_gb = 1;
  // The reused source comes back unchanged each time: first the shot is under 1 GB, then no
  // estimate is below a 0 GB disk, then there is no folder.
  EXPECT_EQ(WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_), source);
  settings_.min_shot_gb = 0;
  settings_.max_disk_gb = 0;
  EXPECT_EQ(WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_), source);
  settings_.max_disk_gb = 250;
  settings_.folder.Clear();
  EXPECT_EQ(WrapInDiskCache(source, StringBuf(footage_.c_str()), settings_), source);
  delete source;
  // A damaged cache file opened as footage is refused.
  std::string bad = folder_.Write("bad.baff", std::string(9000, '\0'));
  BAFFReader reader;
  StringBuf path(bad.c_str());
  EXPECT_FALSE(reader.Open(path));
}

TEST_F(BaffReaderTest, MakingRoomSparesOpenCachesAndTheOneToKeep) {
  Reader* open = WrapInDiskCache(Source(), StringBuf(footage_.c_str()), settings_);
  std::string old1 = folder_.Write("old1.baff", std::string(1000, 'x'));
  std::string old2 = folder_.Write("old2.baff", std::string(1000, 'x'));
  TempFolder::SetTime(old1, 1000);
  TempFolder::SetTime(old2, 2000);
  // plate.baff is the oldest file but stays open in the wrapping reader.
  TempFolder::SetTime(folder_.path() + "/plate.baff", 10);  // the oldest, but open
  const double kb = 1024.0 / (1 << 30);
  const double open_kb = GetFileSize64((folder_.path() + "/plate.baff").c_str()) / 1024.0;
  // old2 is kept and not counted, and plate.baff counts but cannot be deleted. The sum, plate plus
  // old1's 1000 bytes, exceeds the budget of plate plus 512 bytes until old1 is deleted.
  EXPECT_TRUE(MakeDiskCacheRoom(settings_.folder, (open_kb + 0.5) * kb, StringBuf(old2.c_str())));
  EXPECT_EQ(access(old1.c_str(), F_OK), -1);
  EXPECT_EQ(access(old2.c_str(), F_OK), 0);
  EXPECT_EQ(access((folder_.path() + "/plate.baff").c_str(), F_OK), 0);
  // A budget of 0 cannot be met while plate.baff is open, so the call returns false.
  EXPECT_FALSE(MakeDiskCacheRoom(settings_.folder, 0, StringBuf("")));
  delete open;
}

}  // namespace
}  // namespace molt
