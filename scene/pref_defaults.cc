#include "scene/pref_defaults.h"

#include <algorithm>
#include <iterator>

#include "scene/pref_numbers.h"

namespace molt {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Defaults that follow the primary screen's width: wide_value from wide_from pixels on.
struct ScreenWidthRule {
  int32_t number;
  int32_t wide_from;
  int32_t wide_value;
  int32_t narrow_value;
};

constexpr ScreenWidthRule kScreenWidthRules[] = {
    {30, 1301, 2, 0},   // tracker line width
    {456, 1301, 2, 1},  // tracker line width on high-DPI monitors
    {340, 3000, 3, 2},  // tracker handle size
    {362, 3000, 3, 2},  // tracker handle slop
    {363, 3000, 5, 4},  // line hit tolerance
};

}  // namespace

const PrefDefault kPrefDefaults[] = {
#include "scene/pref_default_values.inc"
};
static_assert(std::size(kPrefDefaults) == kPrefDefaultCount);

const int32_t kHiddenPrefNumbers[] = {
    PREF_RATE, PREF_INTLC, PREF_ASPECT,  // frame rate, interlace and aspect of new shots
    PREF_SPINAL_WEIGHT, PREF_SPINAL_DRAG, PREF_SPINAL_DONE, PREF_SPINAL_UPDALL,
    PREF_HORIPLAY,
    PREF_MANYFLOAT,  // the scene document's floating-panel setting, copied at exit
    PREF_TAFFY,      // the scene document's display flags, copied at exit
    PREF_DSHOW,
    101, 188, 189, 190,  // 188 to 190: sixth to eighth movie reader
    198, 200, 235,
    271,  // version of the colour scheme the stored colours belong to
    293, 296, 305, 316, 334, 335, 336, 337, 360, 361,
    387,  // the undo-branching question has been answered
    392, 408, 419,
    460,  // the stored texts are UTF-8
    466, 475,
    477,  // counts the warnings about incompatible software
    493,
};
static_assert(std::size(kHiddenPrefNumbers) == kHiddenPrefCount);

const PrefFolderPreset kPrefFolderPresets[] = {
    {PREF_FOLDER_BATCHIN, "Batch Input", "BatchIn", 0},
    {PREF_FOLDER_BATCHOUT, "Batch Output", "BatchOut", 0},
    {PREF_FOLDER_IMAGE, "Images", "", 0},
    {PREF_FOLDER_SCENE, "Scene Files", "", 0},
    {PREF_FOLDER_IMPORT, "Imports", "", 0},
    {PREF_FOLDER_EXPORT, "Exports", "ExportOut", 0},
    {PREF_FOLDER_PREVIEW, "Previews", "Previews", 0},
    {PREF_FOLDER_SCRIPT, "Scripts", "", 0},
    {PREF_FOLDER_PHASELIB, "Phase Library", "PhaseLibrary", 0},
    {PREF_FOLDER_DISKCACHE, "Disk Cache", "", 0},
    {PREF_FOLDER_MESHDDAREA, "Mesh DeDuplication", "MeshDeDupe", 1},
    {PREF_FOLDER_ANNSTORE, "SubImage Upload", "SubImage Upload", 0},
    {PREF_FOLDER_PREPSETLIB, "PrepSet Library", "PrepSetLibrary", 1},
};
static_assert(std::size(kPrefFolderPresets) == kPrefFolderKindCount);

const PrefDefault* FindPrefDefault(int32_t number) {
  const PrefDefault* end = kPrefDefaults + kPrefDefaultCount;
  const PrefDefault* it = std::lower_bound(
      kPrefDefaults, end, number,
      [](const PrefDefault& entry, int32_t n) { return entry.number < n; });
  return it != end && it->number == number ? it : nullptr;
}

int32_t PrefDefaultInt(const PrefDefault& entry, int32_t screen_width, int32_t build_number) {
  switch (entry.fill) {
    case PrefFill::kScreenWidth:
      for (const ScreenWidthRule& rule : kScreenWidthRules) {
        if (rule.number == entry.number) {
          return screen_width >= rule.wide_from ? rule.wide_value : rule.narrow_value;
        }
      }
      return entry.int_value;
    case PrefFill::kBuildNumber:
      return 10 * build_number;
    default:
      return entry.int_value;
  }
}

}  // namespace molt
