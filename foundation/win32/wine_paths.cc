/*
 * Converts paths between the Windows form of the Win32 side and the POSIX form through Wine's
 * kernel32 exports, and reads Windows environment variables as UTF-8. Each Wine call returns a
 * block that is copied into a std::string and then freed with HeapFree on the process heap.
 * InstallWindowsPathDisplay routes the core's path display through WindowsPathFromPosix.
 */
#include "foundation/win32/wine_paths.h"

#include <windows.h>

#include <vector>

#include "foundation/display_path.h"
#include "foundation/win32/win32_ui.h"

// Wine's own path conversions, exported by its kernel32.
extern "C" {
char* CDECL wine_get_unix_file_name(LPCWSTR dos);
WCHAR* CDECL wine_get_dos_file_name(LPCSTR unix_name);
}

namespace molt {

std::string PosixPathFromWindows(const char* windows_path) {
  if (!windows_path || !*windows_path) return {};
  // With length -1 the count includes the terminating NUL, which the second call also writes, so
  // the wide text handed to Wine is terminated.
  int n = MultiByteToWideChar(CP_UTF8, 0, windows_path, -1, nullptr, 0);
  std::vector<WCHAR> wide(n);
  MultiByteToWideChar(CP_UTF8, 0, windows_path, -1, wide.data(), n);
  char* unix_name = wine_get_unix_file_name(wide.data());
  if (!unix_name) return {};
  std::string out(unix_name);
  HeapFree(GetProcessHeap(), 0, unix_name);
  return out;
}

std::string WindowsPathFromPosix(const char* posix_path) {
  if (!posix_path || !*posix_path) return {};
  WCHAR* dos = wine_get_dos_file_name(posix_path);
  if (!dos) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, dos, -1, nullptr, 0, nullptr, nullptr);
  // n counts the NUL, so "Z:\a" gives n 5 and a 4-byte string; the NUL goes into the string's own
  // terminator place.
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, dos, -1, out.data(), n, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, dos);
  return out;
}

std::string PosixPathFromAny(const char* path) {
  if (!path || !*path) return {};
  // "\\server\x" and "C:\x" count as Windows paths; "/home/x" and a relative "a/b" are returned
  // unchanged.
  bool windows = path[0] == '\\' || (path[0] && path[1] == ':');
  return windows ? PosixPathFromWindows(path) : std::string(path);
}

std::string WindowsEnvironment(const char* name) {
  // The W functions: the A ones size their buffer in UTF-16 units while the value comes back
  // in UTF-8, which cut non-ASCII values short.
  const WideText wide_name = WideFromUtf8(name);
  for (int attempt = 0; attempt < 3; ++attempt) {  // the value may change between the calls
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::vector<WCHAR> value(n, 0);
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
    // got is below n only when the whole value fit; a value that grew meanwhile returns its new,
    // larger size and the loop retries, giving up empty after three tries.
    if (got < n) return Utf8FromWide(value.data(), static_cast<int>(got));
  }
  return {};
}

void InstallWindowsPathDisplay() {
  SetPathDisplay([](const char* path, StringBuf* out) {
    // Only paths starting with '/' are converted; any other path, or one with no Windows form, is
    // shown as passed.
    const std::string windows = path[0] == '/' ? WindowsPathFromPosix(path) : std::string();
    out->AssignText(windows.empty() ? path : windows.c_str());
  });
}

}  // namespace molt
