#include "script/code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/utf8_1252_table.h"

namespace molt {
namespace {

std::string Take(char* text) {
  std::string out = text;
  std::free(text);
  return out;
}

std::string From(const char* text, int code_page) {
  return Take(ToUtf8FromCodePage(text, code_page));
}

std::string To1252(const char* text) {
  return Take(FromUtf8ByTable(text, Utf8To1252Table, kUtf8To1252Rows));
}

TEST(CodePageTest, Windows1252ToUtf8) {
  EXPECT_EQ(From("\x80" "A", 1252), "\xE2\x82\xAC" "A");
  EXPECT_EQ(From("caf\xE9 \x93q\x94 \x99", 1252),
            "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x84\xA2");
  // The five undefined bytes become the control characters of the same number.
  EXPECT_EQ(From("\x81\x8D\x8F\x90\x9D", 1252), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  const char* ascii = "plain text";
  char* copy = ToUtf8FromCodePage(ascii, 1252);
  EXPECT_NE(copy, ascii);
  EXPECT_EQ(Take(copy), ascii);
}

TEST(CodePageTest, OtherCodePagesGoThroughTheConverter) {
  EXPECT_EQ(From("\xC0\xFF", 1251), "\xD0\x90\xD1\x8F");         // Cyrillic A, ya
  EXPECT_EQ(From("\x80", 437), "\xC3\x87");                      // C cedilla
  EXPECT_EQ(From("\x82\xA0", 932), "\xE3\x81\x82");              // Hiragana a
  EXPECT_EQ(From("A\xAA" "B", 1253), "A\xEF\xBF\xBD" "B");       // undefined in 1253
  EXPECT_EQ(From("A\x82", 932), "A\xEF\xBF\xBD");                // lead byte cut off
  EXPECT_EQ(From("A\xE9" "B", 99999), "A\xE9" "B");              // unknown: a copy
  std::string longer(5000, '\xE9');  // longer than the converter's chunk
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "\xD0\xB9";
  EXPECT_EQ(From(longer.c_str(), 1251), expected);
}

TEST(CodePageTest, Utf8ToWindows1252ByTheTable) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  const Case cases[] = {
      {"\xE2\x82\xAC", "\x80"},            // euro sign
      {"\xC5\x81", "L"},                   // L with stroke (special row)
      {"\xEF\xAC\x81", "fi"},              // fi ligature (compatibility row)
      {"\xC6\x92", "\x83"},                // f with hook
      {"\xC4\x80", "A"},                   // A with macron (canonical row)
      {"\xC7\x95", "U"},                   // U with diaeresis and macron
      {"\xCE\x87", "\xB7"},                // Greek ano teleia
      {"\xE2\x84\xAB", "A"},               // angstrom sign
      {"\xC7\x84", "DZ"},                  // DZ with caron
      {"\xE3\x8D\xB8", "dm\xB2"},          // square dm squared
      {"\xC2\x81", "\x81"},                // an undefined byte's control character
      {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
      {"\xE4\xB8\xAD", "\x95"},            // a Chinese character: not in the table
      {"\xFF", "\x95"},                    // an invalid byte
      {"A\xC3", "A\x95"},                  // a sequence cut off
      {"\xF0\x9F\x98\x80!", "\x95!"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(To1252(c.utf8), c.bytes) << c.utf8;
}

TEST(CodePageTest, EveryWindows1252ByteRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    char byte[2] = {static_cast<char>(b), 0};
    EXPECT_EQ(To1252(From(byte, 1252).c_str()), byte) << b;
  }
}

TEST(CodePageTest, AnyTableServes) {
  const CharMapEntry font[] = {{0x00E9, "\x82\xE9"}, {0x263A, "\x01"}};
  EXPECT_EQ(Take(FromUtf8ByTable("\xC3\xA9\xE2\x98\xBA\xC3\xA0", font, 2)), "\x82\xE9\x01\x95");
  EXPECT_EQ(Take(FromUtf8ByTable("\xC3\xA9", font, 0)), "\x95");
}

}  // namespace
}  // namespace molt
