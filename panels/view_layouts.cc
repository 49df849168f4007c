/*
 * Maps view kinds to their file keywords and dialog names, reads layout files into lists, loads
 * the program-wide list from the user or factory file, and copies a list into the scene. Reading
 * fills the list in place: each header gives a name and a pane count, panes are read while their
 * lines parse, and the first failing header or pane line ends the list. Writing numbers pane rows
 * across all layouts, each row tagged with its layout's index.
 */
#include "panels/view_layouts.h"

#include <cstdio>
#include <memory>

#include "foundation/app_folders.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

struct ViewKind {
  const char* keyword;
  const char* name;
};

// Indexed by view kind: the keyword is what the file and the scene's pane table hold, the name
// what dialogs show.
constexpr ViewKind kViewKinds[kViewKindCount] = {
    {"cam", "Camera"},           {"top", "Top"},
    {"bottom", "Bottom"},        {"left", "Left"},
    {"right", "Right"},          {"front", "Front"},
    {"back", "Back"},            {"trkgrph", "Tracker Graph"},
    {"objgrph", "Object Graph"}, {"bargrph", "Lifetimes"},
    {"axisctl", "Axis Control"}, {"gredit", "Graph Editor"},
    {"simul", "SimulTrack"},     {"perspect", "Perspective"},
    {"perspB", "Perspective B"}, {"perspC", "Perspective C"},
    {"perspD", "Perspective D"}, {"phase", "Phase View"},
    {"solveout", "Solve Out"},   {"camB", "Camera B"},
    {"camL", "LCamera"},         {"camR", "RCamera"},
    {"simulO", "Other SimulTrack"}, {"simulL", "LSimulTrack"},
    {"simulR", "RSimulTrack"},   {"hierview", "Hierarchy View"},
    {"splash", "Splash"},
};

// Closes the file when the unique_ptr leaves scope, on any return after a successful open.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ViewLayoutList& ProgramLayouts() {
  // Allocated once and never deleted, so the list is not destroyed at program exit.
  static ViewLayoutList* list = new ViewLayoutList;
  return *list;
}

const char* ViewKindKeyword(int32_t kind) {
  return kind >= 0 && kind < kViewKindCount ? kViewKinds[kind].keyword : nullptr;
}

const char* ViewKindName(int32_t kind) {
  return kind >= 0 && kind < kViewKindCount ? kViewKinds[kind].name : nullptr;
}

int32_t ViewKindOfKeyword(const char* keyword) {
  for (int32_t k = 0; k < kViewKindCount; ++k)
    if (StrICmp(keyword, kViewKinds[k].keyword) == 0) return k;
  // An unknown keyword falls back to camera, kind 0, instead of failing the pane.
  return 0;
}

bool ReadLayoutFile(const char* path, ViewLayoutList* list) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
  if (!file) return false;
  // Cleared only once the file has opened, so a file that does not open leaves the list unchanged.
  list->clear();
  int count = 0;
  char name[kLayoutNameLimit + 1];
  // The blank in the format skips whitespace including the previous line's end, and %63[^\r\n]
  // takes the rest of the header line, up to 63 bytes, as the name; the loop ends at end of file
  // or at a header whose count or name does not read.
  while (std::fscanf(file.get(), "%d %63[^\r\n]", &count, name) == 2) {
    ViewLayout layout;
    layout.name.AssignText(name);
    // The count comes from the file: panes are read one by one while they read, never
    // allocated ahead from it.
    bool complete = true;
    // A zero or negative count reads no panes.
    for (int p = 0; p < count; ++p) {
      char keyword[kLayoutNameLimit + 1];
      ViewPane pane;
      // %63s skips the leading blanks and reads the keyword into the 64-byte buffer.
      if (std::fscanf(file.get(), "%63s %lg %lg %lg %lg", keyword, &pane.left, &pane.top,
                      &pane.right, &pane.bottom) != 5) {
        complete = false;
        break;
      }
      pane.kind = ViewKindOfKeyword(keyword);
      // The home rectangle starts as the rectangle as read.
      pane.home_left = pane.left;
      pane.home_top = pane.top;
      pane.home_right = pane.right;
      pane.home_bottom = pane.bottom;
      layout.panes.push_back(pane);
    }
    // A layout that failed partway is still kept with the panes it read, and then reading stops.
    list->push_back(std::move(layout));
    if (!complete) break;
  }
  return true;
}

void LoadLayouts(int32_t* view_type, bool factory) {
  ViewLayoutList& list = ProgramLayouts();
  bool read = false;
  // The user file is tried only without the factory request and with a user folder set; the
  // factory file only when the user file did not open.
  if (!factory && !UserFolder().Empty())
    read = ReadLayoutFile(UserFile(kLayoutFileName).Text(), &list);
  if (!read && !ProgramFolder().Empty())
    read = ReadLayoutFile(JoinPath(ProgramFolder().Text(), kLayoutFileName).Text(), &list);
  // An index of 7 with two layouts becomes 0, as does any index when the list is empty; a null
  // view_type skips this.
  if (view_type && *view_type >= static_cast<int32_t>(list.size())) *view_type = 0;
}

int32_t FindLayout(const ViewLayoutList& list, const char* name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (StrICmp(list[i].name.Text(), name) == 0) return static_cast<int32_t>(i);
  return -1;
}

void WriteLayoutsToScene(SceneStore& scene, const ViewLayoutList& list, int32_t view_type) {
  scene.NewNodeTab(SCENE, SCENE_LAYINFO);
  scene.NewNodeTab(SCENE, SCENE_PANEINFO);
  // Pane rows run across all layouts, layout 0's panes first; column 0 records which layout a row
  // belongs to.
  int32_t row = 0;
  for (size_t l = 0; l < list.size(); ++l) {
    SetStoreText(scene, list[l].name.Text(), SCENE, SCENE_LAYINFO, static_cast<int>(l));
    for (const ViewPane& pane : list[l].panes) {
      scene.NewNodeTab(SCENE, SCENE_PANEINFO, row);
      SetStoreInt(scene, static_cast<int32_t>(l), SCENE, SCENE_PANEINFO, row, 0);
      const char* keyword = ViewKindKeyword(pane.kind);
      // A kind outside the table is written as "cam", which reads back as kind 0.
      SetStoreText(scene, keyword ? keyword : "cam", SCENE, SCENE_PANEINFO, row, 1);
      const double values[8] = {pane.left,      pane.top,      pane.right,      pane.bottom,
                                pane.home_left, pane.home_top, pane.home_right, pane.home_bottom};
      // Columns 2 to 5 hold the current rectangle and 6 to 9 the home rectangle.
      for (int v = 0; v < 8; ++v) SetStoreDouble(scene, values[v], SCENE, SCENE_PANEINFO, row, 2 + v);
      ++row;
    }
  }
  // An index outside the list leaves SCENE_LIVEVIEW as it was.
  if (view_type >= 0 && view_type < static_cast<int32_t>(list.size()))
    SetStoreText(scene, list[view_type].name.Text(), SCENE, SCENE_LIVEVIEW);
}

}  // namespace molt
