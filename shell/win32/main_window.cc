#include "shell/win32/main_window.h"

namespace molt {
namespace {

// Preferred start size until the preferences are read at start-up.
constexpr int kStartWidth = 960;
constexpr int kStartHeight = 666;

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    switch (msg) {
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
  } catch (...) {
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

int StartDpi() {
  POINT at = {80, 80};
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
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  int scale = StartDpi() >= 168 ? 2 : 1;
  return CreateWindowExA(0, kMainWindowClass, "Moltrave",
                         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 80, 80,
                         kStartWidth * scale, kStartHeight * scale, nullptr, nullptr, instance,
                         nullptr);
}

}  // namespace molt
