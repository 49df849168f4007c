// Stepping sequence names and finding frame numbers in names.
#include "imaging/sequences/file_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/string_buf.h"

namespace molt {
namespace {

TEST(FileNumbersTest, StepsToTheNextName) {
  struct Case {
    const char* name;
    const char* next;
  };
  const Case cases[] = {
      {"img0099", "img0100"},
      {"img999", "img1000"},
      {"img", "img1"},
      {"img0099.jpg", "img0100.jpg"},
      {"img999.jpg", "img1000.jpg"},
      {"img.jpg", "img1.jpg"},
      {"img9999.jpg", "img10000.jpg"},
      {"shot.0001", "shot.0002"},  // digits after the last dot are the number
      {"shot.0009.dpx", "shot.0010.dpx"},
      {"/a.b/img", "/a.b/img1"},  // a dot in a folder is no extension
      {"C:\\a.b\\img7", "C:\\a.b\\img8"},
      {"/a/9", "/a/10"},
      {"/a/9.png", "/a/10.png"},
      {"9", "10"},
      {"", "1"},
      {"clip.", "clip.1"},  // a trailing dot: no extension
      {"12345678901234567890123.tif", "12345678901234567890124.tif"},  // no overflow
      {"99999999999999999999.tif", "100000000000000000000.tif"},
  };
  for (const Case& c : cases) {
    StringBuf s(c.name);
    s.IncrementFileNumber();
    EXPECT_STREQ(s.Text(), c.next) << c.name;
    char buffer[kNameBufferSize];
    snprintf(buffer, sizeof(buffer), "%s", c.name);
    ASSERT_TRUE(IncrementFileNumberInPlace(buffer));
    EXPECT_STREQ(buffer, c.next) << c.name;
  }
}

TEST(FileNumbersTest, FixedBuffersNeverOverflow) {
  char buffer[kNameBufferSize];
  // 259 characters ending in 9: the next name needs 260 characters and a terminator.
  std::string full(258, 'a');
  full += '9';
  snprintf(buffer, sizeof(buffer), "%s", full.c_str());
  EXPECT_FALSE(IncrementFileNumberInPlace(buffer));
  EXPECT_EQ(std::string(buffer), full);
  // 258 characters: the next name (259) still fits.
  std::string fits = full.substr(1);
  snprintf(buffer, sizeof(buffer), "%s", fits.c_str());
  EXPECT_TRUE(IncrementFileNumberInPlace(buffer));
  EXPECT_EQ(std::string(buffer), std::string(257, 'a') + "10");
  // A smaller buffer of the caller's.
  char small[5] = "a99";
  EXPECT_TRUE(IncrementFileNumberInPlace(small, sizeof(small)));
  EXPECT_STREQ(small, "a100");
  snprintf(small, sizeof(small), "a999");
  EXPECT_FALSE(IncrementFileNumberInPlace(small, sizeof(small)));
  EXPECT_STREQ(small, "a999");
}

TEST(FileNumbersTest, FindsTheLastRunOfFourDigits) {
  struct Case {
    const char* text;
    int32_t pos, length;
  };
  const Case cases[] = {
      {"clip_0001.dng", 5, 4},
      {"/2023/a123_b00042.dng", 12, 5},
      {"/2023/a123.dng", 1, 4},
      {"a123.dng", -1, 0},
      {"", -1, 0},
      {"12345", 0, 5},
  };
  for (const Case& c : cases) {
    int32_t length = -9;
    EXPECT_EQ(FindNumberRun(c.text, &length), c.pos) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

}  // namespace
}  // namespace molt
