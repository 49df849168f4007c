// Saving the open scene to its file. The working state that travels with the file (write
// time, layouts, rooms, play range, current frame, the unique-id counter, the file name and
// the window settings) is put into the scene inside an undo hold that is cancelled once the
// file is written: saving leaves no undo step and does not itself mark the scene changed.
// The file is written to a temporary file beside it that replaces it only when complete, so a
// failed save leaves the previous file as it was.
#pragma once

#include <string>

namespace molt {

class SceneDocument;

enum SaveMode : int {
  kSaveNormal = 0,  // Save: no dialog for a named scene
  kSaveAs = 1,      // Save As: always the dialog
  kSaveCopy = 2,    // Save a Copy: the dialog, and the scene keeps counting as changed
};

// True when the file was written. False when the dialog was cancelled or three writes failed
// (then a warning is shown and the changed state is kept).
bool SaveScene(SceneDocument& doc, int mode);

// The name the save dialog suggests for a scene never saved: beside its first shot's footage
// (or only the footage's base name when a scene folder is set), with ".mtz".
std::string SuggestedSceneName(const SceneDocument& doc);

}  // namespace molt
