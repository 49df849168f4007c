// Rooms: named arrangements of the main window (a control panel, a view layout, the time bar)
// between which the room bar switches. Each room is kept as one line of text, in the
// preferences (the room table) and in the scene: four texts then five numbers, separated by
// tabs. This is the portable part of the rooms: the record, its text form and the built-in
// rooms; the room bar and switching rooms are the Win32 panels' business.
//
// Shared with the Win32 front ends: fixed-width types and char texts only.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

struct Room {
  StringBuf name;     // shown on the room bar; rooms are also found by it
  StringBuf layout;   // the view layout the room switches to; empty keeps the current one
  StringBuf icon;     // the room bar's icon for the room; empty for text only
  StringBuf command;  // the menu command the room is bound to; empty for none
  // The room's number: 1 and up for the built-in rooms, 0 for rooms the user made. A stored
  // room replaces the built-in room of its number when the preferences are merged.
  int32_t id = 0;
  int32_t panel = -1;     // the control panel the room opens; -1 none, -2 close all panels
  int32_t flags = 0;      // kRoom* bits
  int32_t time_bar = -1;  // 1 show the time bar, 0 hide it, -1 leave it as it is
  int32_t reserved = 0;   // kept as read
};

inline constexpr int32_t kRoomHidden = 1;  // not shown on the room bar

// Reads a room's text. Fields that are missing read as empty texts and 0 (-1 for the panel
// and the time bar); a number field that is not an integer reads as 0. True when all nine
// fields were present and every number was an integer.
bool ParseRoomText(const char* text, Room* room);

// How many room texts ParseRoomText has read in this process: tests use it to see that work on
// many rooms (merging the stored ones into the preferences) reads each text a bounded number of
// times.
int64_t RoomTextsParsed();

// The room's text: the four texts and five numbers separated by tabs. A tab, carriage return
// or line feed inside a text would break the form and is written as a blank.
StringBuf RoomText(const Room& room);

// The built-in rooms, in room-bar order; their ids run from 1 without gaps.
int32_t BuiltInRoomCount();
const Room& BuiltInRoom(int32_t index);

}  // namespace molt
