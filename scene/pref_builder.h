// Building the preference store's factory defaults: every preference number with its stored
// default (scene/pref_defaults.h), the built-in rooms, the preset folders in the user folder and
// the colour table.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

// Replaces the preference store (scene/pref_store.h) by a new store holding every default,
// then refreshes the cached preference values (CachePreferenceGlobals). Any store that existed
// before, and every pointer into it, is gone afterwards. Called at start-up when there is no
// preferences file to merge, by the merge itself, and by the reset to factory defaults.
void BuildPreferenceDefaults();

// Fills an empty store with every default, without undo records: the colour list at entry 0,
// numbers 1 to 497 in ascending order (the built-in rooms in table 85, the preset folders of
// the user folder in table 15), then the colours. Refreshes the folder names and paths below and
// creates the preset folders that are made on disk. Screen-dependent defaults follow
// PrimaryScreenWidth() (scene/pref_machine.h).
void FillPreferenceDefaults(SceneStore& store);

// Deletes every entry of the room table (85) and stores the text of each built-in room at
// (85, i), without undo records.
void StoreBuiltInRoomsInPrefs(SceneStore& store);

// The display name and the default path of each preset-folder kind (PREF_FOLDER_*), as the
// last build of the defaults made them; empty texts before the first build and for a kind
// outside 0 .. kPrefFolderKindCount - 1. A default path is empty when no folder is preset.
const StringBuf& PrefFolderName(int32_t kind);
const StringBuf& PrefFolderDefaultPath(int32_t kind);

}  // namespace molt
