// The tuning-constant store: codes, the text form, lookups and duplicates, and the cache in
// both byte orders, damaged caches included.
#include "tracking/config/config_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace molt {
namespace {

// Each test gets a fresh folder from mkdtemp under /tmp, removed with all its contents when the
// test ends.
class ConfigFilesTest : public ::testing::Test {
 protected:
  ConfigFilesTest() {
    char pattern[] = "/tmp/molt_config_XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~ConfigFilesTest() override { std::filesystem::remove_all(folder_); }

  std::string Write(const char* name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    // Binary mode, so zero bytes and line ends reach the file unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes, zero bytes included.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string folder_;
};

TEST_F(ConfigFilesTest, CodesAndTheirTexts) {
  EXPECT_EQ(ConfigCode("m1st"), 0x6D317374);
  EXPECT_EQ(ConfigCode("def"), 0x00646566);
  // Only the last four characters survive the shifts, so a five-letter name collides with its
  // tail.
  EXPECT_EQ(ConfigCode("abcde"), ConfigCode("bcde"));
  EXPECT_EQ(ConfigCodeText(0x00646566), "def");
  EXPECT_EQ(ConfigCode("\xE9"), -23);  // a character above 127 sets every bit above it
}

TEST_F(ConfigFilesTest, TextFormLinesAndLookups) {
  const std::string path = Write("config.txt",
                                 "# a comment\n"
                                 "  \t# another\n"
                                 "top 4\n"
                                 "config 'abcde'\n"
                                 "mest 2\n"
                                 "mest 3\n"
                                 "half 2.5\n"
                                 "neg -0.5\n"
                                 "name \"Fast pans\"\n"
                                 "open \"no end\n"
                                 "mode 'abcd'\n"
                                 "config 12\n"
                                 "empty ''\n"
                                 "nothing here at all\n");
  ConfigStore store;
  ASSERT_TRUE(store.LoadText(path.c_str()));
  // The set line 'abcde' keeps only its last four characters, so that set is ConfigCode("bcde").
  const int32_t def = ConfigCode("def"), set = ConfigCode("bcde");
  EXPECT_EQ(store.GetInt(def, ConfigCode("top")), 4);
  EXPECT_EQ(store.GetInt(set, ConfigCode("mest")), 2);  // the first definition wins
  // 2.5 rounds to even, giving 2; -0.5 likewise gives 0.
  EXPECT_EQ(store.GetInt(set, ConfigCode("half")), 2);
  EXPECT_EQ(store.GetInt(set, ConfigCode("neg")), 0);
  EXPECT_DOUBLE_EQ(store.GetDouble(set, ConfigCode("half")), 2.5);
  EXPECT_STREQ(store.GetText(set, ConfigCode("name")), "Fast pans");
  // The unclosed quote runs to the line's end, keeping the newline fgets left in.
  EXPECT_STREQ(store.GetText(set, ConfigCode("open")), "no end\n");
  // "mode 'abcd'" stores ConfigCode("abcd"), 0x61626364, as a number with no text.
  EXPECT_EQ(store.GetInt(set, ConfigCode("mode")), 1633837924);
  EXPECT_EQ(store.GetText(set, ConfigCode("mode")), nullptr);
  // "config 12" has no quote, so it falls through to the number form, named by the last four
  // letters of "config".
  EXPECT_EQ(store.GetInt(set, ConfigCode("nfig")), 12);
  // `''` has an empty quoted part, and the last line has neither a number nor a quote after its
  // first word, so neither adds an entry.
  EXPECT_FALSE(store.Has(set, ConfigCode("empty")));
  EXPECT_FALSE(store.Has(set, ConfigCode("nothing")));
  EXPECT_EQ(store.GetInt(set, ConfigCode("none")), 0);
  EXPECT_EQ(store.GetText(set, ConfigCode("none")), nullptr);

  // Setting removes only the first of two definitions; the older second then answers.
  store.SetDouble(set, ConfigCode("mest"), 7);
  EXPECT_EQ(store.GetInt(set, ConfigCode("mest")), 3);
  EXPECT_TRUE(store.Remove(set, ConfigCode("mest")));
  EXPECT_EQ(store.GetInt(set, ConfigCode("mest")), 7);

  // Prefilled with 99 to show that List clears the vector first.
  std::vector<int32_t> sets = {99};
  EXPECT_EQ(store.List(ConfigCode("name"), &sets), 1);
  EXPECT_EQ(sets[0], set);
  EXPECT_EQ(store.List(ConfigCode("zzzz"), &sets), 0);
  EXPECT_TRUE(sets.empty());
  // A missing file is the only way LoadText returns false.
  EXPECT_FALSE(store.LoadText((folder_ + "/missing.txt").c_str()));
}

TEST_F(ConfigFilesTest, TextFormWrittenReadsBackTheSame) {
  ConfigStore store;
  store.SetDouble(ConfigCode("glob"), ConfigCode("dcor"), 5);
  store.SetDouble(ConfigCode("fast"), ConfigCode("schx"), 0.0375);
  // The quotes and the tab cannot survive the text form and come back as '_'.
  store.AppendText(ConfigCode("fast"), ConfigCode("name"), "Say \"hi\"\tnow");
  const std::string path = folder_ + "/shotpreset.txt";
  ASSERT_TRUE(store.WriteText(path.c_str()));
  ConfigStore again;
  ASSERT_TRUE(again.LoadText(path.c_str()));
  EXPECT_EQ(again.GetInt(ConfigCode("glob"), ConfigCode("dcor")), 5);
  EXPECT_DOUBLE_EQ(again.GetDouble(ConfigCode("fast"), ConfigCode("schx")), 0.0375);
  EXPECT_STREQ(again.GetText(ConfigCode("fast"), ConfigCode("name")), "Say _hi__now");
}

TEST_F(ConfigFilesTest, CacheInBothByteOrders) {
  ConfigStore store;
  store.SetDouble(77, ConfigCode("mest"), 2);
  store.SetDouble(77, ConfigCode("schx"), -0.125);
  store.AppendText(77, ConfigCode("name"), "Slow");
  const std::string path = folder_ + "/config.bin";
  ASSERT_TRUE(store.WriteCache(path.c_str()));
  const std::string bytes = Read(path);
  ASSERT_EQ(bytes.substr(0, 4), std::string("gfcs"));
  // The magic, three 20-byte entry headers, and "Slow" with its zero byte.
  ASSERT_EQ(int(bytes.size()), 4 + 3 * 20 + 5);

  // The same entries as the other byte order writes them.
  std::string swapped = bytes;
  auto flip = [&](size_t at, size_t n) { std::reverse(swapped.begin() + at, swapped.begin() + at + n); };
  flip(0, 4);
  for (size_t at = 4; at < swapped.size();) {
    uint32_t len;
    // Lengths come from the unflipped copy, so the walk finds each entry while swapped is being
    // changed.
    std::memcpy(&len, bytes.data() + at + 16, 4);
    flip(at, 4);
    flip(at + 4, 4);
    flip(at + 8, 8);
    flip(at + 16, 4);
    at += 20 + len;
  }
  // Both byte orders must load to the same values.
  for (const std::string& file : {bytes, swapped}) {
    ConfigStore read;
    std::string error;
    ASSERT_TRUE(read.LoadCache(Write("c.bin", file).c_str(), &error)) << error;
    EXPECT_EQ(read.GetInt(77, ConfigCode("mest")), 2);
    EXPECT_DOUBLE_EQ(read.GetDouble(77, ConfigCode("schx")), -0.125);
    EXPECT_STREQ(read.GetText(77, ConfigCode("name")), "Slow");
  }
}

TEST_F(ConfigFilesTest, DamagedCachesAreRefusedWhole) {
  ConfigStore store;
  store.AppendText(1, 3, "text");  // one entry: its length field 9 bytes from the end
  const std::string path = folder_ + "/config.bin";
  ASSERT_TRUE(store.WriteCache(path.c_str()));
  const std::string good = Read(path);
  std::string long_text = good;
  // L becomes 100 while only 5 bytes follow it.
  long_text[good.size() - 5 - 4] = 100;  // L of the text entry: past the end
  std::string no_end = good;
  no_end[good.size() - 1] = 'x';  // the text's zero byte
  // A wrong magic, an entry cut after 18 bytes, the too-long text, the missing zero byte, and a
  // file shorter than the magic.
  const std::string cases[] = {"abcd" + good.substr(4), good.substr(0, 22), long_text, no_end,
                               "gf"};
  for (const std::string& bytes : cases) {
    ConfigStore read;
    // One entry is already present, so a refused load must leave the count at 1.
    read.SetDouble(9, 9, 9);
    std::string error;
    EXPECT_FALSE(read.LoadCache(Write("bad.bin", bytes).c_str(), &error));
    EXPECT_NE(error.find("bad.bin"), std::string::npos) << error;
    EXPECT_EQ(read.EntryCount(), 1);  // unchanged
  }
  // A few bytes beyond the last entry end the list.
  ConfigStore read;
  // Two leftover bytes are fewer than 4, so the loop stops and the load succeeds.
  EXPECT_TRUE(read.LoadCache(Write("tail.bin", good + "ab").c_str()));
  EXPECT_EQ(read.EntryCount(), 1);
}

TEST_F(ConfigFilesTest, StartUpReadsTheTextOrElseTheCache) {
  Write("config.txt", "config 'afsl'\nmndf 6\n");
  ASSERT_TRUE(LoadTuningConstants(folder_.c_str()));
  EXPECT_EQ(TuningStore().GetInt(ConfigCode("afsl"), ConfigCode("mndf")), 6);
  // The tuning store is program-wide and LoadText appends, so each phase clears it first.
  TuningStore().Clear();
  std::filesystem::remove(folder_ + "/config.txt");
  ASSERT_TRUE(LoadTuningConstants(folder_.c_str()));  // from the cache written above
  EXPECT_EQ(TuningStore().GetInt(ConfigCode("afsl"), ConfigCode("mndf")), 6);
  TuningStore().Clear();
  // An empty text still opens, so start-up succeeds and rewrites the cache to the magic alone.
  Write("config.txt", "");
  ASSERT_TRUE(LoadTuningConstants(folder_.c_str()));
  EXPECT_EQ(Read(folder_ + "/config.bin"), std::string("gfcs"));
  // Leaves the shared store empty for later tests.
  TuningStore().Clear();
}

}  // namespace
}  // namespace molt
