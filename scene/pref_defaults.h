// The factory defaults of the preference store: for every preference number in use, the datum
// type it is stored with and its value, plus the data from which the computed defaults and the
// preset folders are made. Building a store of defaults reads these in ascending order.
//
// Numbers 0 to 497 are in use except 9, 10, 117 to 176, 240, 242 and 243, which are never set.
// A scalar preference is an int, a double or a string at root entry n; a table preference is a
// node table of strings; entry 0 is the colour list (32-bit ints, element length 4, default
// element 0).
//
// Shared with the Win32 front ends: fixed-width types and char texts only.
#pragma once

#include <cstdint>

#include "scene/datum_types.h"
#include "scene/pref_numbers.h"

namespace molt {

inline constexpr int32_t kPrefNumberLimit = 498;  // numbers in use are below it

// Where a default comes from.
enum class PrefFill : int32_t {
  kValue,          // the value of the entry
  kScreenWidth,    // an int that follows the primary screen's width (PrefDefaultInt)
  kBuildNumber,    // an int: ten times the program's build number (PrefDefaultInt)
  kCleanupRecord,  // the tracker clean-up settings routine writes the value (277 to 283), given
                   // the record of these seven entries
  kEmptyTable,     // a string table that starts empty
  kFolderPresets,  // the preset-folder table, one path per folder kind (kPrefFolderPresets)
  kRoomDefaults,   // the room table, filled by the room-defaults routine
  kColorTable,     // the colour list, filled from the colour table
};

struct PrefDefault {
  int32_t number;
  // DT_INT, DT_DBL or DT_STR for a scalar; DT_NOD for a string table; DT_LIS for the colour list.
  DatumType type;
  int32_t int_value;    // DT_INT; for kScreenWidth the narrow-screen value
  double double_value;  // DT_DBL
  const char* text;     // DT_STR; empty otherwise
  PrefFill fill;
};

inline constexpr int32_t kPrefDefaultCount = 433;
// Ascending by number.
extern const PrefDefault kPrefDefaults[kPrefDefaultCount];

// The entry of a number, or null for a number that is never set.
const PrefDefault* FindPrefDefault(int32_t number);

// The int a fresh store holds for an int entry: its value, or the computed one. By screen
// width W in pixels: 30 is 2 when W > 1300, else 0; 456 is 2 when W > 1300, else 1; 340 and 362
// are 3 when W >= 3000, else 2; 363 is 5 when W >= 3000, else 4. 477 is ten times the build
// number.
int32_t PrefDefaultInt(const PrefDefault& entry, int32_t screen_width, int32_t build_number);

// The preferences that have no row in the preference table: set only by the defaults and by
// code. Ascending.
inline constexpr int32_t kHiddenPrefCount = 38;
extern const int32_t kHiddenPrefNumbers[kHiddenPrefCount];

// One entry of the preset-folder table (preference 15), by folder kind (PREF_FOLDER_*).
struct PrefFolderPreset {
  int32_t kind;
  const char* name;       // shown in the preferences dialog and to scripts
  const char* subfolder;  // default folder inside the user folder; empty: no folder preset
  int32_t create;         // non-zero: the defaults create the folder on disk
};

extern const PrefFolderPreset kPrefFolderPresets[kPrefFolderKindCount];

}  // namespace molt
