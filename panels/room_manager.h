// RoomManager: the scene document's list of rooms and its current room. The rooms come from
// the preferences' room table (preference 85, one room text per entry) and travel with the
// scene (attribute 69, one text per room, and attribute 70, the current room).
#pragma once

#include <cstdint>
#include <vector>

#include "panels/room_text.h"
#include "scene/scene_store.h"

namespace molt {

inline constexpr int32_t kPrefRoomTable = 85;
inline constexpr int32_t kSceneRoomsAttr = 69;
inline constexpr int32_t kSceneCurrentRoomAttr = 70;

class RoomManager {
 public:
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(rooms_.size()); }
  const Room& At(int32_t i) const { return rooms_[i]; }
  // Replaces room n, or appends it when n is the count.
  void SetRoom(int32_t n, const Room& room);

  int32_t current() const { return current_; }
  void set_current(int32_t room) { current_ = room; }
  // The current room's name; empty when there is none.
  StringBuf CurrentName() const;

  // Rebuilds the list from the preferences' room table (nothing without a preference store);
  // a room text that does not parse whole is kept as far as it read.
  void LoadFromPrefs(const SceneStore* prefs);
  // The built-in rooms instead.
  void LoadBuiltIn();
  // Writes every room's text into scene attribute 69 (emptied first) and the current room into
  // attribute 70.
  void StoreInScene(SceneStore& scene) const;

  // The index of the room with the name (exact), or of the room that opens the panel; -1.
  int32_t FindByName(const char* name) const;
  int32_t FindByPanel(int32_t panel) const;

 private:
  std::vector<Room> rooms_;
  int32_t current_ = -1;
};

}  // namespace molt
