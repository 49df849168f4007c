// Loading a scene file into the document: the file replaces the open scene only once it has
// been read whole; a scene from an older release is then brought up to the current layout,
// its file references are checked and the document's caches are rebuilt.
#pragma once

#include <cstdint>

#include "scene/unique_id.h"

namespace molt {

class SceneDocument;

// Results of LoadScene.
inline constexpr int kLoadCancelled = 0;  // the user cancelled at the save prompt
inline constexpr int kLoaded = 1;
inline constexpr int kLoadFailed = -1;  // unreadable: the open scene is as it was

// Asks to save a changed scene, reads the file and installs it. keep_windows (merges) leaves
// the floating windows open. An unreadable file is reported (a message box, or the log in a
// batch run) and leaves the open scene, its name and its undo history untouched. After a load
// the undo lists are empty and the scene counts as unchanged.
int LoadScene(SceneDocument& doc, const char* path, int keep_windows);

// The release the last loaded file was written by (before its upgrade), and that scene's id.
struct LastLoadedScene {
  double release = 0;
  UniqueId scene_id = 0;
};
LastLoadedScene LastLoaded();

// The largest unique id held anywhere in the tree (as a 64-bit id datum or list element).
UniqueId LargestIdInScene(const SceneDocument& doc);

}  // namespace molt
