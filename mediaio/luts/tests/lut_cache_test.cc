// The program-wide table cache: sharing by key, damaged files reported once, rescans.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "foundation/check.h"
#include "foundation/ui_services.h"
#include "imaging/requests/request_tables.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/luts/color_lut_cache.h"

namespace molt {
namespace {

class LutCacheTest : public ::testing::Test {
 protected:
  // Clearing the program-wide cache both on entry and on exit keeps the tables and the remembered
  // failures of one test out of the next. scope_ is built from ui_, so the messages the cache
  // shows during a test can be counted in ui_'s log.
  LutCacheTest() : scope_(&ui_) { cache().Clear(); }
  ~LutCacheTest() override { cache().Clear(); }
  static ColorLutCache& cache() { return ColorLutCache::Instance(); }
  // The log is taken, not just read, so each call counts only what happened since the last call.
  // That is why the count reads 1 after the first failure and then 0 after five more.
  int Messages() {
    int n = 0;
    for (const auto& asked : ui_.TakeLog()) n += asked.kind == "message";
    return n;
  }
  // A two-by-two-by-two ".cube" text: the size line, the caller's first row, then seven rows of "1
  // 1 1", eight rows in all.
  std::string Grid(const char* first_row) {
    std::string text = "LUT_3D_SIZE 2\n";
    text += first_row;
    for (int i = 1; i < 8; ++i) text += "1 1 1\n";
    return text;
  }

  // Members are built in declaration order, so ui_ exists before scope_ takes its address.
  HeadlessUi ui_;
  ScopedUi scope_;
  TempFolder folder_;
};

TEST_F(LutCacheTest, AcquireSharesOneTableByPath) {
  StringBuf path(folder_.Write("look.cube", Grid("0 0 0\n")).c_str());
  ColorLut* a = cache().Acquire(path);
  ColorLut* b = cache().Acquire(path);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // Three references: the one the cache keeps, plus one for each Acquire. After both releases only
  // the cache's reference is left.
  EXPECT_EQ(a->RefCount(), 3);  // the cache and two callers
  EXPECT_EQ(a->key, path);
  ColorLut::Release(a);
  ColorLut::Release(b);
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(cache().Count(), 1);
  // An empty key and a missing file both give null, and neither shows a message.
  EXPECT_EQ(cache().Acquire(StringBuf("")), nullptr);
  EXPECT_EQ(cache().Acquire(StringBuf(folder_.File("missing.cube").c_str())), nullptr);
  EXPECT_EQ(Messages(), 0);
}

TEST_F(LutCacheTest, DamagedFileIsReportedOnceUntilItChanges) {
  // A grid size of 1 is refused, so the read fails with a warning.
  std::string file = folder_.Write("bad.cube", "LUT_3D_SIZE 1\n");
  StringBuf path(file.c_str());
  EXPECT_EQ(cache().Acquire(path), nullptr);
  EXPECT_EQ(Messages(), 1);
  // Further attempts on the unchanged file fail silently: the failure is remembered and not
  // reported again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cache().Acquire(path), nullptr);
  EXPECT_EQ(Messages(), 0);
  // Mended on disk: read again.
  folder_.Write("bad.cube", Grid("0 0 0\n"));
  // The new file time is what tells the cache the file changed. The mended file then loads without
  // a message.
  TempFolder::SetTime(file, 2000000000);
  ColorLut* mended = cache().Acquire(path);
  ASSERT_TRUE(mended);
  ColorLut::Release(mended);
  EXPECT_EQ(Messages(), 0);
}

TEST_F(LutCacheTest, DamagedFileFoundOnAWorkerThreadGoesToTheLog) {
  StringBuf path(folder_.Write("worker.cube", "nonsense here\n").c_str());
  std::thread worker([&] {
    // On a thread marked this way no message reaches ui_. The test expects a count of 0 even
    // though the file is damaged.
    MarkThreadWithoutDialogs();
    EXPECT_EQ(cache().Acquire(path), nullptr);
  });
  worker.join();
  EXPECT_EQ(Messages(), 0);  // no box from the worker
}

TEST_F(LutCacheTest, RescanKeepsUnchangedTablesAndDropsOthers) {
  std::string warm = folder_.Write("Warm.cube", Grid("0 0 0\n"));
  std::string cold = folder_.Write("Cold.3dl", "0 4095\n0 0 0\n");
  // Each ColorMapFile pairs a key with a path. The keys come from this list, not from the file
  // names.
  std::vector<ColorMapFile> list = {{StringBuf("Warm"), StringBuf(warm.c_str())},
                                    {StringBuf("Cold"), StringBuf(cold.c_str())}};
  cache().Rescan(list);
  std::vector<StringBuf> keys = cache().Keys();
  ASSERT_EQ(keys.size(), 2u);
  // Keys come back in byte order, so "Cold" precedes "Warm" ('C' < 'W').
  EXPECT_EQ(keys[0], "Cold");  // byte order
  ColorLut* before = cache().Acquire(StringBuf("Warm"));
  ASSERT_TRUE(before);
  cache().Rescan(list);
  ColorLut* after = cache().Acquire(StringBuf("Warm"));
  // An unchanged file is kept across a rescan, so the very same table comes back.
  EXPECT_EQ(before, after);  // not read again
  ColorLut::Release(after);
  // A changed file is read again; the holder keeps the old table alive.
  TempFolder::SetTime(warm, 2000000000);
  // Rescanning with only Warm drops Cold, which leaves one entry. Warm's changed time makes it
  // read again.
  cache().Rescan({list[0]});
  after = cache().Acquire(StringBuf("Warm"));
  EXPECT_NE(before, after);
  EXPECT_EQ(cache().Count(), 1);
  // The cache no longer holds the old table, so the only reference left is the one from the first
  // Acquire.
  EXPECT_EQ(before->RefCount(), 1);
  ColorLut::Release(before);
  ColorLut::Release(after);
}

TEST_F(LutCacheTest, ReloadOfAVanishedFileRemovesTheEntry) {
  std::string file = folder_.Write("gone.cube", Grid("0 0 0\n"));
  cache().AddFile(file.c_str());
  ASSERT_EQ(cache().Count(), 1);
  std::remove(file.c_str());
  // Reload takes an index into the cache's entries. The vanished file's entry goes, and an index
  // past the end does nothing.
  cache().Reload(0);
  EXPECT_EQ(cache().Count(), 0);
  cache().Reload(5);  // outside the table: nothing
}

TEST_F(LutCacheTest, FrameRequestsFindTablesThroughTheSeam) {
  // Frame requests reach the cache through the services installed here. The two releases balance
  // the acquire and the add_ref. Clearing the services afterwards stops later tests from reaching
  // this cache.
  InstallColorLutServices();
  StringBuf path(folder_.Write("seam.cube", Grid("0 0 0\n")).c_str());
  void* table = ColorTables()->acquire(path);
  ASSERT_TRUE(table);
  ColorTables()->add_ref(table);
  ColorTables()->release(table);
  ColorTables()->release(table);
  SetColorTableServices(nullptr);
}

}  // namespace
}  // namespace molt
