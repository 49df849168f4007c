// The program folder and the user folder, fixed once at start-up and read by the whole
// program. The user folder holds the preferences, the error log, the keyboard map, layouts
// and crash records.
#pragma once

#include "foundation/string_buf.h"

namespace molt {

// Fixes the user folder: the value of MOLTRAVE_USER_FOLDER when set, else a "Moltrave" folder
// under the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config). A folder that does
// not exist is made, with every missing folder above it. When there is no folder to be had (it
// cannot be made, it is a file, or there is no configuration folder) the user is told so, once,
// in a message naming the folder and the reason, and the result is false: the program then runs
// with default preferences and saves nothing there. Win32 programs pass the variable's value as
// their own environment holds it (null: read the process environment).
bool FixUserFolder(const char* user_folder_variable = nullptr);

inline constexpr const char* kUserFolderCaption = "Moltrave User Folder";
// The message when the user folder is not usable: the folder (as DisplayPath shows it) and why.
inline constexpr const char* kUserFolderUnusable =
    "Moltrave cannot use its user folder\n%s\n(%s).\n\nMoltrave starts with the default "
    "preferences and cannot save preferences, layouts or its error log in this session.";
inline constexpr const char* kUserFolderIsAFile = "it is a file, not a folder";
inline constexpr const char* kNoUserFolder =
    "Moltrave cannot find a folder for its user data: neither MOLTRAVE_USER_FOLDER nor HOME is "
    "set.\n\nMoltrave starts with the default preferences and cannot save preferences, layouts "
    "or its error log in this session.";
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
