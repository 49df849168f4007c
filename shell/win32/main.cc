// moltrave64: program entry. Probes the processor, fixes the program and user folders, opens
// the error log, reads the command line and the preferences, starts the thread pool and opens
// the main window; at exit the preferences are written back.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/cpu_features.h"
#include "foundation/error_log.h"
#include "foundation/thread_pool.h"
#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"
#include "scene/pref_file.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"
#include "scene/thread_choice.h"
#include "scene/win32/color_cache.h"
#include "scene/win32/sound_player.h"
#include "shell/command_line.h"
#include "shell/startup/program_services.h"
#include "shell/win32/main_window.h"
#include "tracking/config/config_store.h"

namespace {

using namespace molt;

void FixProgramPath() {
  // Wide, and as long as the system allows: a folder name with non-ASCII characters or a deep
  // folder must not be cut short.
  std::vector<WCHAR> wide(32768, 0);
  const DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
  const std::string path = Utf8FromWide(wide.data(), static_cast<int>(n));
  std::string posix = PosixPathFromWindows(path.c_str());
  SetProgramPath(posix.empty() ? path.c_str() : posix.c_str());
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

  InstallWindowsPathDisplay();  // messages name files as Windows paths
  FixProgramPath();
  // A folder that cannot be had has been reported; the program runs with the defaults.
  std::string user_folder = PosixPathFromAny(WindowsEnvironment("MOLTRAVE_USER_FOLDER").c_str());
  FixUserFolder(user_folder.empty() ? "" : user_folder.c_str());

  std::vector<std::string> words = SplitCommandLine(command_line);
  OpenErrorLog(UserFolder().Text());

  StartupOptions options;
  AddScriptPathFolders(WindowsEnvironment("MOLTRAVE_SCRIPT_PATH").c_str(), &options);
  ParseOptions(words, &options);
  if (options.show_version) {
    MessageBoxA(nullptr, VersionBoxText().c_str(), "Moltrave", MB_TASKMODAL | MB_ICONINFORMATION);
    return 0;
  }

  // Preferences: read and merged, or built and written; then the colours and the pool.
  SetPrimaryScreenWidth(GetSystemMetrics(SM_CXSCREEN));
  LoadPreferencesAtStartup(UserFolder().Text());
  InstallCompletionSoundPlayer();
  LoadTuningConstants();  // after the preferences, before any worker reads the constants
  InstallProgramServices();  // readers, colour maps, disk cache, tracking: before shots open
  StartThreadPool(ThreadPoolWorkersFromPrefs());

  HWND main_window = CreateMainWindow(instance);
  if (!main_window) {
    std::fprintf(stderr,
                 "Moltrave cannot open its main window: no display is available "
                 "(is DISPLAY set and an X server running?).\n");
    DestroyPrefStore();
    return 1;
  }
  ui.set_owner(main_window);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ui.set_owner(nullptr);

  // Until the scene document exists, its display settings are the preferences' own.
  DocumentDisplaySettings display;
  display.view_flags = (PrefInt(45) ? 0x800 : 0) | (PrefInt(76) ? 0x100 : 0);
  display.taffy_flags = PrefInt(77);
  display.float_panel = PrefInt(66);
  SavePreferencesAtExit(display);
  DestroyPrefStore();
  FreeColorCache();
  return 0;
}
