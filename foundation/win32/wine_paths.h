// Conversions between the paths the Win32 side sees (Z:\home\...) and the POSIX paths the
// portable core opens files with. Both are UTF-8.
#pragma once

#include <string>

namespace molt {

// A Windows path as a POSIX path; empty when it has no POSIX equivalent.
std::string PosixPathFromWindows(const char* windows_path);
// A POSIX path as a Windows path; empty when it cannot be expressed.
std::string WindowsPathFromPosix(const char* posix_path);

// A path that may be written either way (a Windows path has a drive or starts with '\\') as a
// POSIX path; a POSIX path is returned unchanged.
std::string PosixPathFromAny(const char* path);

// A variable of the Windows environment, which is what child processes started by a Win32
// program inherit, as UTF-8 whatever characters it holds; empty when unset.
std::string WindowsEnvironment(const char* name);

// Makes the core's messages show Windows paths (foundation/display_path.h): a POSIX path is
// shown as its Windows form, a path without one as it is.
void InstallWindowsPathDisplay();

}  // namespace molt
