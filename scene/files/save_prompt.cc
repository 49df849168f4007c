/*
 * Decides whether replacing the scene or ending the program may go ahead, saving first when the
 * user or the auto-save preference asks for it.
 */
#include "scene/files/save_prompt.h"

#include "foundation/ui_services.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_save.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kPrefAutosaveEnable = 246;
constexpr int32_t kPrefAutosaveMinutes = 83;

}  // namespace

int AskSaveChanges(SceneDocument& doc) {
  if (doc.Changes() == 0) return 1;
  const SceneStore& p = doc.prefs();
  // Auto-save needs the flag at 1, a positive interval and a scene path; the save's outcome alone
  // then decides.
  if (SafeStoreInt(p, 0, kPrefAutosaveEnable) == 1 &&
      SafeStoreInt(p, 0, kPrefAutosaveMinutes) > 0 && !doc.scene_path().Empty())
    return SaveScene(doc, kSaveNormal) ? 1 : 0;
  switch (
      Ui().ShowMessage("Scene changed, save file?", "Moltrave", kMbYesNoCancel | kMbIconQuestion)) {
    case kIdYes:
      return SaveScene(doc, kSaveNormal) ? 1 : 0;
    case kIdNo:
      return 1;
    // Any answer other than Yes or No stops.
    default:
      return 0;
  }
}

}  // namespace molt
