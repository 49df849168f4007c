/*
 * Checks AppendUtf8 on each side of every encoding-length boundary and on values that are not
 * characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/string_buf.h"

namespace molt {
namespace {

TEST(StringBufUtf8Test, AppendsCodePointsAsUtf8) {
  struct Case {
    int32_t code;
    const char* bytes;
  };
  // The pairs 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000 sit on each side of a length step. Zero,
  // negatives, the surrogates 0xD800 to 0xDFFF and values above 0x10FFFF append nothing.
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // Not characters: nothing is appended.
      {0, ""},
      {-1, ""},
      {0xD800, ""},
      {0xDFFF, ""},
      {0x110000, ""},
      {INT32_MIN, ""},
  };
  for (const Case& c : cases) {
    StringBuf s("x");
    s.AppendUtf8(c.code);
    EXPECT_EQ(std::string(s.Text()), std::string("x") + c.bytes) << std::hex << c.code;
  }
  // Appending grows past the inline buffer like any other append.
  StringBuf long_text;
  for (int i = 0; i < 20; ++i) long_text.AppendUtf8(0x1F600);
  // Twenty four-byte characters give 80 bytes, and the last four are the final character.
  EXPECT_EQ(long_text.Length(), 80);
  EXPECT_EQ(std::string(long_text.Text()).substr(76), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace molt
