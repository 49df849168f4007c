#include "scene/pref_builder.h"

#include <sys/stat.h>

#include <memory>

#include "foundation/app_folders.h"
#include "panels/room_text.h"
#include "scene/color_table.h"
#include "scene/datum_types.h"
#include "scene/pref_defaults.h"
#include "scene/pref_globals.h"
#include "scene/pref_machine.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/store_text.h"
#include "solver/cleanup_settings.h"

namespace molt {
namespace {

constexpr int32_t kRoomTable = 85;

struct FolderPresets {
  StringBuf names[kPrefFolderKindCount];
  StringBuf paths[kPrefFolderKindCount];
};

// Freed and made anew by every build; the preferences dialog reads them.
std::unique_ptr<FolderPresets>& Folders() {
  static std::unique_ptr<FolderPresets> folders;
  return folders;
}

double DefaultDouble(int32_t number) {
  const PrefDefault* entry = FindPrefDefault(number);
  return entry ? entry->double_value : 0.0;
}

int32_t DefaultInt(int32_t number) {
  const PrefDefault* entry = FindPrefDefault(number);
  return entry ? entry->int_value : 0;
}

// The clean-up settings as the defaults table gives them, handed to the clean-up tool's own
// routine so that both write the same numbers with the same types.
void StoreDefaultCleanupSettings(SceneStore& store) {
  const CleanupSettings settings = {DefaultDouble(kCleanupFirstPref),
                                    DefaultDouble(kCleanupFirstPref + 1),
                                    DefaultDouble(kCleanupFirstPref + 2),
                                    DefaultInt(kCleanupFirstPref + 3),
                                    DefaultDouble(kCleanupFirstPref + 4),
                                    DefaultInt(kCleanupFirstPref + 5),
                                    DefaultInt(kCleanupFirstPref + 6)};
  StoreCleanupSettings(store, settings);
}

void StoreDefault(SceneStore& store, const PrefDefault& entry) {
  const int32_t n = entry.number;
  switch (entry.fill) {
    case PrefFill::kColorTable: {
      const int32_t black = 0;
      store.NewList(DT_INT, &black, 4, n);
      return;
    }
    case PrefFill::kCleanupRecord:
      // The routine writes all seven at the first of them.
      if (n == kCleanupFirstPref) StoreDefaultCleanupSettings(store);
      return;
    case PrefFill::kEmptyTable:
    case PrefFill::kFolderPresets:  // filled once every number is in place
      store.NewNodeTab(n);
      return;
    case PrefFill::kRoomDefaults:
      store.NewNodeTab(n);
      StoreBuiltInRoomsInPrefs(store);
      return;
    case PrefFill::kValue:
    case PrefFill::kScreenWidth:
    case PrefFill::kBuildNumber:
      break;
  }
  switch (entry.type) {
    case DT_INT: {
      const int32_t value = PrefDefaultInt(entry, PrimaryScreenWidth(), kProgramBuildNumber);
      store.Set(DT_INT, &value, 4, n);
      return;
    }
    case DT_DBL:
      store.Set(DT_DBL, &entry.double_value, 8, n);
      return;
    case DT_STR:
      SetStoreText(store, entry.text, n);
      return;
    default:
      return;
  }
}

// Makes the folder names and default paths anew, creates the folders that are made on disk
// (an existing folder or a failure is ignored) and stores the paths in table 15.
void StoreFolderPresets(SceneStore& store) {
  auto folders = std::make_unique<FolderPresets>();
  const StringBuf& user_folder = UserFolder();
  for (const PrefFolderPreset& preset : kPrefFolderPresets) {
    folders->names[preset.kind].AssignText(preset.name);
    // Without a user folder a relative path would land wherever the program happens to run.
    if (!*preset.subfolder || user_folder.Empty()) continue;
    folders->paths[preset.kind] = JoinPath(user_folder.Text(), preset.subfolder);
    if (preset.create) mkdir(folders->paths[preset.kind].Text(), 0755);
  }
  for (int32_t kind = 0; kind < kPrefFolderKindCount; ++kind) {
    SetStoreText(store, folders->paths[kind].Text(), PREF_FOLDER, kind);
  }
  Folders() = std::move(folders);
}

}  // namespace

void StoreBuiltInRoomsInPrefs(SceneStore& store) {
  store.SuppressUndo();
  if (store.GetSafeType(kRoomTable) != DT_NOD) store.NewNodeTab(kRoomTable);
  if (const int32_t count = store.GetCount(kRoomTable); count > 0) {
    store.Delete(count, kRoomTable, 0);
  }
  for (int32_t i = 0; i < BuiltInRoomCount(); ++i) {
    SetStoreText(store, RoomText(BuiltInRoom(i)).Text(), kRoomTable, i);
  }
  store.EndUndoSuppress();
}

void FillPreferenceDefaults(SceneStore& store) {
  store.SuppressUndo();
  for (const PrefDefault& entry : kPrefDefaults) StoreDefault(store, entry);
  StoreFolderPresets(store);
  for (const ColorTableRow& row : kColorTable) {
    store.Set(DT_INT, &row.color, 4, PREF_COLOR, row.number);
  }
  store.EndUndoSuppress();
}

void BuildPreferenceDefaults() {
  DestroyPrefStore();
  auto store = std::make_unique<SceneStore>();
  SceneStore& fresh = *store;
  InstallPrefStore(std::move(store));
  FillPreferenceDefaults(fresh);
  ApplyPrefUndoLimits(fresh);
  CachePreferenceGlobals();
}

const StringBuf& PrefFolderName(int32_t kind) {
  static const StringBuf empty;
  const auto& folders = Folders();
  if (!folders || kind < 0 || kind >= kPrefFolderKindCount) return empty;
  return folders->names[kind];
}

const StringBuf& PrefFolderDefaultPath(int32_t kind) {
  static const StringBuf empty;
  const auto& folders = Folders();
  if (!folders || kind < 0 || kind >= kPrefFolderKindCount) return empty;
  return folders->paths[kind];
}

}  // namespace molt
