/*
 * Converts rooms to and from their tab-separated text and holds the built-in room table.
 * ParseRoomText resets the room, pulls each of the nine fields by position with Field, and
 * converts the last five with ParseInt; RoomText writes the same order back and blanks separators
 * inside texts, so the two round-trip. A process-wide atomic counter records every parse for
 * tests.
 */
#include "panels/room_text.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace molt {
namespace {

// The first four fields are texts (name, layout, icon, command) and the next five are numbers;
// RoomText and ParseRoomText both depend on this split and order.
constexpr int kTextFields = 4;
constexpr int kNumberFields = 5;

// Field `index` of a tab-separated text into *out; false when the text has fewer fields.
bool Field(const char* text, int index, StringBuf* out) {
  const char* start = text;
  // Skips `index` tabs: for index 2 in "A\tB\tC" the loop steps past two tabs and start points at
  // "C".
  for (int i = 0; i < index; ++i) {
    start = std::strchr(start, '\t');
    if (!start) {
      // A missing field leaves *out empty, which is how missing text fields read as empty texts.
      out->Clear();
      return false;
    }
    ++start;
  }
  // The field ends at the next tab or, for the last field, at the end of the text.
  const char* end = std::strchr(start, '\t');
  out->AssignTextMid(start, 0, end ? static_cast<int32_t>(end - start)
                                   : static_cast<int32_t>(std::strlen(start)));
  return true;
}

// An optionally signed decimal integer filling the whole field.
bool ParseInt(const StringBuf& field, int32_t* value) {
  const char* text = field.Text();
  char* end = nullptr;
  // errno is cleared first because strtol sets it only on overflow, so a stale ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  // Rejects an empty field, trailing characters such as "3x", overflow of long and values outside
  // int32; 99999999999 fails here even where long is 64 bits.
  if (end == text || *end != 0 || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
    return false;
  }
  *value = static_cast<int32_t>(parsed);
  return true;
}

// Appends the text with tabs, carriage returns and line feeds turned into blanks, then the tab
// that ends the field; "Two\tb" becomes "Two b\t" and cannot shift the later fields.
void AppendField(StringBuf* out, const StringBuf& text) {
  for (int32_t i = 0; i < text.Length(); ++i) {
    const int c = text.CharAt(i);
    out->AppendChar(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
  }
  out->AppendChar('\t');
}

// Icon, command, flags and reserved keep their Room defaults in the built-in rooms.
Room MakeRoom(const char* name, const char* layout, int32_t id, int32_t panel, int32_t time_bar) {
  Room room;
  room.name.AssignText(name);
  room.layout.AssignText(layout);
  room.id = id;
  room.panel = panel;
  room.time_bar = time_bar;
  return room;
}

// Control panels: 0 tracker, 2 coordinate system, 3 lens, 4 solver, 5 3-D, 6 lighting,
// 7 features, 8 roto, 9 summary, 11 phases, 12 planar, 14 geometric hierarchy.
const Room* BuiltInRooms() {
  // The table is built on the first call through a static local initializer; the returned pointer
  // stays valid because the table is itself a function-local static.
  static const Room* rooms = [] {
    static Room table[] = {
        MakeRoom("Summary", "Camera", 1, 9, 1),
        MakeRoom("Features", "Camera", 2, 7, 1),
        MakeRoom("Trackers", "Camera", 3, 0, 1),
        MakeRoom("Coords", "Quad", 4, 2, 1),
        MakeRoom("Lens", "Camera", 5, 3, 1),
        MakeRoom("Solver", "Quad", 6, 4, 1),
        MakeRoom("3D", "Perspective", 7, 5, 1),
        MakeRoom("Lighting", "Perspective", 8, 6, 1),
        MakeRoom("Roto", "Camera", 9, 8, 1),
        MakeRoom("Phases", "Phases", 10, 11, 0),
        MakeRoom("Planar", "Camera", 11, 12, 1),
        MakeRoom("GeoH", "Camera", 12, 14, 1),
    };
    return table;
  }();
  return rooms;
}

// Must equal the number of entries in the table above, since BuiltInRoom bounds-checks indexes
// against it.
constexpr int32_t kBuiltInRoomCount = 12;

}  // namespace

// Relaxed ordering because it only counts and orders no other data; calls with a null text are
// counted too.
std::atomic<int64_t> texts_parsed{0};

int64_t RoomTextsParsed() { return texts_parsed.load(std::memory_order_relaxed); }

bool ParseRoomText(const char* text, Room* room) {
  texts_parsed.fetch_add(1, std::memory_order_relaxed);
  *room = Room();
  if (!text) return false;
  bool complete = true;
  StringBuf* texts[kTextFields] = {&room->name, &room->layout, &room->icon, &room->command};
  // Every text field is tried even after one is missing; &= keeps complete false once any fails.
  for (int i = 0; i < kTextFields; ++i) complete &= Field(text, i, texts[i]);
  int32_t* numbers[kNumberFields] = {&room->id, &room->panel, &room->flags, &room->time_bar,
                                     &room->reserved};
  StringBuf field;
  for (int i = 0; i < kNumberFields; ++i) {
    // A missing number field is skipped and keeps its default: "A\tB\tC\tD\t3" sets id 3 and
    // leaves panel and time_bar at -1.
    if (!Field(text, kTextFields + i, &field)) {
      complete = false;
      continue;
    }
    // A field that is present but not an integer still overwrites the default with 0, so an id of
    // "x3" reads as 0.
    int32_t value = 0;
    if (!ParseInt(field, &value)) complete = false;
    *numbers[i] = value;
  }
  return complete;
}

// Writes the four texts each followed by a tab, then the five numbers separated by tabs with no
// trailing tab, in the order ParseRoomText reads them.
StringBuf RoomText(const Room& room) {
  StringBuf out;
  AppendField(&out, room.name);
  AppendField(&out, room.layout);
  AppendField(&out, room.icon);
  AppendField(&out, room.command);
  out.AppendInt(room.id);
  for (int32_t value : {room.panel, room.flags, room.time_bar, room.reserved}) {
    out.AppendChar('\t');
    out.AppendInt(value);
  }
  return out;
}

int32_t BuiltInRoomCount() { return kBuiltInRoomCount; }

const Room& BuiltInRoom(int32_t index) {
  // Indexes outside the table get this default Room, with id 0 and an empty name.
  static const Room none;
  if (index < 0 || index >= kBuiltInRoomCount) return none;
  return BuiltInRooms()[index];
}

}  // namespace molt
