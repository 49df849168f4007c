/*
 * Keeps the user folder, the program path and the program folder in three process-wide strings.
 * FixUserFolder picks the folder (the argument or MOLTRAVE_USER_FOLDER, else a Moltrave folder
 * under the configuration folder), stores it and then makes it, reporting any failure in a message
 * box; UserFile joins names onto whatever was stored. ProgramPath fills itself from /proc/self/exe
 * when nothing was set, and ProgramFolder goes through ProgramPath so the folder is derived first.
 */
#include "foundation/app_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/display_path.h"
#include "foundation/ui_services.h"

namespace molt {
namespace {

StringBuf& UserFolderValue() {
  // Allocated on the heap and never deleted, so the value stays readable during static
  // destruction.
  static StringBuf* v = new StringBuf;
  return *v;
}
StringBuf& ProgramPathValue() {
  static StringBuf* v = new StringBuf;
  return *v;
}
StringBuf& ProgramFolderValue() {
  static StringBuf* v = new StringBuf;
  return *v;
}

bool IsFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and every missing folder above it; false with the reason when that fails
// or something other than a folder is in the way.
bool MakeFolders(const char* path, StringBuf* why) {
  struct stat st;
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    why->AssignText(kUserFolderIsAFile);
    return false;
  }
  StringBuf prefix;
  // Makes each prefix that ends before a '/' and then the whole path; p != path keeps the leading
  // '/' of an absolute path from making an empty prefix, so "/a/b" makes "/a" and then "/a/b".
  for (const char* p = path;; ++p) {
    if ((*p == '/' || *p == 0) && p != path) {
      prefix.AssignTextMid(path, 0, static_cast<int32_t>(p - path));
      // An existing prefix, folder or not, gives EEXIST and is passed over; the check after the
      // loop decides.
      if (mkdir(prefix.Text(), 0755) != 0 && errno != EEXIST) {
        why->AssignText(std::strerror(errno));
        return false;
      }
    }
    if (*p == 0) break;
  }
  if (IsFolder(path)) return true;
  // Something other than a folder in the way gets the is-a-file reason, anything else ENOTDIR's
  // text.
  why->AssignText(stat(path, &st) == 0 ? kUserFolderIsAFile : std::strerror(ENOTDIR));
  return false;
}

// The user's configuration folder, or empty when there is none.
StringBuf ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only as an absolute path; an empty or relative value falls back to
  // HOME.
  if (xdg && *xdg == '/') return StringBuf(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME, the home folder of the password entry is used.
    struct passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) return StringBuf();
  StringBuf config = JoinPath(home, ".config");
  // A missing ~/.config is made with mode 0700; if it still is not a folder there is no
  // configuration folder.
  if (!IsFolder(config.Text())) mkdir(config.Text(), 0700);
  return IsFolder(config.Text()) ? config : StringBuf();
}

}  // namespace

StringBuf JoinPath(const char* folder, const char* name) {
  StringBuf path(folder);
  int32_t n = path.Length();
  // Either separator counts as an ending, so none is doubled; an empty folder gets no separator
  // and the result is the bare name.
  if (n > 0 && path.CharAt(n - 1) != '/' && path.CharAt(n - 1) != '\\')
    path.AppendChar(kPathSeparator);
  path.AppendText(name);
  return path;
}

bool FixUserFolder(const char* user_folder_variable) {
  const char* env =
      user_folder_variable ? user_folder_variable : std::getenv("MOLTRAVE_USER_FOLDER");
  StringBuf folder;
  if (env && *env) {
    folder.AssignText(env);
  } else {
    StringBuf config = ConfigFolder();
    if (config.Empty()) {
      // An empty user folder makes UserFile give bare names.
      SetUserFolder("");
      Ui().ShowMessage(kNoUserFolder, kUserFolderCaption, kMbOk | kMbIconWarning);
      return false;
    }
    folder = JoinPath(config.Text(), "Moltrave");
  }
  // Stored before it is made, so it is kept even when making it fails.
  SetUserFolder(folder.Text());
  StringBuf why;
  if (MakeFolders(folder.Text(), &why)) return true;
  StringBuf message;
  message.Format(kUserFolderUnusable, DisplayPath(folder.Text()).Text(), why.Text());
  Ui().ShowMessage(message.Text(), kUserFolderCaption, kMbOk | kMbIconWarning);
  return false;
}

const StringBuf& UserFolder() { return UserFolderValue(); }
void SetUserFolder(const char* folder) { UserFolderValue().AssignText(folder); }

StringBuf UserFile(const char* name) { return JoinPath(UserFolder().Text(), name); }

void SetProgramPath(const char* path) {
  ProgramPathValue().AssignText(path);
  StringBuf drive, folder;
  ProgramPathValue().SplitPath(&drive, &folder, nullptr, nullptr);
  // The folder is the drive and folder parts, without the name and extension.
  ProgramFolderValue().MakePath(drive.Text(), folder.Text(), nullptr, nullptr);
}

const StringBuf& ProgramPath() {
  if (ProgramPathValue().Empty()) {
    char buf[4096];
    // One byte is left for the terminator readlink does not write; a failed or empty read leaves
    // the path empty, so the next call tries again.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      buf[n] = 0;
      SetProgramPath(buf);
    }
  }
  return ProgramPathValue();
}

const StringBuf& ProgramFolder() {
  // Called for its side effect, which fills the folder when the path was never set.
  ProgramPath();
  return ProgramFolderValue();
}

}  // namespace molt
