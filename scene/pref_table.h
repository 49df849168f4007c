// The preference table "prefsGUI": 421 rows describing the user-visible preferences, in the
// order the preferences dialog shows them. 387 rows edit a preference (path (number, -1, -1,
// -1)); the others are 29 section headings and 5 push buttons. The dialog hands the rows to its
// parameter area; scripts and the remote-control words read them by row, key and label.
//
// Shared with the Win32 front ends: fixed-width types and char texts only.
#pragma once

#include <cstdint>

#include "scene/param_spec.h"

namespace molt {

inline constexpr int32_t kPrefsGuiRowCount = 421;

// Rows are data. The one text replaced at run time is the choices of the thread-count row
// (preference 27), which the preferences dialog rewrites with the processor count once per run
// by pointing `range` at its own text; the table is therefore not const.
extern ParamSpec prefsGUI[kPrefsGuiRowCount];

// The table's registration node, name "prefsGUI", pushed on the parameter-table list during
// static initialisation.
extern ParamTableReg prefsGUIReg;

// Index of the row that edits preference `number`; -1 when the preference has no row.
int32_t PrefRowIndex(int32_t number);

}  // namespace molt
