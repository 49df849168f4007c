// VuCache: a window's settings store. Every window the user can place or configure keeps its
// geometry and its own settings as named, typed text entries; all stores live in one
// program-wide list, which travels with the scene (scene attribute 97, one text form per
// store) and can be copied into the preferences (preference 331) as the user's defaults.
//
// This is the portable part: the store, its entries and their encodings, its one-line text
// form and the list's loading and saving. Binding stores to live windows and fitting their
// placements to the displays are the Win32 shell's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/transform.h"
#include "scene/scene_store.h"

namespace molt {

// The main window's store.
inline constexpr int32_t kMainWindowCommand = 40002;
inline constexpr int32_t kSceneVuCachesAttr = 97;
inline constexpr int32_t kPrefVuCaches = 331;
inline constexpr int32_t kPrefVuCacheMode = 332;  // 0 never load ... 3 always load
inline constexpr int32_t kPrefVuCacheWhat = 333;  // 0 both, 1 placements, 2 all but placements

struct VuEntry {
  std::string name;  // case-sensitive; never holds blanks
  std::string type;  // "i", "l", "d", "p", "ip", "s", "r" or "x"
  std::string value;
};

// The six geometry keys ("placement", "monitor", "usable", "dpi", "windowstate", "vuc_name").
bool IsPlacementKey(const std::string& name);

class VuCache {
 public:
  VuCache(int32_t command_id, int32_t instance, int32_t state)
      : command_id_(command_id), instance_(instance), state_(state) {}

  int32_t command_id() const { return command_id_; }
  int32_t instance() const { return instance_; }
  int32_t state() const { return state_; }
  void set_state(int32_t state) { state_ = state; }
  // The bound window (opaque to the core); null while none is bound.
  void* owner() const { return owner_; }
  void set_owner(void* owner) { owner_ = owner; }

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  const VuEntry& At(int32_t i) const { return entries_[i]; }
  // The first entry with this name and type code, or -1.
  int32_t Find(const std::string& name, const std::string& type) const;
  // As Find, appending an empty entry when there is none.
  int32_t FindOrAdd(const std::string& name, const std::string& type);
  void SetValue(int32_t i, const std::string& value) { entries_[i].value = value; }
  void Clear() { entries_.clear(); }

  // Typed entries: a Get returns true and the decoded value when the entry exists, else false
  // and leaves the output alone; a Put adds or replaces the entry.
  bool GetInt(const std::string& name, int32_t* out) const;
  bool GetDouble(const std::string& name, double* out) const;
  bool GetString(const std::string& name, std::string* out) const;
  bool GetMatrix(const std::string& name, Transform* out) const;
  void PutInt(const std::string& name, int32_t value);
  void PutDouble(const std::string& name, double value);  // "%.12g"
  void PutString(const std::string& name, const std::string& value);
  void PutMatrix(const std::string& name, const Transform& value);

  // The one-line text form: "command instance state" and then " type name value" per entry;
  // with placements_only just the geometry entries. The state written is 2 for a live store
  // bound to a window, 1 for a live one without, 0 otherwise.
  std::string Serialize(bool placements_only) const;
  // Fills a fresh store from a text form; `what` is preference 333's choice of entries. False
  // when the three leading numbers do not read.
  bool Parse(const std::string& text, int32_t what);

 private:
  int32_t command_id_;
  int32_t instance_;
  int32_t state_;
  void* owner_ = nullptr;
  std::vector<VuEntry> entries_;
};

class VuCacheList {
 public:
  int32_t Count() const { return static_cast<int32_t>(stores_.size()); }
  VuCache& At(int32_t i) { return *stores_[i]; }
  void Clear() { stores_.clear(); }
  // The store of (command, instance), created when missing.
  VuCache& Open(int32_t command_id, int32_t instance, int32_t live);

  // Replaces the list by the stores saved in the scene (attribute 97) or, when asked or when
  // preference 332 says so, in the preferences (331). With preference 332 at 0 ("Never load")
  // nothing happens and the result is false.
  bool Load(const SceneStore& scene, const SceneStore* prefs, bool from_prefs);
  // Writes every store's text form into the scene (mode 0) or the preferences (mode 1; mode 2
  // only the geometry entries), replacing what was there. Writes to the preferences are made
  // with their no-undo counter raised.
  void Save(SceneStore& scene, SceneStore* prefs, int mode) const;

 private:
  std::vector<std::unique_ptr<VuCache>> stores_;
};

// The program-wide list (main thread only).
VuCacheList& ProgramVuCaches();

}  // namespace molt
