// moltrave64: program entry. Fixes the program and user folders, opens the error log, probes
// the processor, reads the command line and opens the main window.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/app_folders.h"
#include "foundation/cpu_features.h"
#include "foundation/error_log.h"
#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"
#include "shell/command_line.h"
#include "shell/win32/main_window.h"

namespace {

using namespace molt;

void FixProgramPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string posix = PosixPathFromWindows(path);
  SetProgramPath(posix.empty() ? path : posix.c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  CoInitialize(nullptr);
  InitCommonControls();

  static Win32Ui ui;
  SetUi(&ui);

  if (!(ProbeCpuFeatures() & kCpuAvx)) {
    MessageBoxA(nullptr, kNoAvxMessage, "Moltrave", MB_TASKMODAL | MB_ICONERROR);
    return 0;
  }

  FixProgramPath();
  std::string user_folder = PosixPathFromAny(WindowsEnvironment("MOLTRAVE_USER_FOLDER").c_str());
  if (!FixUserFolder(user_folder.empty() ? "" : user_folder.c_str())) return -1;

  std::vector<std::string> words = SplitCommandLine(command_line);
  OpenErrorLog(UserFolder().Text());

  StartupOptions options;
  AddScriptPathFolders(WindowsEnvironment("MOLTRAVE_SCRIPT_PATH").c_str(), &options);
  ParseOptions(words, &options);
  if (options.show_version) {
    MessageBoxA(nullptr, VersionBoxText().c_str(), "Moltrave", MB_TASKMODAL | MB_ICONINFORMATION);
    return 0;
  }

  HWND main_window = CreateMainWindow(instance);
  if (!main_window) {
    std::fprintf(stderr,
                 "Moltrave cannot open its main window: no display is available "
                 "(is DISPLAY set and an X server running?).\n");
    return 1;
  }
  ui.set_owner(main_window);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ui.set_owner(nullptr);
  return 0;
}
