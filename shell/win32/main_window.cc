/*
 * Registers the main window class and creates the main window at the start size from the
 * preferences, doubled on a high-DPI monitor. The window procedure publishes the handle on
 * WM_CREATE and clears it on WM_DESTROY, where it also posts the quit message that ends the
 * message loop in WinMain.
 */
#include "shell/win32/main_window.h"

#include "foundation/main_window_handle.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

// Preferences of the start size: "Startup window width" and "Startup window height".
constexpr int kPrefStartWidth = 196;
constexpr int kPrefStartHeight = 197;

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Exceptions are swallowed so that none passes back into the system's dispatch; every message
  // other than WM_DESTROY then still reaches DefWindowProcA.
  try {
    switch (msg) {
      case WM_CREATE:
        SetMainWindowHandle(hwnd);
        break;
      case WM_DESTROY:
        SetMainWindowHandle(nullptr);
        PostQuitMessage(0);
        return 0;
    }
  } catch (...) {
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

int StartDpi() {
  POINT at = {80, 80};
  // The monitor holding (80, 80), where the window opens, or the primary one when no monitor holds
  // it; any failure or a reading of zero gives 96.
  HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFOEXA info = {};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoA(monitor, reinterpret_cast<MONITORINFO*>(&info))) return 96;
  HDC dc = CreateDCA(info.szDevice, nullptr, nullptr, nullptr);
  if (!dc) return 96;
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  DeleteDC(dc);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(104));
  wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  wc.lpszClassName = kMainWindowClass;
  // A class already registered is accepted, so a second call still creates a window.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // 168 DPI counts as high here, although the high-DPI test elsewhere needs more.
  int scale = StartDpi() >= 168 ? 2 : 1;
  // Size from the preferences times the scale: at 192 DPI, 1000 by 700 becomes 2000 by 1400.
  return CreateWindowExA(0, kMainWindowClass, "Moltrave",
                         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 80, 80,
                         PrefInt(kPrefStartWidth) * scale, PrefInt(kPrefStartHeight) * scale,
                         nullptr, nullptr, instance, nullptr);
}

}  // namespace molt
