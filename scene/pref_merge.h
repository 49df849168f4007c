// Merging a stored preferences file into a fresh store of defaults, so that a file written by
// an older or newer release keeps every value that still fits and gains every preference it
// lacks.
#pragma once

#include <memory>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

inline constexpr const char* kColorSchemeQuestionTitle =
    "Update Moltrave User Interface Color Preferences?";
inline constexpr const char* kColorSchemeQuestion =
    "Update to better user-interface colors? To keep your old colors, click NO. (If no, run "
    "'File/Export/Plain Text/Preferences as Script' then open in a text editor to see your "
    "colors. Shift-right-click the preference panel's color swatch to use the new colors.)";

// Builds the defaults (BuildPreferenceDefaults) as the new preference store and carries the
// values of `read`, the store just read from the file, over into it:
// - texts of a file without preference 460 set are converted from code page 1252 to UTF-8;
// - ints, doubles and texts are copied by number where the stored type equals the default's;
// - the colour list is copied unless the file's colour scheme (preference 271) is older and
//   the user accepts the new colours; 271 then becomes current;
// - the recent lists, preset folders, default export list and window settings are copied
//   element by element, and stored rooms replace the built-in room of their number or are
//   appended after them;
// - older files gain display flag 0x1000 (preference 77) and the shifted ID-map choices (261).
// `read` stays alive until the merge is done with it and is destroyed at the end. Then the
// cached preference values are refreshed. Returns 0.
int MergeStoredPreferences(std::unique_ptr<SceneStore> read);

// What makes a stored preference tree damaged rather than merely older or newer: a table
// preference (the recent lists, preset folders, default export list, rooms, window settings)
// that holds something other than a table (the preset folders may also be a list), a colour
// list that is not a list of 32-bit colours, or an int or double of the wrong size. Empty
// when there is none. (A preference stored with another type is not damage: a release may have
// changed its type, and the merge keeps the default.) Start-up keeps a damaged file aside like
// an unreadable one; the merge itself passes over such entries.
StringBuf StoredPreferencesDamage(const SceneStore& stored);

}  // namespace molt
