#include "foundation/win32/wine_paths.h"

#include <windows.h>

#include <vector>

// Wine's own path conversions, exported by its kernel32.
extern "C" {
char* CDECL wine_get_unix_file_name(LPCWSTR dos);
WCHAR* CDECL wine_get_dos_file_name(LPCSTR unix_name);
}

namespace molt {

std::string PosixPathFromWindows(const char* windows_path) {
  if (!windows_path || !*windows_path) return {};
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
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, dos, -1, out.data(), n, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, dos);
  return out;
}

std::string PosixPathFromAny(const char* path) {
  if (!path || !*path) return {};
  bool windows = path[0] == '\\' || (path[0] && path[1] == ':');
  return windows ? PosixPathFromWindows(path) : std::string(path);
}

std::string WindowsEnvironment(const char* name) {
  DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
  if (n == 0) return {};
  std::string value(n, '\0');
  DWORD got = GetEnvironmentVariableA(name, value.data(), n);
  value.resize(got < n ? got : 0);
  return value;
}

}  // namespace molt
