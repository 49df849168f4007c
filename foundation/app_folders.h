// The program folder and the user folder, fixed once at start-up and read by the whole
// program. The user folder holds the preferences, the error log, the keyboard map, layouts
// and crash records.
#pragma once

#include "foundation/string_buf.h"

namespace molt {

// Fixes the user folder: the value of MOLTRAVE_USER_FOLDER when set (created when missing, one
// level, no error report), else a "Moltrave" folder under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), created when missing. False when no configuration folder
// can be found. Win32 programs pass the variable's value as their own environment holds it
// (null: read the process environment).
bool FixUserFolder(const char* user_folder_variable = nullptr);
const StringBuf& UserFolder();
void SetUserFolder(const char* folder);

// The running program's path and its folder (ending with a separator).
void SetProgramPath(const char* path);
const StringBuf& ProgramPath();
const StringBuf& ProgramFolder();

// folder + separator (unless it already ends with '/' or '\') + name.
StringBuf JoinPath(const char* folder, const char* name);
// The path of a file in the user folder.
StringBuf UserFile(const char* name);

}  // namespace molt
