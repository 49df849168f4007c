#include "foundation/app_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace molt {
namespace {

StringBuf& UserFolderValue() {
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

// The user's configuration folder, or empty when there is none.
StringBuf ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return StringBuf(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    struct passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) return StringBuf();
  StringBuf config = JoinPath(home, ".config");
  if (!IsFolder(config.Text())) mkdir(config.Text(), 0700);
  return IsFolder(config.Text()) ? config : StringBuf();
}

}  // namespace

StringBuf JoinPath(const char* folder, const char* name) {
  StringBuf path(folder);
  int32_t n = path.Length();
  if (n > 0 && path.CharAt(n - 1) != '/' && path.CharAt(n - 1) != '\\')
    path.AppendChar(kPathSeparator);
  path.AppendText(name);
  return path;
}

bool FixUserFolder(const char* user_folder_variable) {
  const char* env =
      user_folder_variable ? user_folder_variable : std::getenv("MOLTRAVE_USER_FOLDER");
  if (env && *env) {
    if (!IsFolder(env)) mkdir(env, 0755);
    SetUserFolder(env);
    return true;
  }
  StringBuf config = ConfigFolder();
  if (config.Empty()) return false;
  StringBuf folder = JoinPath(config.Text(), "Moltrave");
  if (!IsFolder(folder.Text())) mkdir(folder.Text(), 0755);
  SetUserFolder(folder.Text());
  return true;
}

const StringBuf& UserFolder() { return UserFolderValue(); }
void SetUserFolder(const char* folder) { UserFolderValue().AssignText(folder); }

StringBuf UserFile(const char* name) { return JoinPath(UserFolder().Text(), name); }

void SetProgramPath(const char* path) {
  ProgramPathValue().AssignText(path);
  StringBuf drive, folder;
  ProgramPathValue().SplitPath(&drive, &folder, nullptr, nullptr);
  ProgramFolderValue().MakePath(drive.Text(), folder.Text(), nullptr, nullptr);
}

const StringBuf& ProgramPath() {
  if (ProgramPathValue().Empty()) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      buf[n] = 0;
      SetProgramPath(buf);
    }
  }
  return ProgramPathValue();
}

const StringBuf& ProgramFolder() {
  ProgramPath();
  return ProgramFolderValue();
}

}  // namespace molt
