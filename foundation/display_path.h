// Paths as the user reads them in messages. The core works with POSIX paths; the Win32 program
// shows the Windows paths its user knows (Z:\home\...), so it installs a converter at start-up
// (InstallWindowsPathDisplay in foundation/win32/wine_paths.h). Without one, paths are shown as
// they are.
#pragma once

#include "foundation/string_buf.h"

namespace molt {

// Sets *out to the path as it is to be shown.
using PathDisplayFn = void (*)(const char* path, StringBuf* out);
void SetPathDisplay(PathDisplayFn convert);  // null: paths are shown as they are

StringBuf DisplayPath(const char* path);

}  // namespace molt
