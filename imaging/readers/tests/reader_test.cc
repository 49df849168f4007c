// The reader base, the placeholder readers, the idle-reader cache and the factory seam.
#include "imaging/readers/reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/readers/placeholder_readers.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/scoped_prefs.h"
#include "imaging/test_support/temp_folder.h"

namespace molt {
namespace {

// A reader of one image per file that counts what happened to it.
struct Counts {
  int opened = 0;
  int destroyed = 0;
};
// Points at the running fixture's counts; it is set before any CountingReader exists and cleared
// only after the fixture has flushed the idle cache, because each destructor writes through it.
Counts* g_counts = nullptr;

class CountingReader : public Reader {
 public:
  // Each destruction is counted, so a test can tell a reader that was deleted (replaced, pushed
  // out or stale) from one that still waits in the cache.
  ~CountingReader() override { ++g_counts->destroyed; }
  bool Open(StringBuf& file_name) override {
    // Only the factory calls Open, so a reader handed out again from the idle cache leaves this
    // count unchanged.
    ++g_counts->opened;
    // Loads the per-frame side file beside the footage; FrameMetadataReachesTheFrames depends on
    // this call for the metadata that ApplyFrameMeta copies into each frame.
    ReadMetaFile(file_name.Text());
    return true;
  }
  int32_t Width() const override { return 4; }
  int32_t Height() const override { return 2; }
  double FrameRate() const override { return 25; }
  double Aspect() const override { return 2; }
  int32_t FrameCount() const override { return 1; }
  int32_t TypeCode() const override { return kIflReaderType; }
  // Each call builds a new 4 by 2 image, owned by the caller, and copies in the metadata row for
  // that frame index.
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    auto* image = new Generic24(4, 2, nullptr);
    ApplyFrameMeta(image, index);
    return image;
  }
};

Reader* CountingFactory(StringBuf& name) {
  // Returning null sends generated empty-shot names on to OpenPlaceholderReader, so an EmptyReader
  // still answers them while this factory is installed.
  if (IsEmptyShotName(name.Text())) return nullptr;  // leaves those to the placeholders
  auto* reader = new CountingReader;
  reader->Open(name);
  return reader;
}

class ReaderCacheTest : public ::testing::Test {
 protected:
  ReaderCacheTest() {
    g_counts = &counts_;
    // The previous factory is kept so the destructor can restore it.
    previous_ = SetReaderFactory(CountingFactory);
  }
  // FlushIdleReaders must run before g_counts is cleared, since deleting the cached
  // CountingReaders writes through it; flushing also keeps the program-wide cache from carrying
  // readers into the next test.
  ~ReaderCacheTest() override {
    FlushIdleReaders();
    SetReaderFactory(previous_);
    g_counts = nullptr;
  }

  // Every footage file gets the same fixed time, so a reader's recorded time matches the file
  // until a test changes that time on purpose.
  StringBuf Footage(const std::string& name) {
    std::string path = folder_.Write(name, "frame");
    TempFolder::SetTime(path, 1000000);
    return StringBuf(path.c_str());
  }
  std::vector<std::string> IdleNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < IdleReaderCount(); ++i) {
      StringBuf n;
      IdleReaderAt(i)->GetName(&n);
      // Skips the folder path and its separator, leaving bare names such as "c.png".
      names.push_back(n.Text() + folder_.path().size() + 1);
    }
    return names;
  }

  ScopedPrefs prefs_;
  TempFolder folder_;
  Counts counts_;
  ReaderFactory previous_;
};

TEST_F(ReaderCacheTest, EmptyNameGivesAnUnmarkedNullReader) {
  StringBuf empty;
  Reader* reader = AcquireReader(empty);
  EXPECT_EQ(reader->TypeCode(), kNullReaderType);
  EXPECT_EQ(reader->Client(), nullptr);
  // An empty name has no file, so the reader is never unchanged on disk and ReleaseReader deletes
  // it.
  EXPECT_FALSE(reader->IsUnchangedOnDisk());
  ReleaseReader(reader);  // destroyed, not cached
  EXPECT_EQ(IdleReaderCount(), 0);
}

TEST_F(ReaderCacheTest, KeepsTheLastThreeMostRecentFirst) {
  std::vector<Reader*> readers;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
    StringBuf path = Footage(name);
    readers.push_back(AcquireReader(path));
    EXPECT_EQ(readers.back()->Client(), ReaderCacheClient());
  }
  // Releasing a, b, c, d in turn puts each at the front; d arrives with three already waiting, so
  // the oldest, a, is deleted, which is the single destruction counted below.
  for (Reader* reader : readers) ReleaseReader(reader);
  EXPECT_EQ(IdleNames(), (std::vector<std::string>{"d.png", "c.png", "b.png"}));
  EXPECT_EQ(counts_.destroyed, 1);

  // Acquiring again takes the idle reader without opening anything.
  StringBuf c = Footage("c.png");
  // Footage rewrote the file, and the time is set back to the value recorded at opening, so
  // IsUnchangedOnDisk holds and the idle reader is returned rather than a new one opened.
  TempFolder::SetTime(c.Text(), 1000000);
  Reader* again = AcquireReader(c);
  EXPECT_EQ(again, readers[2]);
  EXPECT_EQ(counts_.opened, 4);
  // The reused reader leaves the cache while the others keep their order.
  EXPECT_EQ(IdleNames(), (std::vector<std::string>{"d.png", "b.png"}));
  ReleaseReader(again);
  EXPECT_EQ(IdleNames(), (std::vector<std::string>{"c.png", "d.png", "b.png"}));
}

TEST_F(ReaderCacheTest, ChangedFilesAreNotReused) {
  StringBuf path = Footage("shot.png");
  Reader* first = AcquireReader(path);
  // With the file time now differing from the recorded one, ReleaseReader deletes the reader
  // instead of caching it.
  TempFolder::SetTime(path.Text(), 2000000);  // rewritten after it was named
  ReleaseReader(first);
  EXPECT_EQ(IdleReaderCount(), 0);
  EXPECT_EQ(counts_.destroyed, 1);

  Reader* second = AcquireReader(path);
  ReleaseReader(second);
  ASSERT_EQ(IdleReaderCount(), 1);
  TempFolder::SetTime(path.Text(), 3000000);
  // The idle reader is taken out, deleted after the lock is dropped, and a new one is opened:
  // three opens in all (first, second, third).
  Reader* third = AcquireReader(path);  // the idle one changed: destroyed, a new one opened
  EXPECT_EQ(counts_.destroyed, 2);
  EXPECT_EQ(counts_.opened, 3);
  // Deleted directly, so nothing goes back into the cache.
  delete third;

  // A file that disappears counts as changed.
  Reader* gone = AcquireReader(path);
  // Without the file, the reader counts as changed and ReleaseReader deletes it.
  remove(path.Text());
  ReleaseReader(gone);
  EXPECT_EQ(IdleReaderCount(), 0);
}

TEST_F(ReaderCacheTest, ReplacesAnIdleReaderOfTheSameName) {
  StringBuf path = Footage("same.png");
  Reader* a = AcquireReader(path);
  Reader* b = AcquireReader(path);  // a second shot on the same footage
  // a waits in the cache until b, of the same name, is released; b replaces it, so a is the one
  // destruction.
  ReleaseReader(a);
  ReleaseReader(b);
  EXPECT_EQ(IdleReaderCount(), 1);
  EXPECT_EQ(IdleReaderAt(0), b);
  EXPECT_EQ(counts_.destroyed, 1);
}

TEST_F(ReaderCacheTest, GeneratedEmptyShotsNeedNoFile) {
  // The file part reads as width, height, aspect, frame count and rate; no such folder or file
  // needs to exist.
  StringBuf name("/nowhere/empty_shot_1920_1080_1.7778_250_24");
  Reader* reader = AcquireReader(name);
  EXPECT_EQ(reader->TypeCode(), kEmptyReaderType);
  EXPECT_EQ(reader->Width(), 1920);
  EXPECT_DOUBLE_EQ(reader->Aspect(), 1.7778);
  EXPECT_EQ(reader->FrameCount(), 250);
  EXPECT_DOUBLE_EQ(reader->FrameRate(), 24);
  // An EmptyReader counts as unchanged without any file, so it is cached on release and handed
  // back at the next acquire.
  EXPECT_TRUE(reader->IsUnchangedOnDisk());
  ReleaseReader(reader);
  EXPECT_EQ(IdleReaderCount(), 1);
  // The acquire removes it from the cache again, so deleting it here leaves no dangling entry.
  EXPECT_EQ(AcquireReader(name), reader);
  delete reader;

  // A missing file for which no reader exists gives the null reader.
  SetReaderFactory(nullptr);
  StringBuf missing("/nowhere/clip.mov");
  std::unique_ptr<Reader> none(AcquireReader(missing));
  EXPECT_EQ(none->TypeCode(), kNullReaderType);
}

TEST_F(ReaderCacheTest, FrameMetadataReachesTheFrames) {
  StringBuf path = Footage("plate.0001.png");
  // Rows count from frame 0: frame 1 gets iso 200 and keeps focal 35 from the row above; frame 2
  // has no row and gets no metadata.
  folder_.Write("plate.0001_meta.txt", "iso\tfocal\n100\t35\n200\n");
  std::unique_ptr<Reader> reader(AcquireReader(path));
  const FrameReadParams params = {0, -1, 0.0};
  std::unique_ptr<ImgBuffer> frame1(reader->ReadFrame(1, params));
  EXPECT_STREQ(frame1->MetaValue("iso"), "200");
  EXPECT_STREQ(frame1->MetaValue("focal"), "35");
  std::unique_ptr<ImgBuffer> frame2(reader->ReadFrame(2, params));
  EXPECT_EQ(frame2->MetaCount(), 0);
  // A null image or a negative index leaves everything as it was.
  reader->ApplyFrameMeta(nullptr, 0);
  reader->ApplyFrameMeta(frame2.get(), -1);
  EXPECT_EQ(frame2->MetaCount(), 0);
}

TEST(PlaceholderReadersTest, EmptyShotNames) {
  ScopedPrefs prefs;
  struct Case {
    const char* name;
    bool opens;
    int32_t width, height, frames;
    double aspect, rate;
  };
  // Fields are name, whether Open succeeds, width, height, frame count, aspect and rate; an aspect
  // of -2 reads as 4.0, while a short, trailing-underscore, oversized, zero, negative or
  // non-numeric field makes Open fail.
  const Case cases[] = {
      {"empty_shot_1000_500_-2_20_25", true, 1000, 500, 20, 4.0, 25},
      {"empty_shot_1000_500_2_20_25", true, 1000, 500, 20, 2.0, 25},
      {"empty_shot_1920_1080_1.7778_250_24.5", true, 1920, 1080, 250, 1.7778, 24.5},
      {"empty_shot_1000_500_0_20_25", true, 1000, 500, 20, 0.0, 25},
      {"empty_shot_1000_500_2_20", false},
      {"empty_shot_1000_500_2_20_", false},
      {"empty_shot_99999999999_500_2_20_25", false},  // does not fit
      {"empty_shot_0_500_2_20_25", false},
      {"empty_shot_1000_-5_2_20_25", false},
      {"empty_shot_1000_500_2_-1_25", false},
      {"empty_shot_a_500_2_20_25", false},
      {"shot_1000_500_2_20_25", false},
  };
  for (const Case& c : cases) {
    EmptyReader reader;
    StringBuf name(c.name);
    ASSERT_EQ(reader.Open(name), c.opens) << c.name;
    if (!c.opens) {
      // A failed Open leaves every value at its default, width 1920 among them.
      EXPECT_EQ(reader.Width(), 1920);  // the defaults stay
      continue;
    }
    EXPECT_EQ(reader.Width(), c.width);
    EXPECT_EQ(reader.Height(), c.height);
    EXPECT_EQ(reader.FrameCount(), c.frames);
    EXPECT_DOUBLE_EQ(reader.Aspect(), c.aspect);
    EXPECT_DOUBLE_EQ(reader.FrameRate(), c.rate);
    EXPECT_EQ(reader.TypeCode(), kEmptyReaderType);
    std::unique_ptr<ImgBuffer> frame(reader.ReadFrame(7, {0, 0, 0}));
    EXPECT_EQ(frame->Wid(), c.width);
    EXPECT_EQ(frame->GetPixelAccess(nullptr, nullptr, nullptr), 0);
  }
}

TEST(PlaceholderReadersTest, NullReaderFollowsTheDefaultRate) {
  ScopedPrefs prefs;
  NullReader reader;
  StringBuf name("anything");
  EXPECT_TRUE(reader.Open(name));
  EXPECT_EQ(reader.FrameRate(), 24.0);
  prefs.SetDouble(kDefaultFpsPref, 30.0);
  // The rate follows the kDefaultFpsPref preference on each call rather than being fixed at Open:
  // 24 by default, 30 once the preference changes.
  EXPECT_EQ(reader.FrameRate(), 30.0);
  EXPECT_DOUBLE_EQ(reader.Aspect(), 1920.0 / 1080.0);
  EXPECT_EQ(reader.FrameCount(), 10);
  EXPECT_TRUE(reader.IsThreadSafe());
  EXPECT_EQ(reader.FrameFileName(0), nullptr);
  EXPECT_EQ(reader.FirstFileNumber(), 0);
  StringBuf relocated("x");
  EXPECT_EQ(reader.ConfirmRelocation(nullptr, relocated), 0);
  std::unique_ptr<ImgBuffer> frame(reader.ReadFrame(3, {1, 2, 0.5}));
  EXPECT_EQ(frame->Hei(), 1080);
}

TEST(ReaderTest, NamesAreComparedByteForByte) {
  NullReader reader;
  reader.SetName(StringBuf("/a/Clip.mov"));
  // Names compare byte for byte: case matters and a longer name with the same prefix does not
  // match.
  EXPECT_TRUE(reader.IsSameFile(StringBuf("/a/Clip.mov")));
  EXPECT_FALSE(reader.IsSameFile(StringBuf("/a/clip.mov")));
  EXPECT_FALSE(reader.IsSameFile(StringBuf("/a/Clip.mov2")));
  EXPECT_FALSE(reader.IsUnchangedOnDisk());  // no such file
  // Only the file part after a drive or folder separator is tested, so a folder called empty_shot_
  // does not count.
  EXPECT_TRUE(IsEmptyShotName("C:empty_shot_1"));
  EXPECT_TRUE(IsEmptyShotName("X:\\a\\empty_shot_1"));
  EXPECT_FALSE(IsEmptyShotName("/a/empty_shot_/clip"));
}

}  // namespace
}  // namespace molt
