// The document's view layouts: the start-screen layout and the layouts' copy in the scene.
#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"

namespace molt {

void SceneDocument::ShowSplashLayout() {
  ViewLayoutList& list = ProgramLayouts();
  const int32_t old = FindLayout(list, "Splash");
  if (old >= 0) {
    list.erase(list.begin() + old);
    view_type_ = -1;
  }
  ViewLayout splash;
  splash.name.AssignText("Splash");
  ViewPane pane;
  pane.kind = kViewKindSplash;  // the start screen, window class "SplashPopup"
  splash.panes.push_back(pane);
  list.push_back(std::move(splash));
  view_type_ = static_cast<int32_t>(list.size()) - 1;
}

void SceneDocument::StoreLayoutsInScene(int capture) {
  // The live pane arrangement belongs to the shell's view panes, which copy it into the
  // current layout before calling this with capture set.
  (void)capture;
  WriteLayoutsToScene(*this, ProgramLayouts(), view_type_);
}

}  // namespace molt
