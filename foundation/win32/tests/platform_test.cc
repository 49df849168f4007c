// Proves the Win32 path of this build: windows and messages, GDI into DIB sections, wgl
// OpenGL, the UTF-8 code page and the Wine path conversions.
#include <windows.h>

#include <GL/gl.h>

#include <string>

#include "foundation/win32/gtest_win32.h"
#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"

namespace molt {
namespace {

// Counts what ClickProc receives. last_x and last_y start at -1, so a missing move message cannot
// pass as coordinates.
struct ClickState {
  int downs = 0, ups = 0, moves = 0;
  int last_x = -1, last_y = -1;
  bool dragging = false;
};

LRESULT CALLBACK ClickProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The state pointer is stored only after CreateWindowW returns, so messages during creation find
  // null and go straight to DefWindowProcW.
  auto* st = reinterpret_cast<ClickState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (st) {
    switch (msg) {
      case WM_LBUTTONDOWN: ++st->downs; st->dragging = true; break;
      case WM_LBUTTONUP: ++st->ups; st->dragging = false; break;
      case WM_MOUSEMOVE:
        ++st->moves;
        // Each coordinate is a signed 16-bit half of lp. The short cast keeps positions left of or
        // above the client area negative.
        st->last_x = static_cast<short>(LOWORD(lp));
        st->last_y = static_cast<short>(HIWORD(lp));
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The RegisterClassW result is not checked, so a class already registered under the name serves
// just as well.
HWND MakeWindow(const WCHAR* cls, WNDPROC proc, DWORD style, UINT class_style = 0) {
  WNDCLASSW wc = {};
  wc.style = class_style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowW(cls, L"test", style, 0, 0, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(Win32PlatformTest, ActiveCodePageIsUtf8) {
  // 65001 is the UTF-8 code page. The process must run with it as its ANSI code page so that
  // CP_ACP and the A functions take UTF-8 text.
  EXPECT_EQ(GetACP(), 65001u);
  const char utf8[] = "caf\xC3\xA9";
  WCHAR wide[8] = {};
  // A length of -1 makes the count include the terminator. The two-byte sequence must become the
  // single unit checked next.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, wide, 8), 5);
  EXPECT_EQ(wide[3], 0xE9);
}

TEST(Win32PlatformTest, WindowReceivesMouseMessages) {
  HWND hwnd = MakeWindow(L"MoltraveClickTest", ClickProc, WS_OVERLAPPEDWINDOW);
  ASSERT_NE(hwnd, nullptr);
  ClickState st;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&st));
  // SendMessageW calls the procedure before returning, so the state has already changed. The
  // button-up is posted instead, so it counts only once the queue is pumped below.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  EXPECT_TRUE(st.dragging);
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 40));
  PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
  MSG msg;
  while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(st.downs, 1);
  EXPECT_EQ(st.ups, 1);
  EXPECT_FALSE(st.dragging);
  // The coordinates come from the sent WM_MOUSEMOVE, because the WM_LBUTTONUP case does not touch
  // last_x or last_y.
  EXPECT_EQ(st.last_x, 30);
  EXPECT_EQ(st.last_y, 40);
  DestroyWindow(hwnd);
}

TEST(Win32PlatformTest, GdiDrawsIntoADibSection) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biHeight = -64;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // The DC has no device behind it. The 32-bit DIB section exposes its pixels directly through
  // bits.
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all = {0, 0, 64, 64};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  RECT red_box = {10, 10, 20, 30};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &red_box, red);
  // GdiFlush makes batched GDI drawing land in bits before the memory is read.
  GdiFlush();
  // Rows are 64 pixels of 32 bits each. The mask drops the fourth byte, so only the colour
  // channels are compared.
  auto pixel = [&](int x, int y) { return static_cast<uint32_t*>(bits)[y * 64 + x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(15, 20), 0xFF0000u);  // BGRA in memory: red in the third byte
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
  EXPECT_EQ(pixel(20, 20), 0xFFFFFFu);  // the right edge is exclusive
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(white);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST(Win32PlatformTest, WglContextClearsAndDraws) {
  // CS_OWNDC keeps one device context for the window's whole life, so the pixel format set on dc
  // and the context made current on it belong together.
  HWND hwnd = MakeWindow(L"MoltraveGLTest", DefWindowProcW, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CS_OWNDC);
  ASSERT_NE(hwnd, nullptr);
  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 24;
  // ChoosePixelFormat returns the closest format available, or 0 when there is none. A window's
  // pixel format can be set only once.
  int format = ChoosePixelFormat(dc, &pfd);
  ASSERT_NE(format, 0);
  ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
  HGLRC rc = wglCreateContext(dc);
  ASSERT_NE(rc, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, rc));

  glViewport(0, 0, 100, 100);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The projection maps one unit to one pixel of the 100x100 viewport, with the origin at the
  // bottom left, which are the coordinates glReadPixels uses.
  glOrtho(0, 100, 0, 100, -1, 1);
  glColor3f(0, 1, 0);
  glBegin(GL_QUADS);
  glVertex2f(10, 10);
  glVertex2f(40, 10);
  glVertex2f(40, 40);
  glVertex2f(10, 40);
  glEnd();
  // glFinish waits for the drawing to complete. The reads need no swap, because a double-buffered
  // context reads from the back buffer by default.
  glFinish();
  unsigned char inside[4] = {}, outside[4] = {};
  // (20,20) lies inside the quad spanning 10 to 40, and (70,70) lies only in the cleared blue
  // area.
  glReadPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
  glReadPixels(70, 70, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(inside[1], 255);
  EXPECT_EQ(inside[2], 0);
  EXPECT_EQ(outside[2], 255);
  EXPECT_EQ(outside[1], 0);

  // The context is released before it is deleted, and the DC goes back before the window is
  // destroyed.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
}

TEST(Win32PlatformTest, PathsConvertBothWays) {
  // The folder must exist for the way back; the file need not (a file about to be saved).
  std::string windows = WindowsPathFromPosix("/tmp/caf\xC3\xA9 new.mtz");
  // An absolute POSIX path maps onto drive Z:, with slashes turned into backslashes and the UTF-8
  // bytes kept as they are.
  EXPECT_EQ(windows, "Z:\\tmp\\caf\xC3\xA9 new.mtz");
  EXPECT_EQ(PosixPathFromWindows(windows.c_str()), "/tmp/caf\xC3\xA9 new.mtz");
}

TEST(Win32UiTest, StatusTextReachesTheStatusWindowAsUtf8) {
  HWND status = CreateWindowW(L"STATIC", L"", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(status, nullptr);
  // set_status_window records the calling thread, so SetStatusText from this same thread sets the
  // window text at once instead of leaving it for the relay timer.
  Win32Ui ui;
  ui.set_status_window(status);
  ui.SetStatusText("Tracking caf\xC3\xA9");
  char text[64] = {};
  // GetWindowTextA converts through the ANSI code page, which is UTF-8 here, so the bytes must
  // equal the UTF-8 input.
  GetWindowTextA(status, text, sizeof text);
  EXPECT_STREQ(text, "Tracking caf\xC3\xA9");
  EXPECT_EQ(ui.StatusText(), "Tracking caf\xC3\xA9");  // read back to append to it
  DestroyWindow(status);
}

TEST(Win32UiTest, ProgressReportsCancelFromItsButton) {
  Win32Ui ui;
  // BeginProgress creates and shows the window and pumps messages. The true flag adds the Cancel
  // button.
  ui.BeginProgress("Working", true);
  EXPECT_TRUE(ui.Progress(0.5, "half way"));
  // The test finds the window by its class name, because Win32Ui does not expose the handle.
  HWND win = FindWindowW(L"MoltraveProgress", nullptr);
  ASSERT_NE(win, nullptr);
  // The sent IDCANCEL reaches ProgressProc directly and sets the cancelled flag, so the next
  // Progress call returns false.
  SendMessageW(win, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(ui.Progress(0.6, "cancelled"));
  ui.EndProgress();
  // EndProgress destroys the window, and its ProgressState is deleted on WM_NCDESTROY.
  EXPECT_EQ(FindWindowW(L"MoltraveProgress", nullptr), nullptr);
}

}  // namespace
}  // namespace molt
