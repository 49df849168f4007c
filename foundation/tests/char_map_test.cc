/*
 * Checks the font character map: the built-in table's order and entry sizes, and the reading of
 * map files, which skips a byte-order mark and bad lines, merges, resorts and counts rows. The
 * fixture gives each test a fresh temporary directory and clears any map read earlier, so each
 * test starts from the built-in table. A headless UI records beeps and dialogs, so a failed check
 * shows up in its log instead of stopping the test.
 */
#include "foundation/char_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/check.h"
#include "foundation/ui_services.h"
#include "foundation/utf8_1252_table.h"

namespace molt {
namespace {

class CharMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, a map read by an earlier test would replace the built-in table.
    ClearCharMapForTest();
    char dir[] = "/tmp/char_map_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    ClearCharMapForTest();
    // A failed check in a test can silence later ones, so that state is reset too.
    ResetAssertionsSilencedForTest();
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const char* name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  std::string dir_;
  HeadlessUi ui_;
  // Declared after ui_, so the headless UI exists before it is installed and stays installed for
  // the whole test.
  ScopedUi scope_{&ui_};
};

TEST_F(CharMapTest, BuiltInTableHasItsRowsInOrder) {
  int32_t rows = 0;
  const CharMapEntry* map = FontCharMap(&rows);
  EXPECT_EQ(map, Utf8To1252Table);
  ASSERT_EQ(rows, 815);
  EXPECT_EQ(Utf8To1252Table[0].code, 0x01);
  for (int32_t i = 0; i < rows; ++i) {
    if (i > 0) {
      // Codes must rise strictly, so the rows are sorted and hold no duplicate codes.
      ASSERT_LT(map[i - 1].code, map[i].code) << i;
    }
    size_t n = std::strlen(map[i].bytes);
    ASSERT_TRUE(n >= 1 && n <= 3) << std::hex << map[i].code;
  }
  // The code page's own characters map to their bytes.
  auto find = [&](int32_t code) -> std::string {
    for (int32_t i = 0; i < rows; ++i) {
      if (map[i].code == code) return map[i].bytes;
    }
    return "<none>";
  };
  EXPECT_EQ(find(0x20AC), "\x80");
  EXPECT_EQ(find(0x2122), "\x99");
  EXPECT_EQ(find(0x00E9), "\xE9");
  EXPECT_EQ(find(0x009D), "\x9D");
  EXPECT_EQ(find(0x33A0), "cm\xB2");
  EXPECT_EQ(find(0xFB05), "t");
  EXPECT_EQ(find(0x0080), "<none>");
}

TEST_F(CharMapTest, ReadsTheMapFileAndSortsIt) {
  std::string path = Write("font.map",
                           "\xEF\xBB\xBF" "e9 8200e9\r\n"  // a byte-order mark, then 82 E9
                           "41\t4142\n"
                           "not a line\n"
                           "42\n"             // no bytes
                           "44 zz\n"          // not hexadecimal
                           "3a 3a\n");
  // Six lines give three rows: the lines with no bytes, with non-hex digits, or with nothing to
  // split are dropped without a dialog.
  EXPECT_EQ(ReadCharMap(path.c_str()), 3);
  int32_t rows = 0;
  const CharMapEntry* map = FontCharMap(&rows);
  ASSERT_EQ(rows, 3);
  EXPECT_EQ(map[0].code, 0x3A);
  EXPECT_EQ(map[1].code, 0x41);
  EXPECT_STREQ(map[1].bytes, "AB");
  EXPECT_EQ(map[2].code, 0xE9);
  EXPECT_STREQ(map[2].bytes, "\x82\xE9");
  EXPECT_TRUE(ui_.TakeLog().empty());

  // A second file adds to the first.
  EXPECT_EQ(ReadCharMap(Write("more.map", "20 20\n").c_str()), 4);
  EXPECT_EQ(FontCharMap(&rows)[0].code, 0x20);
  EXPECT_EQ(ReadCharMap((dir_ + "/missing.map").c_str()), 0);
}

TEST_F(CharMapTest, OddDigitCountIsAFailedCheck) {
  // Three digits cannot form whole bytes, so that line raises a failed check and only the second
  // line counts.
  EXPECT_EQ(ReadCharMap(Write("odd.map", "43 123\n44 44\n").c_str()), 1);
  bool reported = false;
  for (const auto& asked : ui_.TakeLog()) {
    if (asked.kind == "assert" && asked.text.find("(istr.Len() & 1) == 0") != std::string::npos) {
      reported = true;
    }
  }
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace molt
