/*
 * Saves the open scene and manages the files around it. SettleFileName picks the path, by dialog
 * or by keeping the current name, counting it up when the increment-on-save preference is due; an
 * optional ".bac" backup is then taken. StoreSaveState writes the working state into the scene
 * inside an undo hold, the file is written up to three times, and the hold is cancelled whether or
 * not a write succeeded. After a success the changed flag is cleared, except for a copy, and old
 * versions are pruned.
 */
#include "scene/files/scene_save.h"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/safe_save.h"
#include "foundation/stopwatch.h"
#include "foundation/ui_services.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_paths.h"
#include "scene/files/scene_release.h"
#include "scene/files/scene_versions.h"
#include "scene/files/ui_state.h"
#include "scene/pref_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_check.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/tree_file.h"
#include "shell/vu_cache.h"

namespace molt {
namespace {

constexpr int32_t kPrefIncrementOnSave = 86;
constexpr int32_t kPrefBackup = 251;
constexpr int32_t kPrefIncrementMinutes = 252;
// SaveScene tries the write this many times before warning.
constexpr int kWriteAttempts = 3;

// Copies a file through the safe save; false when any step failed.
bool CopyFile(const std::string& from, const std::string& to) {
  // Copies in 64 KiB chunks; a read error or a short write stops the loop with ok false, and then
  // Commit is never called.
  const int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  SafeSave save;
  bool ok = save.Begin(to.c_str());
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = read(in, buffer, sizeof(buffer));
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write(save.fd(), buffer, static_cast<size_t>(n)) == n;
  }
  close(in);
  return ok && save.Commit();
}

// The previous file is kept under the name with ".bac" appended. The scene file itself stays
// in place until the new one replaces it whole: the backup is a second link to it (or a copy
// where links are not possible), never the file moved away. Failures are ignored.
void KeepBackup(const std::string& path) {
  if (!FileReadable(path)) return;
  const std::string backup = path + ".bac";
  // The old backup is removed first, since link fails when the target name already exists;
  // CopyFile is the fallback when linking fails.
  unlink(backup.c_str());
  if (link(path.c_str(), backup.c_str()) != 0) CopyFile(path, backup);
}

// False only when the dialog was cancelled or returned an empty path. A named scene saved normally
// skips the dialog and, when increment-on-save is on, counts its name up once the time since load
// reaches the minutes preference times 60; a preference of 10 needs 600 seconds.
bool SettleFileName(SceneDocument& doc, int mode) {
  const SceneStore& p = doc.prefs();
  if (!doc.scene_path().Empty() && mode == kSaveNormal) {
    if (SafeStoreInt(p, 0, kPrefIncrementOnSave) != 0) {
      Stopwatch since_load;
      since_load.start_count = doc.load_stamp();
      const double seconds = since_load.Elapsed();
      if (seconds >= SafeStoreInt(p, 0, kPrefIncrementMinutes) * 60.0) IncrementFileName(doc);
    }
    return true;
  }
  FileChoice choice;
  choice.save = true;
  choice.path = doc.scene_path().Empty() ? SuggestedSceneName(doc) : doc.scene_path().Text();
  // The explicit length of 22 keeps the embedded '\0' separators and the closing double '\0' of
  // the filter list in the std::string.
  choice.filter = std::string("Moltrave Files\0*.mtz\0\0", 22);
  choice.title = "Moltrave Save File Name";
  choice.default_ext = "mtz";
  if (!Ui().ChooseFile(choice) || choice.path.empty()) return false;
  doc.set_scene_path(choice.path.c_str());
  return true;
}

// The working state that travels with the file, recorded in the open hold.
void StoreSaveState(SceneDocument& doc) {
  doc.shots().StampSceneTime(0);
  doc.StoreLayoutsInScene(1);
  doc.rooms().StoreInScene(doc);
  SetStoreInt(doc, doc.current_panel(), SCENE, kSceneOpenPanelAttr);
  SetStoreInt(doc, doc.play_start(), SCENE, SCENE_ANIMS);
  SetStoreInt(doc, doc.play_end(), SCENE, SCENE_ANIME);
  SetStoreInt(doc, doc.current_frame(), SCENE, kSceneCurrentFrameAttr);
  SetStoreId(doc, LastUniqueId(), SCENE, kSceneLastIdAttr);
  SetStoreText(doc, doc.scene_path().Text(), SCENE, kScenePathAttr);
  SaveUiState(doc);
  ProgramVuCaches().Save(doc, &doc.prefs(), 0);
}

void WarnWriteFailed() {
  StringBuf text(
      "File could not be written(3x), please re-save!\rFile name or path may have non-ASCII "
      "characters.\rOr possible network problem: turn off auto-save?\rError: ");
  text.AppendText(TreeFileErrorText());
  Ui().ShowMessage(text.Text(), "Moltrave", kMbOk | kMbIconWarning);
}

}  // namespace

// The first shot's name is read as a footage path; with no base name only its drive and folder
// come back.
std::string SuggestedSceneName(const SceneDocument& doc) {
  StringBuf shot;
  if (RowCount(doc, SHOT) > 0 && doc.GetSafeType(SHOT, 0, SHOT_NAME) == DT_STR)
    GetStoreText(doc, &shot, SHOT, 0, SHOT_NAME);
  const ScenePathParts parts = SplitScenePath(shot.Text());
  if (parts.base.empty()) return JoinScenePath(parts.drive, parts.folder, "", "");
  const SceneStore& p = doc.prefs();
  StringBuf scene_folder;
  if (p.GetSafeType(PREF_FOLDER, PREF_FOLDER_SCENE) == DT_STR)
    GetStoreText(p, &scene_folder, PREF_FOLDER, PREF_FOLDER_SCENE);
  // With a scene folder set, only the base name and ".mtz" are returned, without the footage's
  // drive and folder.
  if (!scene_folder.Empty()) return parts.base + ".mtz";
  return JoinScenePath(parts.drive, parts.folder, parts.base, ".mtz");
}

bool SaveScene(SceneDocument& doc, int mode) {
  if (!SettleFileName(doc, mode)) return false;
  const std::string path = doc.scene_path().Text();
  // The backup is taken before anything is written, so it holds the previous file.
  if (SafeStoreInt(doc.prefs(), 0, kPrefBackup) != 0) KeepBackup(path);
  // UndoBegin below opens the hold that UndoCancel closes, so a save is refused while another hold
  // is open.
  if (!MOLT_CHECK_SOURCE_TEXT("undo", !doc.IsHolding(), "!holding")) return false;
  doc.UndoBegin();
  StoreSaveState(doc);
  bool written = false;
  for (int attempt = 0; attempt < kWriteAttempts && !written; ++attempt)
    written = doc.WriteFile(path.c_str()) != 0;
  // The hold is cancelled after the writes whether they succeeded or not.
  if (MOLT_CHECK_SOURCE_TEXT("undo", doc.IsHolding(), "holding")) doc.UndoCancel();
  if (!written) {
    WarnWriteFailed();
    return false;
  }
  // Save a Copy leaves the scene counted as changed.
  if (mode != kSaveCopy) doc.SetChanges(0);
  // Old versions go only now that the new one is safely on disk.
  PruneOldVersions(doc);
  return true;
}

}  // namespace molt
