#include "scene/pref_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/app_folders.h"
#include "foundation/display_path.h"
#include "foundation/ui_services.h"
#include "scene/color_table.h"
#include "scene/pref_builder.h"
#include "scene/pref_merge.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/tree_file.h"

namespace molt {
namespace {

constexpr int kMaxAsideNames = 100;

struct FileState {
  StringBuf path;
  // Set when a file that could not be read could not be moved aside either: nothing may write
  // over it in this run.
  bool keep_unreadable = false;
};

FileState& State() {
  static FileState* state = new FileState;  // written during exit
  return *state;
}

// Whether anything is at the path (a name taken). A path inside a file that is no folder is
// free: nothing can be there.
bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Moves the unreadable file to the first free ".unreadable" name; false when none could be
// had. *aside receives the name it was moved to, *why the reason it was not.
bool MoveAside(const char* path, StringBuf* aside, StringBuf* why) {
  for (int i = 1; i <= kMaxAsideNames; ++i) {
    if (i == 1) {
      aside->Format("%s%s", path, kUnreadablePrefsSuffix);
    } else {
      aside->Format("%s%s-%d", path, kUnreadablePrefsSuffix, i);
    }
    if (Exists(aside->Text())) continue;  // an earlier one is kept as it is
    if (std::rename(path, aside->Text()) == 0) return true;
    why->AssignText(std::strerror(errno));
    return false;
  }
  why->AssignText("too many unreadable preferences files are kept already");
  return false;
}

// The file is there but could not be read, or is damaged: keep it, tell the user once, start
// from defaults.
void HandleUnreadable(const char* path, StringBuf reason) {
  if (reason.Empty()) reason.AssignText("unknown reason");
  StringBuf aside, why, message;
  const StringBuf shown = DisplayPath(path);
  if (MoveAside(path, &aside, &why)) {
    message.Format(
        "Moltrave could not read its preferences file\n%s\n(%s).\n\nThe file has been kept "
        "as\n%s\nand Moltrave starts with the default preferences.",
        shown.Text(), reason.Text(), DisplayPath(aside.Text()).Text());
  } else {
    State().keep_unreadable = true;
    message.Format(
        "Moltrave could not read its preferences file\n%s\n(%s),\nand could not keep it "
        "under another name (%s).\n\nMoltrave starts with the default preferences and will "
        "not write over that file in this session.",
        shown.Text(), reason.Text(), why.Text());
  }
  Ui().ShowMessage(message.Text(), kPrefsMessageCaption, kMbOk | kMbIconWarning);
  BuildPreferenceDefaults();
  WritePreferences();
}

}  // namespace

SceneStore* LoadPreferencesAtStartup(const char* user_folder) {
  FileState& state = State();
  state.path = JoinPath(user_folder ? user_folder : "", kPrefsFileName);
  state.keep_unreadable = false;
  const char* path = state.path.Text();

  if (!Exists(path)) {
    BuildPreferenceDefaults();
    WritePreferences();
  } else {
    // Read into a store of its own: building the defaults replaces the preference store, and
    // the merge still needs what was read.
    auto read = std::make_unique<SceneStore>();
    if (!read->ReadFile(path)) {
      HandleUnreadable(path, StringBuf(TreeFileErrorText()));
    } else if (StringBuf damage = StoredPreferencesDamage(*read); !damage.Empty()) {
      // It reads as a tree but not as preferences: merging it would lose its values silently.
      read.reset();
      damage.Format("the file is damaged: %s", StringBuf(damage).Text());
      HandleUnreadable(path, damage);
    } else {
      MergeStoredPreferences(std::move(read));
    }
  }
  LoadColorTable();
  return PrefStore();
}

const StringBuf& PreferencesPath() { return State().path; }

int WritePreferences() {
  const FileState& state = State();
  SceneStore* prefs = PrefStore();
  if (!prefs || state.path.Empty() || state.keep_unreadable) return 0;
  return prefs->WriteFile(state.path.Text());
}

int ResetPreferences() {
  BuildPreferenceDefaults();
  return WritePreferences();
}

int SavePreferencesAtExit(const DocumentDisplaySettings& document) {
  if (!PrefStore()) return 0;
  SetPrefInt(PREF_STICKYSHADO, (document.view_flags & 0x800) ? 1 : 0);
  SetPrefInt(PREF_SHOWTRAILS, (document.view_flags & 0x100) ? 1 : 0);
  SetPrefInt(PREF_TAFFY, document.taffy_flags);
  SetPrefInt(PREF_MANYFLOAT, document.float_panel);
  return WritePreferences();
}

void ResetPreferencesFileStateForTest() {
  State().path.Clear();
  State().keep_unreadable = false;
}

}  // namespace molt
