/*
 * Holds the room list and the index of the current room, fills the list from preferences or from
 * the built-in rooms, and writes it into the scene. The current index is -1 when no room is
 * current. Both loaders reset it to -1 when it falls outside the new list.
 */
#include "panels/room_manager.h"

#include <cstring>

#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

void RoomManager::Clear() {
  rooms_.clear();
  current_ = -1;
}

// An index equal to Count appends and any other index out of range is ignored, so the list grows
// one room at a time.
void RoomManager::SetRoom(int32_t n, const Room& room) {
  if (n >= 0 && n < Count())
    rooms_[n] = room;
  else if (n == Count())
    rooms_.push_back(room);
}

StringBuf RoomManager::CurrentName() const {
  return current_ >= 0 && current_ < Count() ? rooms_[current_].name : StringBuf();
}

// The list is cleared first, so missing preferences or a table that is not a node leave it empty.
void RoomManager::LoadFromPrefs(const SceneStore* prefs) {
  rooms_.clear();
  if (!prefs || prefs->GetSafeType(kPrefRoomTable) != DT_NOD) return;
  const int32_t n = prefs->GetCount(kPrefRoomTable);
  StringBuf text;
  for (int32_t i = 0; i < n; ++i) {
    GetStoreText(*prefs, &text, kPrefRoomTable, i);
    Room room;
    ParseRoomText(text.Text(), &room);
    rooms_.push_back(room);
  }
  if (current_ >= Count()) current_ = -1;
}

void RoomManager::LoadBuiltIn() {
  rooms_.clear();
  for (int32_t i = 0; i < BuiltInRoomCount(); ++i) rooms_.push_back(BuiltInRoom(i));
  if (current_ >= Count()) current_ = -1;
}

// Writes each room as text under SCENE, then the current index, which may be -1.
void RoomManager::StoreInScene(SceneStore& scene) const {
  scene.NewNodeTab(SCENE, kSceneRoomsAttr);
  for (int32_t i = 0; i < Count(); ++i)
    SetStoreText(scene, RoomText(rooms_[i]).Text(), SCENE, kSceneRoomsAttr, i);
  SetStoreInt(scene, current_, SCENE, kSceneCurrentRoomAttr);
}

// Returns the first room with a matching name, or -1 when none matches.
int32_t RoomManager::FindByName(const char* name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (std::strcmp(rooms_[i].name.Text(), name) == 0) return i;
  return -1;
}

int32_t RoomManager::FindByPanel(int32_t panel) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (rooms_[i].panel == panel) return i;
  return -1;
}

}  // namespace molt
