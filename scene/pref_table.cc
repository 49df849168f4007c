#include "scene/pref_table.h"

#include <iterator>

namespace molt {

// The rows live in five fragments by section, so that each stays readable.
ParamSpec prefsGUI[] = {
#include "scene/pref_rows_display.inc"
#include "scene/pref_rows_views.inc"
#include "scene/pref_rows_tracking.inc"
#include "scene/pref_rows_solver.inc"
#include "scene/pref_rows_files.inc"
};
static_assert(std::size(prefsGUI) == kPrefsGuiRowCount);

ParamTableReg prefsGUIReg = {"prefsGUI", prefsGUI, kPrefsGuiRowCount, nullptr};

namespace {

[[maybe_unused]] const bool g_prefs_gui_registered = (RegisterParamTable(&prefsGUIReg), true);

}  // namespace

int32_t PrefRowIndex(int32_t number) {
  if (number < 0) return -1;
  for (int32_t i = 0; i < kPrefsGuiRowCount; ++i) {
    if (prefsGUI[i].path[0] == number) return i;
  }
  return -1;
}

}  // namespace molt
