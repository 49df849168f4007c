#include "script/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molt {
namespace {

std::vector<int32_t> Codes(const char* text, int32_t* invalid = nullptr) {
  Tab<int32_t> codes;
  int32_t n = Utf8ToCodePoints(text, &codes);
  if (invalid) *invalid = n;
  return std::vector<int32_t>(codes.begin(), codes.end());
}

std::string Sub(const char* text, int32_t start, int32_t count) {
  StringBuf out("stale");
  Utf8Substring(&out, text, start, count);
  return out.Text();
}

// Each text, the code points it decodes to (invalid bytes as escapes) and its invalid bytes.
TEST(Utf8TextTest, DecodesValidSequencesAndEscapesEveryInvalidByte) {
  struct Case {
    const char* text;
    std::vector<int32_t> codes;
    int32_t invalid;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo", {'h', 0xE9, 'l', 'l', 'o'}, 0},
      {"A\xE9" "B", {'A', 0xDCE9, 'B'}, 1},               // Windows-1252 text
      {"\xC0\x80", {0xDCC0, 0xDC80}, 2},                  // overlong NUL
      {"\xC1\xBF", {0xDCC1, 0xDCBF}, 2},                  // overlong
      {"\xE0\x9F\xBF", {0xDCE0, 0xDC9F, 0xDCBF}, 3},      // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", {0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF}, 4},
      {"\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}, 3},      // encoded surrogate
      {"\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}, 4},  // beyond U+10FFFF
      {"\xF5\x80", {0xDCF5, 0xDC80}, 2},
      {"\x80x", {0xDC80, 'x'}, 1},                        // lone continuation byte
      {"\xE2\x82", {0xDCE2, 0xDC82}, 2},                  // cut off by the end of the text
      {"\xE2\x82" "A", {0xDCE2, 0xDC82, 'A'}, 2},         // cut off by a plain byte
      {"\xC2\x80\xDF\xBF", {0x80, 0x7FF}, 0},
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", {0x800, 0xD7FF, 0xE000, 0xFFFF}, 0},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}, 0},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    int32_t invalid = -1;
    EXPECT_EQ(Codes(c.text, &invalid), c.codes) << c.text;
    EXPECT_EQ(invalid, c.invalid) << c.text;
    EXPECT_EQ(Utf8CharCount(c.text), static_cast<int32_t>(c.codes.size())) << c.text;
    // Decoding and encoding again gives the same bytes, invalid ones included.
    Tab<int32_t> codes;
    Utf8ToCodePoints(c.text, &codes);
    StringBuf back;
    EXPECT_EQ(CodePointsToUtf8(codes, &back), c.invalid);
    EXPECT_EQ(std::string(back.Text()), c.text);
  }
  int32_t length = 0;
  EXPECT_EQ(Utf8DecodeChar("\xE2\x82\xAC", &length), 0x20AC);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(Utf8DecodeChar("\xE2\x82", &length), -1);
  EXPECT_EQ(length, 1);
}

TEST(Utf8TextTest, EncodingDropsWhatIsNotACharacter) {
  Tab<int32_t> codes;
  for (int32_t c : {0x41, 0xD800, -5, 0x110000, 0, 0xDC00, 0xDC41, 0xDCFF, 0x20AC}) {
    codes.Append(c);
  }
  StringBuf out;
  EXPECT_EQ(CodePointsToUtf8(codes, &out), 2);
  EXPECT_EQ(std::string(out.Text()), "AA\xFF\xE2\x82\xAC");
}

TEST(Utf8TextTest, SubstringCountsCharacters) {
  const char* hello = "h\xC3\xA9llo";
  EXPECT_EQ(Sub(hello, 1, 3), "\xC3\xA9ll");
  EXPECT_EQ(Sub(hello, -2, -1), "lo");
  EXPECT_EQ(Sub(hello, -99, 2), "h\xC3\xA9");
  EXPECT_EQ(Sub(hello, 0, -1), hello);
  EXPECT_EQ(Sub(hello, 5, -1), "");
  EXPECT_EQ(Sub(hello, 10, 2), "");
  EXPECT_EQ(Sub(hello, 2, 0), "");
  EXPECT_EQ(Sub(hello, 3, 100), "lo");
  EXPECT_EQ(Sub("A\xE9" "B", 1, 1), "\xE9");  // invalid bytes are kept through the escapes
}

TEST(Utf8TextTest, FindMatchesOnlyAtCharacterBoundaries) {
  struct Case {
    const char* text;
    const char* part;
    int32_t first, last;
  };
  const Case cases[] = {
      {"a\xC3\xA9" "b", "b", 2, 2},
      {"abab", "b", 1, 3},
      {"abab", "ab", 0, 2},
      {"abc", "", -1, -1},
      {"abc", "x", -1, -1},
      {"", "a", -1, -1},
      {"\xC3\xA9", "\xA9", -1, -1},        // the byte lies inside a character
      {"A\xE9" "B\xE9", "\xE9", 1, 3},     // invalid bytes are characters of their own
      {"\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FindFirst(c.text, c.part), c.first) << c.text << " / " << c.part;
    EXPECT_EQ(Utf8FindLast(c.text, c.part), c.last) << c.text << " / " << c.part;
  }
}

}  // namespace
}  // namespace molt
