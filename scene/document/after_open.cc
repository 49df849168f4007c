// The bookkeeping shared by the two ways a scene becomes current: a file loaded, or a new
// scene set up.
#include "scene/document/scene_document.h"
#include "scene/pref_recent.h"

namespace molt {

int32_t SceneDocument::AfterOpen(const char* path, int created) {
  if (created) {
    scene_path_.AssignText("");
  } else {
    const StringBuf copy(path ? path : "");
    AddRecentScene(copy.Text());
  }
  if (shell_) shell_->ApplySceneState(*this, 0);
  return 1;
}

}  // namespace molt
