/*
 * Tests the room text form: an exact round trip with the tab layout, lenient reading of damaged
 * texts field by field, blanking of separators inside texts, and the built-in table's numbering,
 * unique names and round trips.
 */
#include "panels/room_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace molt {
namespace {

TEST(RoomTextTest, TextRoundTripsAndTheIdIsTheFifthField) {
  Room room;
  room.name.AssignText("My Room");
  room.layout.AssignText("Quad");
  room.command.AssignText("Solve");
  room.id = 5;
  room.panel = 4;
  room.flags = kRoomHidden;
  room.time_bar = 0;
  room.reserved = -7;
  const StringBuf text = RoomText(room);
  // The empty icon shows as two adjacent tabs, and the id is the fifth field.
  EXPECT_STREQ(text.Text(), "My Room\tQuad\t\tSolve\t5\t4\t1\t0\t-7");

  Room back;
  EXPECT_TRUE(ParseRoomText(text.Text(), &back));
  EXPECT_EQ(RoomText(back), text);
  EXPECT_EQ(back.id, 5);
}

TEST(RoomTextTest, DamagedTextsReadLeniently) {
  struct Case {
    const char* text;
    bool complete;
    int32_t id, panel, time_bar;
    const char* name;
  };
  // Each case gives the expected return and the fields that keep defaults or parse; "x3" and an
  // out-of-range id both read as 0 while the numbers after them still parse.
  const Case cases[] = {
      {"", false, 0, -1, -1, ""},
      {"Solo", false, 0, -1, -1, "Solo"},
      {"A\tB\tC\tD\t3", false, 3, -1, -1, "A"},         // numbers missing after the id
      {"A\tB\tC\tD\tx3\t2\t0\t1\t0", false, 0, 2, 1, "A"},  // an id that is not a number
      {"A\tB\tC\tD\t99999999999\t2\t0\t1\t0", false, 0, 2, 1, "A"},  // out of range
      {"A\tB\tC\tD\t-4\t2\t0\t1\t0", true, -4, 2, 1, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Room room;
    EXPECT_EQ(ParseRoomText(c.text, &room), c.complete);
    EXPECT_EQ(room.id, c.id);
    EXPECT_EQ(room.panel, c.panel);
    EXPECT_EQ(room.time_bar, c.time_bar);
    EXPECT_STREQ(room.name.Text(), c.name);
  }
  Room room;
  EXPECT_FALSE(ParseRoomText(nullptr, &room));
}

TEST(RoomTextTest, SeparatorsInsideTextsDoNotShiftTheFields) {
  Room room;
  room.name.AssignText("Two\twords\r\n");
  room.id = 2;
  Room back;
  EXPECT_TRUE(ParseRoomText(RoomText(room).Text(), &back));
  // The tab, the carriage return and the line feed each became one blank, so the name keeps its 11
  // characters.
  EXPECT_STREQ(back.name.Text(), "Two words  ");
  EXPECT_EQ(back.id, 2);
}

TEST(RoomTextTest, BuiltInRoomsAreNumberedFromOneAndParseBack) {
  ASSERT_GT(BuiltInRoomCount(), 0);
  std::set<std::string> names;
  for (int32_t i = 0; i < BuiltInRoomCount(); ++i) {
    const Room& room = BuiltInRoom(i);
    EXPECT_EQ(room.id, i + 1);
    // insert returns false for a repeated name, so any duplicate fails here.
    EXPECT_TRUE(names.insert(room.name.Text()).second) << room.name.Text();
    Room back;
    EXPECT_TRUE(ParseRoomText(RoomText(room).Text(), &back));
    EXPECT_EQ(RoomText(back), RoomText(room));
  }
  EXPECT_EQ(BuiltInRoom(BuiltInRoomCount()).id, 0);  // past the end: an empty room
}

}  // namespace
}  // namespace molt
