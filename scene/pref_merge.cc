#include "scene/pref_merge.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "foundation/string_buf.h"
#include "foundation/ui_services.h"
#include "panels/room_text.h"
#include "scene/datum_types.h"
#include "scene/pref_builder.h"
#include "scene/pref_defaults.h"
#include "scene/pref_globals.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/store_text.h"
#include "script/code_page.h"

namespace molt {
namespace {

constexpr int32_t kUtf8Pref = 460;         // 1: the file's texts are UTF-8
constexpr int32_t kColorSchemePref = 271;  // version of the colour scheme of the stored colours
constexpr int32_t kRoomTable = 85;
constexpr int32_t kDisplayFlagsPref = PREF_TAFFY;
constexpr int32_t kIdMapExrPref = 261;

// The int at (n) of a store, or `fallback` when that is not a 4-byte int.
int32_t IntAt(const SceneStore& store, int32_t n, int32_t fallback) {
  if (store.GetSafeType(n) != DT_INT || store.GetLen(n) != 4) return fallback;
  int32_t value = fallback;
  store.Get(DT_INT, &value, 4, n);
  return value;
}

void SetIntAt(SceneStore& store, int32_t n, int32_t value) { store.Set(DT_INT, &value, 4, n); }

// Step 4: ints, doubles and texts whose type is still the same.
void CopyScalars(const SceneStore& from, SceneStore& to, int32_t stored_count) {
  const int32_t count = std::min(stored_count, to.GetCount());
  StringBuf text;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = to.GetSafeType(i);
    if (from.GetSafeType(i) != type) continue;
    switch (type) {
      case DT_INT:
      case DT_DBL: {
        const int32_t len = type == DT_INT ? 4 : 8;
        if (from.GetLen(i) != len) break;  // a damaged entry keeps the default
        double value = 0;                  // room for either
        from.Get(type, &value, len, i);
        to.Set(type, &value, len, i);
        break;
      }
      case DT_STR:
        GetStoreText(from, &text, i);
        SetStoreText(to, text.Text(), i);
        break;
      default:  // tables, lists and empty entries are not scalars
        break;
    }
  }
}

// Step 5: the stored colours, unless the user takes the new scheme. The schemes are those of
// the file and of the defaults, taken before the scalars were copied.
void MergeColors(const SceneStore& from, SceneStore& to, int32_t stored_scheme,
                 int32_t current_scheme) {
  if (stored_scheme < current_scheme) {
    const int32_t answer = Ui().ShowMessage(kColorSchemeQuestion, kColorSchemeQuestionTitle,
                                            kMbYesNo | kMbIconQuestion);
    if (answer == kIdNo) stored_scheme = current_scheme;
    SetIntAt(to, kColorSchemePref, current_scheme);
  }
  if (stored_scheme < current_scheme) return;  // the new colours were accepted
  // Only a list of ints is a colour list; anything else in a damaged file is ignored.
  if (from.GetSafeType(PREF_COLOR) != DT_LIS || from.GetSafeType(PREF_COLOR, 0) != DT_INT ||
      from.GetLen(PREF_COLOR) != 4 || to.GetSafeType(PREF_COLOR) != DT_LIS) {
    return;
  }
  const int32_t count = std::min(from.GetCount(PREF_COLOR), to.GetCount(PREF_COLOR));
  for (int32_t i = 0; i < count; ++i) {
    int32_t color = 0;
    from.Get(DT_INT, &color, 4, PREF_COLOR, i);
    to.Set(DT_INT, &color, 4, PREF_COLOR, i);
  }
}

// The texts of a stored table, element by element into the same places. Elements that are not
// texts are left out.
void CopyStringTable(const SceneStore& from, SceneStore& to, int32_t table) {
  const int32_t count = from.GetCount(table);
  StringBuf text;
  for (int32_t i = 0; i < count; ++i) {
    if (from.GetSafeType(table, i) != DT_STR) continue;
    GetStoreText(from, &text, table, i);
    SetStoreText(to, text.Text(), table, i);
  }
}

// Step 6.
void MergeStringTables(const SceneStore& from, SceneStore& to, int32_t stored_count) {
  if (from.GetSafeType(PREF_MRU) == DT_NOD) CopyStringTable(from, to, PREF_MRU);
  for (int32_t table : {PREF_MRUEXP, 319, PREF_FOLDER, 113, 331}) {
    if (stored_count <= table) continue;
    const NodeHdr* np = from.Root()->Slots()[table];
    if (!np) continue;
    // The preset folders may have been kept as a list; its elements are not texts and so keep
    // their defaults. Anything else that is not a table is damage (StoredPreferencesDamage
    // reports it before a merge) and keeps the defaults too.
    if (np->Type() != DT_NOD) continue;
    CopyStringTable(from, to, table);
  }
}

// Step 7: a stored room replaces the built-in room of its number (the first room of that number
// in the table, which may be one stored earlier in this merge); user rooms (number 0) follow the
// built-in ones. Each room text is read once: the first slot of each number is kept in a map,
// so that thousands of stored rooms merge in linear time.
void MergeRooms(const SceneStore& from, SceneStore& to, int32_t stored_count) {
  if (stored_count <= kRoomTable || from.GetSafeType(kRoomTable) != DT_NOD) return;
  if (to.GetSafeType(kRoomTable) != DT_NOD) return;
  std::unordered_map<int32_t, int32_t> slot_of_number;
  StringBuf text;
  Room room;
  for (int32_t j = 0; j < to.GetCount(kRoomTable); ++j) {
    GetStoreText(to, &text, kRoomTable, j);
    ParseRoomText(text.Text(), &room);
    slot_of_number.emplace(room.id, j);  // the first of a number wins
  }
  const int32_t count = from.GetCount(kRoomTable);
  for (int32_t i = 0; i < count; ++i) {
    if (from.GetSafeType(kRoomTable, i) != DT_STR) continue;
    GetStoreText(from, &text, kRoomTable, i);
    room = Room();
    ParseRoomText(text.Text(), &room);
    int32_t slot = to.GetCount(kRoomTable);
    if (room.id >= 1) {
      const auto found = slot_of_number.find(room.id);
      if (found != slot_of_number.end()) {
        slot = found->second;
      } else {
        slot_of_number.emplace(room.id, slot);
      }
    }
    SetStoreText(to, RoomText(room).Text(), kRoomTable, slot);
  }
}

// Step 8: settings whose meaning changed since older releases.
void UpgradeOlderValues(SceneStore& to, int32_t stored_count) {
  if (stored_count < 219) {
    SetIntAt(to, kDisplayFlagsPref, IntAt(to, kDisplayFlagsPref, 0) | 0x1000);
  }
  const int32_t exr_choice = IntAt(to, kIdMapExrPref, 3);
  if (exr_choice < 3) SetIntAt(to, kIdMapExrPref, exr_choice + 3);
}

}  // namespace

StringBuf StoredPreferencesDamage(const SceneStore& stored) {
  StringBuf why;
  const int32_t count = std::min(stored.GetCount(), kPrefNumberLimit);
  for (int32_t n = 0; n < count && why.Empty(); ++n) {
    const PrefDefault* entry = FindPrefDefault(n);
    const NodeHdr* node = stored.Root()->Slots()[n];
    if (!entry || !node) continue;
    const DatumType type = node->Type();
    switch (entry->type) {
      case DT_NOD:
        if (type != DT_NOD && !(n == PREF_FOLDER && type == DT_LIS))
          why.Format("preference %d is not a table", n);
        break;
      case DT_LIS:
        if (type != DT_LIS || stored.GetSafeType(n, 0) != DT_INT || stored.GetLen(n) != 4)
          why.Format("preference %d is not a list of colours", n);
        break;
      case DT_INT:
      case DT_DBL:
        if (type == entry->type && stored.GetLen(n) != (type == DT_INT ? 4 : 8))
          why.Format("preference %d holds %d bytes", n, stored.GetLen(n));
        break;
      default:
        break;
    }
  }
  return why;
}

int MergeStoredPreferences(std::unique_ptr<SceneStore> read) {
  SceneStore& stored = *read;
  const int32_t stored_count = stored.GetCount();

  if (!(stored_count > kUtf8Pref && IntAt(stored, kUtf8Pref, 0) != 0)) {
    stored.SuppressUndo();
    stored.ConvertStringsToUtf8(kCodePage1252);
    stored.EndUndoSuppress();
  }

  // The fresh store replaces the current preference store; `read` is not that store, so it
  // survives.
  BuildPreferenceDefaults();
  SceneStore& fresh = *PrefStore();
  fresh.SuppressUndo();
  const int32_t stored_scheme =
      stored_count > kColorSchemePref ? IntAt(stored, kColorSchemePref, 0) : 0;
  const int32_t current_scheme = IntAt(fresh, kColorSchemePref, 2);
  CopyScalars(stored, fresh, stored_count);
  // Every text is UTF-8 now, whatever the file said: were the file's 0 copied back, the texts
  // would be converted again at every start ("hé" to "hÃ©" to ...).
  SetIntAt(fresh, kUtf8Pref, 1);
  MergeColors(stored, fresh, stored_scheme, current_scheme);
  MergeStringTables(stored, fresh, stored_count);
  MergeRooms(stored, fresh, stored_count);
  UpgradeOlderValues(fresh, stored_count);
  fresh.EndUndoSuppress();

  read.reset();
  ApplyPrefUndoLimits(fresh);
  CachePreferenceGlobals();
  return 0;
}

}  // namespace molt
