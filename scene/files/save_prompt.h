// The question whether unsaved changes must be saved before the scene is replaced or the
// program ends.
#pragma once

namespace molt {

class SceneDocument;

// 1 = go on (saved, nothing to save, or the changes given up for the scene about to be
// replaced), 0 = stop (cancelled, or the save failed). With auto-save on and a named scene it
// saves without asking. "No" does not mark the scene unchanged: the caller replaces or drops
// the scene, and a scene that stays open keeps counting as changed.
int AskSaveChanges(SceneDocument& doc);

}  // namespace molt
