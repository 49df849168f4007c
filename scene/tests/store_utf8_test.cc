/*
 * Tests ConvertStringsToUtf8, which rewrites each text datum that holds a byte above 0x7F from the
 * given code page into UTF-8 and returns how many texts it changed. Inside a hold, the rewrites
 * become undo records. With a table given, only that table's subtree is converted. Lists of chars
 * are left as they are, even with high bytes. The fixture builds two text tables under
 * suppression: the rows at 0 and 1, with texts at two depths.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene/scene_store.h"
#include "scene/store_text.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

// A tree with texts at three depths, a list of chars holding a high byte (lists are not
// texts) and an int.
class ConvertStringsTest : public ::testing::Test {
 protected:
  ConvertStringsTest() {
    store_.SuppressUndo();
    store_.NewNodeTab(0);
    store_.NewNodeTab(1);
    store_.NewNodeTab(1, 0);
    SetStoreText(store_, "plain", 0, 0);
    SetStoreText(store_, "caf\xE9", 0, 1);
    SetStoreText(store_, "\x80 and \xE9", 1, 0, 0);
    SetStoreText(store_, "ascii", 1, 0, 1);
    const char high = '\xE9';
    // The char list has a high byte in element 0, yet is not a text, so it must stay as it is.
    store_.NewList(DT_CHAR, &high, 1, 1, 1);
    store_.Set(DT_CHAR, &high, 1, 1, 1, 0);
    const int32_t number = 7;
    store_.Set(DT_INT, &number, 4, 0, 2);
    store_.EndUndoSuppress();
  }
  std::string Text(int a0, int a1, int a2 = -1) {
    StringBuf text;
    GetStoreText(store_, &text, a0, a1, a2);
    return text.Text();
  }

  CheckCapture checks_;
  SceneStore store_;
};

TEST_F(ConvertStringsTest, ConvertsEveryTextWithAHighByte) {
  store_.UndoBegin();
  // Only the texts at (0,1) and (1,0,0) hold high bytes, hence 2.
  EXPECT_EQ(store_.ConvertStringsToUtf8(1252), 2);
  store_.UndoAccept("Convert");
  EXPECT_EQ(Text(0, 1), "caf\xC3\xA9");
  // Four source bytes become 5 UTF-8 bytes, plus the NUL, for a length of 6.
  EXPECT_EQ(store_.GetLen(0, 1), 6);  // the converted length and its NUL
  EXPECT_EQ(Text(1, 0, 0), "\xE2\x82\xAC and \xC3\xA9");
  EXPECT_EQ(Text(0, 0), "plain");
  char high = 0;
  store_.Get(DT_CHAR, &high, 1, 1, 1, 0);
  EXPECT_EQ(high, '\xE9');

  store_.Undo(0);
  EXPECT_EQ(Text(0, 1), "caf\xE9");
  EXPECT_EQ(Text(1, 0, 0), "\x80 and \xE9");
  store_.Redo();
  EXPECT_EQ(Text(0, 1), "caf\xC3\xA9");
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(ConvertStringsTest, OnlyTheGivenTable) {
  store_.SuppressUndo();
  // Limited to table 1, only (1,0,0) is converted; (0,1) keeps its byte.
  EXPECT_EQ(store_.ConvertStringsToUtf8(1252, static_cast<NodeTab*>(store_.NodeAt(1))), 1);
  store_.EndUndoSuppress();
  EXPECT_EQ(Text(1, 0, 0), "\xE2\x82\xAC and \xC3\xA9");
  EXPECT_EQ(Text(0, 1), "caf\xE9");
}

TEST_F(ConvertStringsTest, Utf8AndAsciiChangeNothingAndMakeNoRecord) {
  store_.UndoBegin();
  // Converting from code page 65001 changes nothing and adds no record.
  EXPECT_EQ(store_.ConvertStringsToUtf8(65001), 0);
  EXPECT_EQ(store_.Pending().Count(), 0);
  store_.UndoCancel();
  EXPECT_EQ(Text(0, 1), "caf\xE9");

  SceneStore ascii;
  ascii.SuppressUndo();
  ascii.NewNodeTab(0);
  SetStoreText(ascii, "nothing to do", 0, 0);
  ascii.EndUndoSuppress();
  ascii.UndoBegin();
  // A store whose only text is plain ASCII has nothing to convert.
  EXPECT_EQ(ascii.ConvertStringsToUtf8(1252), 0);
  EXPECT_EQ(ascii.Pending().Count(), 0);
  ascii.UndoCancel();
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(ConvertStringsTest, PayloadWithoutNulIsEndedAtItsLastByte) {
  store_.SuppressUndo();
  const char raw[3] = {'a', '\xE9', 'b'};  // no NUL: the last byte gives way to one
  store_.Set(DT_STR, raw, 3, 0, 3);
  // The count is 2 because (0,1) in table 0 is converted as well.
  EXPECT_EQ(store_.ConvertStringsToUtf8(1252, static_cast<NodeTab*>(store_.NodeAt(0))), 2);
  store_.EndUndoSuppress();
  EXPECT_EQ(Text(0, 3), "a\xC3\xA9");
  // The last byte 'b' gives way to the NUL, so "a" and the converted 2-byte sequence plus the NUL
  // make 4.
  EXPECT_EQ(store_.GetLen(0, 3), 4);
}

}  // namespace
}  // namespace molt
