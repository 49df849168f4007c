// The preferences file prefs14.dat in the user folder: read and merged at start-up, or built
// and written when there is none; written again at exit and by the few commands that change
// preferences for good. The file is the tree file container (scene/tree_file.h) holding the
// preference store's root table; the assistant program reads it too.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

inline constexpr const char* kPrefsFileName = "prefs14.dat";
// A preferences file that could not be read is kept under its name with this appended (and
// "-2", "-3" ... after it when such a file is already there).
inline constexpr const char* kUnreadablePrefsSuffix = ".unreadable";
inline constexpr const char* kPrefsMessageCaption = "Moltrave Preferences";

// Start-up, once the user folder is known and before anything reads a preference:
// - prefs14.dat in `user_folder` is read and merged into a fresh store of defaults
//   (MergeStoredPreferences); the result is not written until something changes it for good;
// - when there is no such file, the defaults are built and written;
// - when the file is there but cannot be read, or reads but is damaged (StoredPreferencesDamage),
//   it is moved aside under the ".unreadable" name, the user is told so once (paths as
//   DisplayPath shows them), and the defaults are built and written. Should it not be possible
//   to move it aside, the defaults are used without overwriting it in this run.
// - when the user folder is missing or no folder (FixUserFolder has told the user), the defaults
//   are used and nothing more is said.
// Then the float colour table is loaded. Returns the preference store (PrefStore()).
SceneStore* LoadPreferencesAtStartup(const char* user_folder);

// The path of the preferences file, fixed by LoadPreferencesAtStartup; empty before.
const StringBuf& PreferencesPath();

// Writes the preference store to the preferences file (written to a temporary file that
// replaces it only when complete). 1 when written; 0 without a store or a path, when the file
// is being kept because it could not be read, or when the write failed (the container's error
// text says why; the user is not told).
int WritePreferences();

// Builds the factory defaults and writes them (the menu's reset to factory defaults, after
// the user confirmed it). Returns what WritePreferences returns.
int ResetPreferences();

// The display settings of the scene document that are kept in the preferences between runs.
struct DocumentDisplaySettings {
  int32_t view_flags = 0;   // bit 0x800 shadows (45), bit 0x100 tracker trails (76)
  int32_t taffy_flags = 0;  // 77
  int32_t float_panel = 0;  // 66
};

// Exit, after the message loop: copies the document's display settings into the preferences
// (no undo) and writes the file. Returns what WritePreferences returns. The shell then shuts the
// shot caches down, destroys the preference store (DestroyPrefStore) and the document, and
// frees the cached pens and brushes last.
int SavePreferencesAtExit(const DocumentDisplaySettings& document);

// For tests: forgets the path and whether the file is being kept.
void ResetPreferencesFileStateForTest();

}  // namespace molt
