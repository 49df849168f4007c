/*
 * Keeps each window's settings as typed text entries and turns them to and from a one-line text
 * form that the list stores in the scene or the preferences. Put methods encode a value as text
 * under its type code and Get methods decode it, both finding the entry by name and type, so one
 * name may hold entries of several types. Load parses every saved text into a fresh store and
 * replaces the list; Save rebuilds the node table from each store's Serialize. Every value must be
 * one word without blanks, or Parse reads the following entries out of step.
 */
#include "shell/vu_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "scene/store_text.h"

namespace molt {
namespace {

std::string FormatDouble(double v) {
  char text[64];
  // Twelve significant digits: digits of a double beyond the twelfth are lost when it is read
  // back.
  std::snprintf(text, sizeof(text), "%.12g", v);
  return text;
}

// Two lower-case hex digits per byte plus a closing "00", so "A b" becomes "41206200" and the
// stored value holds no blank.
std::string HexText(const std::string& text) {
  std::string out;
  char pair[3];
  for (unsigned char c : text) {
    std::snprintf(pair, sizeof(pair), "%02x", c);
    out += pair;
  }
  return out + "00";
}

std::string TextFromHex(const std::string& hex) {
  std::string out;
  // A trailing odd digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int byte = static_cast<int>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    // Stops at the closing "00"; a pair that does not begin with a hex digit also reads as 0 and
    // ends the text there.
    if (byte == 0) break;
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace

bool IsPlacementKey(const std::string& name) {
  return name == "placement" || name == "monitor" || name == "usable" || name == "dpi" ||
         name == "windowstate" || name == "vuc_name";
}

// Linear scan where the first match wins, so a later entry with the same name and type, as Parse
// may add, is never found.
int32_t VuCache::Find(const std::string& name, const std::string& type) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name && entries_[i].type == type) return static_cast<int32_t>(i);
  return -1;
}

int32_t VuCache::FindOrAdd(const std::string& name, const std::string& type) {
  const int32_t i = Find(name, type);
  if (i >= 0) return i;
  entries_.push_back(VuEntry{name, type, {}});
  return Count() - 1;
}

bool VuCache::GetInt(const std::string& name, int32_t* out) const {
  const int32_t i = Find(name, "i");
  if (i < 0) return false;
  *out = std::atoi(entries_[i].value.c_str());
  return true;
}

bool VuCache::GetDouble(const std::string& name, double* out) const {
  const int32_t i = Find(name, "d");
  if (i < 0) return false;
  *out = std::atof(entries_[i].value.c_str());
  return true;
}

bool VuCache::GetString(const std::string& name, std::string* out) const {
  const int32_t i = Find(name, "s");
  if (i < 0) return false;
  *out = TextFromHex(entries_[i].value);
  return true;
}

bool VuCache::GetMatrix(const std::string& name, Transform* out) const {
  const int32_t i = Find(name, "x");
  if (i < 0) return false;
  // The twelve doubles of the datum layout: the rotation rows, then the translation.
  double values[12];
  const Transform identity = Transform::Identity();
  // Parts that are missing or do not read keep the identity's value: with only nine numbers the
  // last three stay as in the identity.
  std::memcpy(values, &identity, sizeof(values));
  std::istringstream in(entries_[i].value);
  std::string part;
  for (int k = 0; k < 12 && std::getline(in, part, ','); ++k) {
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    // strtod leaves end at the start when nothing reads, so a part such as "x" is skipped rather
    // than stored as 0.
    if (end != part.c_str()) values[k] = v;
  }
  std::memcpy(out, values, sizeof(values));
  return true;
}

void VuCache::PutInt(const std::string& name, int32_t value) {
  entries_[FindOrAdd(name, "i")].value = std::to_string(value);
}

void VuCache::PutDouble(const std::string& name, double value) {
  entries_[FindOrAdd(name, "d")].value = FormatDouble(value);
}

void VuCache::PutString(const std::string& name, const std::string& value) {
  entries_[FindOrAdd(name, "s")].value = HexText(value);
}

void VuCache::PutMatrix(const std::string& name, const Transform& value) {
  double values[12];
  std::memcpy(values, &value, sizeof(values));
  std::string text;
  // Joined by commas with no blanks, so the whole matrix stays one word for Parse.
  for (int k = 0; k < 12; ++k) text += (k ? "," : "") + FormatDouble(values[k]);
  entries_[FindOrAdd(name, "x")].value = text;
}

std::string VuCache::Serialize(bool placements_only) const {
  // Collapses the state to three values: 0 stays 0, and any other state gives 2 with a bound
  // window and 1 without; state 5 with no owner writes 1.
  const int32_t state = state_ == 0 ? 0 : owner_ ? 2 : 1;
  std::string out = std::to_string(command_id_) + " " + std::to_string(instance_) + " " +
                    std::to_string(state);
  for (const VuEntry& e : entries_) {
    if (placements_only && !IsPlacementKey(e.name)) continue;
    out += " " + e.type + " " + e.name + " " + e.value;
  }
  return out;
}

bool VuCache::Parse(const std::string& text, int32_t what) {
  std::istringstream in(text);
  std::string command, instance, state;
  // On failure nothing has been assigned yet, so the store is left as it was.
  if (!(in >> command >> instance >> state)) return false;
  command_id_ = std::atoi(command.c_str());
  instance_ = std::atoi(instance.c_str());
  state_ = std::atoi(state.c_str());
  // A parsed store is never bound, and its old entries go even when what then keeps none.
  owner_ = nullptr;
  entries_.clear();
  VuEntry e;
  // A trailing part of fewer than three words is dropped.
  while (in >> e.type >> e.name >> e.value) {
    const bool geometry = IsPlacementKey(e.name);
    // A what other than 0, 1 or 2 keeps no entries.
    if (what == 0 || (what == 1 && geometry) || (what == 2 && !geometry)) entries_.push_back(e);
  }
  return true;
}

// An existing store keeps its entries and only takes the new state; a new store starts empty. The
// stores are held by unique_ptr, so returned references stay valid when the list grows.
VuCache& VuCacheList::Open(int32_t command_id, int32_t instance, int32_t live) {
  for (auto& store : stores_) {
    if (store->command_id() == command_id && store->instance() == instance) {
      store->set_state(live);
      return *store;
    }
  }
  stores_.push_back(std::make_unique<VuCache>(command_id, instance, live));
  return *stores_.back();
}

bool VuCacheList::Load(const SceneStore& scene, const SceneStore* prefs, bool from_prefs) {
  // Reads an integer preference only when it is stored as DT_INT; otherwise, or without prefs, the
  // fallback.
  auto pref_int = [prefs](int32_t number, int32_t fallback) {
    int32_t v = fallback;
    if (prefs && prefs->GetSafeType(number) == DT_INT) prefs->Get(DT_INT, &v, 4, number);
    return v;
  };
  const int32_t mode = pref_int(kPrefVuCacheMode, 3);
  if (mode == 0) return false;
  // Mode 2 ("Only from my machine") needs the computer identifier the scene save writes; until
  // then it reads the scene like mode 3.
  const bool use_prefs = mode == 1 || from_prefs;
  const SceneStore* source = use_prefs ? prefs : &scene;
  const bool in_scene = !use_prefs;
  // Emptied before anything is read, so a missing source or attribute leaves the list empty rather
  // than unchanged.
  stores_.clear();
  if (!source) return true;
  const bool present = in_scene ? source->GetSafeType(SCENE, kSceneVuCachesAttr) == DT_NOD
                                : source->GetSafeType(kPrefVuCaches) == DT_NOD;
  if (!present) return true;
  const int32_t count =
      in_scene ? source->GetCount(SCENE, kSceneVuCachesAttr) : source->GetCount(kPrefVuCaches);
  const int32_t what = pref_int(kPrefVuCacheWhat, 0);
  StringBuf text;
  for (int32_t i = 0; i < count; ++i) {
    if (in_scene)
      GetStoreText(*source, &text, SCENE, kSceneVuCachesAttr, i);
    else
      GetStoreText(*source, &text, kPrefVuCaches, i);
    auto store = std::make_unique<VuCache>(0, 0, 0);
    // A text whose three leading numbers do not read is skipped; the others keep their saved
    // order.
    if (store->Parse(text.Text(), what)) stores_.push_back(std::move(store));
  }
  return true;
}

void VuCacheList::Save(SceneStore& scene, SceneStore* prefs, int mode) const {
  // Every mode other than 0 writes to the preferences; only mode 2 narrows the entries to
  // geometry.
  const bool to_scene = mode == 0;
  SceneStore* target = to_scene ? &scene : prefs;
  if (!target) return;
  // Undo is suppressed around the preference writes; the EndUndoSuppress at the end must pair with
  // this.
  if (!to_scene) target->SuppressUndo();
  if (to_scene)
    target->NewNodeTab(SCENE, kSceneVuCachesAttr);
  else
    target->NewNodeTab(kPrefVuCaches);
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string text = stores_[i]->Serialize(mode == 2);
    if (to_scene)
      SetStoreText(*target, text.c_str(), SCENE, kSceneVuCachesAttr, i);
    else
      SetStoreText(*target, text.c_str(), kPrefVuCaches, i);
  }
  if (!to_scene) target->EndUndoSuppress();
}

VuCacheList& ProgramVuCaches() {
  // Allocated once and never freed, so the list stays usable even while static objects are
  // destroyed at exit.
  static VuCacheList* list = new VuCacheList;
  return *list;
}

}  // namespace molt
