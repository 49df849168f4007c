// Loading libraries from the program folder; see program_library.h.
#include "imaging/win32/program_library.h"

#include <string>

#include "foundation/app_folders.h"
#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"

namespace molt {

HMODULE LoadProgramLibrary(const char* file_name) {
  if (!file_name || !*file_name) return nullptr;
  const StringBuf path = JoinPath(ProgramFolder().Text(), file_name);
  const std::string windows = WindowsPathFromPosix(path.Text());
  if (windows.empty()) return nullptr;
  // Dependencies of the library are looked for beside it first.
  return LoadLibraryExW(WideFromUtf8(windows.c_str()).c_str(), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace molt
