// View layouts: named arrangements of view panes in the main window's view area. The program
// keeps one list of layouts, read from "layout14.ini" (the user's copy in the user folder, the
// factory copy in the program folder); the scene document holds the index of its current
// layout and a copy of the list in the scene (attributes 40 to 42).
//
// The file is text: per layout a header line "<pane count> <name>", then per pane a line of
// four blanks, the view kind's keyword and the pane's left, top, right and bottom as fractions
// of the view area.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

inline constexpr char kLayoutFileName[] = "layout14.ini";
inline constexpr int32_t kViewKindCount = 27;
inline constexpr int32_t kViewKindSplash = 26;  // the start-screen pane
// Layout names and view keywords are read with a limit of 63 bytes.
inline constexpr int32_t kLayoutNameLimit = 63;

struct ViewPane {
  int32_t kind = 0;  // view kind, 0 to 26
  // The current rectangle, as fractions of the view area (0 left or top edge, 1 right or
  // bottom edge), then the rectangle as the layout was read.
  double left = 0, top = 0, right = 1, bottom = 1;
  double home_left = 0, home_top = 0, home_right = 1, home_bottom = 1;
};

struct ViewLayout {
  StringBuf name;
  std::vector<ViewPane> panes;
};

using ViewLayoutList = std::vector<ViewLayout>;

// The program-wide list (main thread only).
ViewLayoutList& ProgramLayouts();

// The keyword of a view kind in the file ("cam", "perspect", ...) and the name dialogs show;
// null outside 0 to 26.
const char* ViewKindKeyword(int32_t kind);
const char* ViewKindName(int32_t kind);
// The kind of a keyword, compared without regard to case; 0 (camera) for an unknown one.
int32_t ViewKindOfKeyword(const char* keyword);

// Reads the layouts of a file into `list`; false (the list unchanged) when the file does not
// open. A header that does not read ends the list there.
bool ReadLayoutFile(const char* path, ViewLayoutList* list);

// Reads the user's layouts into the program-wide list, or the factory layouts (from the
// program folder) when asked for or when the user's file does not open; when neither opens the
// list stays unchanged. A current layout index beyond the list becomes 0.
void LoadLayouts(int32_t* view_type, bool factory);

// The index of the layout with that name (compared without regard to case), or -1.
int32_t FindLayout(const ViewLayoutList& list, const char* name);

// Writes the layouts into the scene: SCENE_LAYINFO (one name per layout), SCENE_PANEINFO (one
// table per pane: layout index, view keyword, the current and the home rectangle) and
// SCENE_LIVEVIEW (the current layout's name; left as it is without a current layout), through
// the store's undoable operations.
void WriteLayoutsToScene(SceneStore& scene, const ViewLayoutList& list, int32_t view_type);

}  // namespace molt
