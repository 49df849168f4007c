/*
 * Tests StringBuf, a text buffer that keeps short text in an inline array and moves longer text to
 * the heap. It moves back inline when an assignment or truncation makes the text short again. The
 * cases pin down the boundaries of that switch, the clamping rules of the substring, search and
 * path helpers, and assignments whose source lies inside the buffer being written.
 */
#include "foundation/string_buf.h"

#include <gtest/gtest.h>

#include <string>

namespace molt {
namespace {

TEST(StringBufTest, ShortTextsStayInlineLongOnesGoToTheHeap) {
  // 23 characters stay inline; appending a 24th moves the text to the heap.
  StringBuf s(std::string(23, 'a').c_str());
  EXPECT_FALSE(s.OnHeap());
  EXPECT_EQ(s.Length(), 23);
  s.AppendChar('b');
  EXPECT_TRUE(s.OnHeap());
  EXPECT_EQ(s.Length(), 24);
  EXPECT_EQ(std::string(s.Text()), std::string(23, 'a') + "b");

  StringBuf longer(std::string(40, 'x').c_str());
  ASSERT_TRUE(longer.OnHeap());
  longer.AssignText("short");
  EXPECT_FALSE(longer.OnHeap());
  EXPECT_STREQ(longer.Text(), "short");
  longer.AssignText(std::string(40, 'y').c_str());
  // Assigning a number also gives up the heap buffer and returns inline.
  longer.AssignInt(-1234);
  EXPECT_FALSE(longer.OnHeap());
  EXPECT_STREQ(longer.Text(), "-1234");
}

TEST(StringBufTest, AppendsGrowAndKeepTheText) {
  StringBuf s;
  std::string expect;
  for (int i = 0; i < 200; ++i) {
    s.AppendInt(i);
    s.AppendChar(',');
    expect += std::to_string(i) + ",";
  }
  s.AppendDouble(0.5);
  expect += "0.5";
  EXPECT_EQ(std::string(s.Text()), expect);
  // Source and destination are one object, and the doubled text needs a larger buffer.
  s.Append(s);  // appending itself doubles the text
  EXPECT_EQ(std::string(s.Text()), expect + expect);
  s.AppendText(nullptr);
  // A null text and a NUL character add nothing, so the length stays at twice the original.
  s.AppendChar(0);
  EXPECT_EQ(s.Length(), static_cast<int32_t>(2 * expect.size()));
}

TEST(StringBufTest, SetCharAtTruncatesAndMovesInline) {
  std::string thirty(30, 'q');
  StringBuf a(thirty.c_str());
  // Writing a NUL truncates: 10 characters fit inline, while 25 keep the heap buffer.
  a.SetCharAt(10, 0);
  EXPECT_EQ(a.Length(), 10);
  EXPECT_FALSE(a.OnHeap());
  StringBuf b(thirty.c_str());
  b.SetCharAt(25, 0);
  EXPECT_EQ(b.Length(), 25);
  EXPECT_TRUE(b.OnHeap());
  b.SetCharAt(99, 'z');  // out of range: ignored
  b.SetCharAt(-1, 'z');
  EXPECT_EQ(b.Length(), 25);
}

TEST(StringBufTest, AssignMidFollowsThePositionAndCountRules) {
  // Negative positions count from the end (-2 on abcdef starts at e), positions before the start
  // clamp to 0, and a negative count means the rest. Counts past the end are clipped, and the
  // INT32 extremes still give either the rest or nothing.
  struct Case {
    int pos, count;
    const char* expect;
  } cases[] = {{-2, -1, "ef"}, {-10, 3, "abc"}, {4, 10, "ef"}, {7, 2, ""}, {0, 0, ""}, {1, 2, "bc"},
               // counts and positions at the ends of the int range: "the rest" or nothing
               {1, INT32_MAX, "bcdef"}, {INT32_MAX, INT32_MAX, ""}, {INT32_MIN, INT32_MAX, "abcdef"},
               {INT32_MAX, 1, ""}, {-1, INT32_MAX, "f"}};
  StringBuf src("abcdef");
  for (const Case& c : cases) {
    // out starts non-empty, so every case, empty results included, shows the old text replaced.
    StringBuf out("previous");
    out.AssignMid(src, c.pos, c.count);
    EXPECT_STREQ(out.Text(), c.expect) << c.pos << "," << c.count;
    out.AssignTextMid("abcdef", c.pos, c.count);
    EXPECT_STREQ(out.Text(), c.expect) << c.pos << "," << c.count;
  }
  StringBuf big("previous text that is long enough for the heap");
  big.AssignTextMid("hello world", 1, INT32_MAX);
  EXPECT_STREQ(big.Text(), "ello world");
  // Assigning into an existing heap buffer: 40 characters taken from position 1 leave 39.
  big.AssignTextMid(std::string(40, 'x').c_str(), 1, INT32_MAX);
  EXPECT_EQ(big.Length(), 39);

  StringBuf self(std::string(50, 'm').append("tail").c_str());
  // The source is the object itself: from 54 characters, -4 with the rest keeps tail.
  self.AssignMid(self, -4, -1);
  EXPECT_STREQ(self.Text(), "tail");
}

// Assigning a short tail of the string's own heap text moves it inline; the heap buffer (whose
// first bytes the allocator reuses once it is freed) may only go after the copy.
TEST(StringBufTest, AssigningPartOfItsOwnHeapTextKeepsIt) {
  for (int length : {24, 30, 36, 40}) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    // from starts where the tail is kInlineSize - 1 characters long and runs up to a one-character
    // tail, so every tail short enough to move inline is tried at each length.
    for (int from = length - StringBuf::kInlineSize + 1; from < length; ++from) {
      StringBuf s(text.substr(0, length).c_str());
      s.AssignText(s.Text() + from);
      EXPECT_EQ(std::string(s.Text()), text.substr(from, length - from)) << length << " " << from;
      EXPECT_EQ(s.Length(), length - from);
    }
  }
}

TEST(StringBufTest, NextTokenWalksWhitespaceDelimitedTokens) {
  StringBuf src("  ab\tcd"), tok;
  // Returns the index just past the token: two spaces are skipped and ab ends at 4; from 4 the tab
  // is skipped and cd ends at 7. When only whitespace is left, carriage return and newline
  // included, it returns -1 and an empty token.
  EXPECT_EQ(tok.NextToken(src, 0), 4);
  EXPECT_STREQ(tok.Text(), "ab");
  EXPECT_EQ(tok.NextToken(src, 4), 7);
  EXPECT_STREQ(tok.Text(), "cd");
  EXPECT_EQ(tok.NextToken(src, 7), -1);
  EXPECT_STREQ(tok.Text(), "");
  EXPECT_EQ(tok.NextToken(StringBuf("x   \r\n"), 1), -1);
}

TEST(StringBufTest, SplitPathSeparatesDriveFolderNameAndExtension) {
  // The extension starts at the last dot of the name only: a trailing dot stays in the name, and a
  // dot in the folder is no extension. The folder keeps its closing separator.
  struct Case {
    const char* path;
    const char *drive, *folder, *name, *ext;
  } cases[] = {
      {"C:\\shots\\plate.0012", "C:", "\\shots\\", "plate.0012", ""},
      {"a.b.tif", "", "", "a.b", ".tif"},
      {"name.", "", "", "name.", ""},
      {"/home/u/clip.0001.dpx", "", "/home/u/", "clip.0001", ".dpx"},
      {"dir.v2/file", "", "dir.v2/", "file", ""},
      {"C:file.mtz", "C:", "", "file", ".mtz"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Outputs start as x, so an empty part must be written rather than left as it was.
    StringBuf d("x"), f("x"), n("x"), e("x");
    StringBuf(c.path).SplitPath(&d, &f, &n, &e);
    EXPECT_STREQ(d.Text(), c.drive) << c.path;
    EXPECT_STREQ(f.Text(), c.folder) << c.path;
    EXPECT_STREQ(n.Text(), c.name) << c.path;
    EXPECT_STREQ(e.Text(), c.ext) << c.path;
  }
}

TEST(StringBufTest, MakePathJoinsTheParts) {
  StringBuf p;
  // A colon, a slash and a dot are added only where the part lacks them, and null parts are
  // skipped. With an empty name, no slash follows the folder.
  p.MakePath("C", "shots", "plate", "tif");
  EXPECT_STREQ(p.Text(), "C:shots/plate.tif");
  p.MakePath(nullptr, "shots/", "plate", ".tif");
  EXPECT_STREQ(p.Text(), "shots/plate.tif");
  p.MakePath("D:", "shots", "", "tif");
  EXPECT_STREQ(p.Text(), "D:shots.tif");
  p.MakePath(nullptr, "shots\\", "a", nullptr);
  EXPECT_STREQ(p.Text(), "shots\\a");
}

TEST(StringBufTest, TrimAndLineEnds) {
  StringBuf t(" \t\r\n ");
  t.Trim();
  EXPECT_STREQ(t.Text(), "");
  StringBuf u("\n  inner text \r");
  u.Trim();
  EXPECT_STREQ(u.Text(), "inner text");
  StringBuf crlf("a\nb\r\nc\rd\n\re\n\nf");
  // A lone LF, a lone CR and a CRLF each become CRLF. An LF followed by a CR counts as one line
  // end, while two LFs stay two.
  crlf.ToCRLF();
  EXPECT_STREQ(crlf.Text(), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
}

TEST(StringBufTest, SearchAndCompare) {
  StringBuf s("Hello World");
  // An empty needle matches at 0; a null one never matches.
  EXPECT_EQ(s.FindNoCase(""), 0);
  EXPECT_EQ(s.FindNoCase(nullptr), -1);
  EXPECT_EQ(s.FindNoCase("WORLD"), 6);
  EXPECT_EQ(s.FindNoCase("worlds"), -1);
  EXPECT_EQ(s.FindChar('o'), 4);
  EXPECT_EQ(s.FindChar('z'), -1);
  // The byte 0xE9 comes back as a signed char, 233 - 256 = -23, and positions outside the text
  // give 0.
  EXPECT_EQ(StringBuf("\xE9").CharAt(0), -23);
  EXPECT_EQ(s.CharAt(-1), 0);
  EXPECT_EQ(s.CharAt(11), 0);
  // Compare works on unsigned bytes, so 0xE9 sorts after a.
  EXPECT_EQ(StringBuf("a").Compare(StringBuf("\xE9")), -1);  // unsigned byte order
  EXPECT_EQ(StringBuf("b").Compare(StringBuf("a")), 1);
  EXPECT_EQ(StringBuf("abc").CompareNoCase(StringBuf("ABC")), 0);
}

TEST(StringBufTest, FormatProducesLongResultsWhole) {
  std::string big(10000, 'w');
  StringBuf s;
  // A 10000-character result must come out whole, and the shorter second call replaces it
  // entirely.
  s.Format("<%s|%d>", big.c_str(), 42);
  EXPECT_EQ(std::string(s.Text()), "<" + big + "|42>");
  s.Format("%d-%s", 7, "x");
  EXPECT_STREQ(s.Text(), "7-x");
}

TEST(StringBufTest, AdoptTakesOverMallocBuffers) {
  StringBuf s;
  // A short adopted text moves inline. A long one is kept as the buffer itself, so Text returns
  // the same pointer, and null leaves the text empty.
  s.Adopt(strdup("tiny"));
  EXPECT_FALSE(s.OnHeap());
  EXPECT_STREQ(s.Text(), "tiny");
  char* big = strdup(std::string(30, 'k').c_str());
  s.Adopt(big);
  EXPECT_EQ(s.Text(), big);
  s.Adopt(nullptr);
  EXPECT_STREQ(s.Text(), "");
}

}  // namespace
}  // namespace molt
