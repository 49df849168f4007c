/*
 * Implements the Win32 user interface on top of UTF-8 to UTF-16 conversion, which every call uses:
 * message boxes, the file and folder dialogs, a progress window with optional cancel, a status
 * line, and the failed-check dialog from an in-memory template. Windows are owned by owner_. Any
 * thread may set the status text. Only the thread that called set_status_window sends it to the
 * window; other threads store it under status_mu_, and a timer on a hidden relay window on that
 * thread later shows the newest stored text.
 */
#include "foundation/win32/win32_ui.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <vector>

#include "foundation/win32/wine_paths.h"

namespace molt {
namespace {

constexpr int kProgressBarId = 100;
constexpr int kProgressTextId = 101;
const WCHAR kProgressClass[] = L"MoltraveProgress";
const WCHAR kStatusRelayClass[] = L"MoltraveStatusRelay";
constexpr UINT_PTR kStatusRelayTimer = 1;
// How often texts logged on other threads reach the status line: soon enough to read as
// immediate, rare enough to cost nothing.
constexpr UINT kStatusRelayPeriodMs = 100;

// One per progress window, reached through GWLP_USERDATA. ProgressProc deletes it when the window
// gets WM_NCDESTROY.
struct ProgressState {
  bool cancelled = false;
};

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Exceptions must not leave a window procedure, so they are dropped and the message falls
  // through to the default handling.
  try {
    auto* state = reinterpret_cast<ProgressState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Cancel and the close box only set the flag and return 0. WM_CLOSE therefore never reaches
    // DefWindowProcW, and the window stays until EndProgress destroys it.
    if ((msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) || msg == WM_CLOSE) {
      if (state) state->cancelled = true;
      return 0;
    }
    if (msg == WM_NCDESTROY) {
      delete state;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
  } catch (...) {
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Same-thread only: WM_SETTEXT carries a pointer, so it is sent, never posted.
void SendStatusText(HWND status, const char* text) {
  // The temporary wide text lives until the end of the full expression, which covers the
  // synchronous send.
  SendMessageW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT taken from the queue is posted again so that the application's own loop still sees
    // it.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The failed-check dialog, built in memory: the question above four buttons.
struct AssertDialogBuilder {
  // The template as 16-bit words. Align pads to an even count because each item must start on a
  // 32-bit boundary.
  std::vector<WORD> words;

  void Align() {
    if (words.size() % 2) words.push_back(0);
  }
  void Text(const WCHAR* s) {
    for (; *s; ++s) words.push_back(*s);
    words.push_back(0);
  }
  void Dword(DWORD d) {
    words.push_back(LOWORD(d));
    words.push_back(HIWORD(d));
  }
  // One item: style, extended style 0, position and size in dialog units, id, then 0xFFFF with cls
  // as the ordinal of a predefined class, the title, and a zero word for no creation data.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls, const WCHAR* t) {
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (short v : {x, y, cx, cy}) words.push_back(static_cast<WORD>(v));
    words.push_back(id);
    words.push_back(0xFFFF);
    words.push_back(cls);
    Text(t);
    words.push_back(0);
  }
  // The header fields follow the fixed template order, ending with the point size and face name
  // that DS_SETFONT requires. The count of 5 must match the Item calls below.
  std::vector<WORD> Build() {
    Dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    Dword(0);
    words.push_back(5);  // items
    for (short v : {0, 0, 286, 150}) words.push_back(static_cast<WORD>(v));
    words.push_back(0);  // no menu
    words.push_back(0);  // default class
    Text(L"Moltrave Imminent Crash");
    words.push_back(8);
    Text(L"MS Sans Serif");
    // Item 1314 receives the question in WM_INITDIALOG. The button ids are the values that
    // EndDialog passes on to AskAssert.
    Item(SS_CENTER, 7, 7, 272, 98, 1314, 0x0082, L"message");
    Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 24, 129, 50, 14, 6, 0x0080, L"Save First");
    Item(BS_PUSHBUTTON | WS_TABSTOP, 87, 129, 50, 14, 7, 0x0080, L"Just Stop");
    Item(BS_PUSHBUTTON | WS_TABSTOP, 150, 129, 50, 14, 2, 0x0080, L"Continue");
    Item(BS_PUSHBUTTON | WS_TABSTOP, 213, 129, 50, 14, 1316, 0x0080, L"Never Again");
    return words;
  }
};

INT_PTR CALLBACK AssertDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    if (msg == WM_INITDIALOG) {
      // lp is the last argument of DialogBoxIndirectParamW: the wide question, which lives until
      // the modal call returns.
      SetDlgItemTextW(dlg, 1314, reinterpret_cast<const WCHAR*>(lp));
      return TRUE;
    }
    if (msg == WM_COMMAND) {
      WORD id = LOWORD(wp);
      // Only the four button ids close the dialog, and other commands are swallowed. Id 2 is also
      // what Escape and the close box send.
      if (id == 2 || id == 6 || id == 7 || id == 1316) EndDialog(dlg, id);
      return TRUE;
    }
  } catch (...) {
  }
  return FALSE;
}

}  // namespace

// A negative bytes means up to the terminator. The first call only measures, and the buffer gets
// one extra zero unit so c_str stays terminated. Null or empty input gives an empty, terminated
// text.
WideText WideFromUtf8(const char* text, int bytes) {
  WideText out;
  if (!text) return out;
  if (bytes < 0) bytes = static_cast<int>(strlen(text));
  int n = MultiByteToWideChar(CP_UTF8, 0, text, bytes, nullptr, 0);
  out.units().assign(n + 1, 0);
  MultiByteToWideChar(CP_UTF8, 0, text, bytes, out.data(), n);
  return out;
}

// A negative units means up to the terminator, which the count excludes, so the result holds no
// NUL. A measuring call sizes the string exactly.
std::string Utf8FromWide(const WCHAR* text, int units) {
  if (!text) return {};
  if (units < 0) units = lstrlenW(text);
  int n = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, out.data(), n, nullptr, nullptr);
  return out;
}

int32_t Win32Ui::ShowMessage(const char* text, const char* caption, uint32_t style) {
  return MessageBoxW(owner_, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), style);
}

bool Win32Ui::ChooseFile(FileChoice& choice) {
  // The 32768-unit buffer both seeds the starting name and receives the chosen one.
  std::vector<WCHAR> path(32768, 0);
  WideText start = WideFromUtf8(WindowsPathFromPosix(choice.path.c_str()).c_str());
  // When the path has no Windows form, the text is passed to the dialog as given.
  if (start.empty()) start = WideFromUtf8(choice.path.c_str());
  // At most one unit less than the buffer is copied, so the zero fill keeps the name terminated.
  for (size_t i = 0; i < start.size() && i + 1 < path.size(); ++i) path[i] = start.c_str()[i];
  // The filter holds NULs: convert it whole (it ends with two NULs).
  WideText filter = WideFromUtf8(choice.filter.data(), static_cast<int>(choice.filter.size()));
  // The extra zero keeps the list closed by a double NUL even when the converted text lacks its
  // own.
  filter.units().push_back(0);
  WideText title = WideFromUtf8(choice.title.c_str());
  WideText ext = WideFromUtf8(choice.default_ext.c_str());

  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_;
  // A filter made of only the added zero is empty, so no filter is passed.
  ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY |
              (choice.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  BOOL ok = choice.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) return false;
  std::string chosen = Utf8FromWide(path.data());
  std::string posix = PosixPathFromWindows(chosen.c_str());
  // A chosen path with no POSIX form is returned in Windows form.
  choice.path = posix.empty() ? chosen : posix;
  return true;
}

bool Win32Ui::ChooseFolder(const char* title, std::string& folder) {
  WideText wtitle = WideFromUtf8(title);
  BROWSEINFOW bi = {};
  bi.hwndOwner = owner_;
  bi.lpszTitle = wtitle.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The caller owns the returned item list, so it is freed before the path result is checked.
  LPITEMIDLIST pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return false;
  WCHAR path[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListW(pidl, path);
  CoTaskMemFree(pidl);
  if (!ok) return false;
  std::string chosen = Utf8FromWide(path);
  std::string posix = PosixPathFromWindows(chosen.c_str());
  folder = posix.empty() ? chosen : posix;
  return true;
}

void Win32Ui::BeginProgress(const char* title, bool can_cancel) {
  // Only one progress window exists at a time, so any earlier one is destroyed first.
  EndProgress();
  static bool registered = false;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!registered) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ProgressProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kProgressClass;
    RegisterClassW(&wc);
    registered = true;
  }
  progress_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, WideFromUtf8(title).c_str(),
                              WS_POPUP | WS_CAPTION | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              420, 140, owner_, nullptr, inst, nullptr);
  if (!progress_) return;
  SetWindowLongPtrW(progress_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ProgressState));
  CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 12, 10, 380, 20, progress_,
                reinterpret_cast<HMENU>(kProgressTextId), inst, nullptr);
  HWND bar = CreateWindowW(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 12, 36, 380, 18, progress_,
                           reinterpret_cast<HMENU>(kProgressBarId), inst, nullptr);
  // The range 0 to 1000 matches the scaling in Progress. For example, 0.5 gives position 500, and
  // 0.9999 truncates to 999.
  SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
  if (can_cancel)
    CreateWindowW(L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 160, 64, 90, 24,
                  progress_, reinterpret_cast<HMENU>(IDCANCEL), inst, nullptr);
  // Pumping lets the new window paint before the caller's work begins.
  PumpMessages();
}

bool Win32Ui::Progress(double fraction, const char* text) {
  // Without a window there is nothing to cancel, so the work goes on.
  if (!progress_) return true;
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  SendDlgItemMessageW(progress_, kProgressBarId, PBM_SETPOS, static_cast<WPARAM>(fraction * 1000), 0);
  if (text) SetDlgItemTextW(progress_, kProgressTextId, WideFromUtf8(text).c_str());
  // This pump is where a Cancel click is dispatched, setting the flag that is read next.
  PumpMessages();
  auto* state = reinterpret_cast<ProgressState*>(GetWindowLongPtrW(progress_, GWLP_USERDATA));
  return !(state && state->cancelled);
}

void Win32Ui::EndProgress() {
  if (progress_) DestroyWindow(progress_);
  progress_ = nullptr;
}

// Removes the relay window and its timer, so no timer message can reach a destroyed object.
Win32Ui::~Win32Ui() { set_status_window(nullptr); }

void Win32Ui::set_status_window(HWND status) {
  if (relay_) {
    KillTimer(relay_, kStatusRelayTimer);
    // Clearing the pointer makes any timer message still queued find no object.
    SetWindowLongPtrW(relay_, GWLP_USERDATA, 0);
    DestroyWindow(relay_);
    relay_ = nullptr;
  }
  status_ = status;
  // The calling thread becomes the only one that sends to status_. The relay window is created on
  // this thread as well.
  status_thread_ = std::this_thread::get_id();
  if (!status) return;
  static bool registered = false;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RelayProc;
    wc.hInstance = inst;
    wc.lpszClassName = kStatusRelayClass;
    RegisterClassW(&wc);
    registered = true;
  }
  // HWND_MESSAGE makes a message-only window that is never shown and exists only to receive the
  // timer.
  relay_ = CreateWindowW(kStatusRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst,
                         nullptr);
  if (!relay_) return;
  SetWindowLongPtrW(relay_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(relay_, kStatusRelayTimer, kStatusRelayPeriodMs, nullptr);
}

LRESULT CALLBACK Win32Ui::RelayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    if (msg == WM_TIMER && wp == kStatusRelayTimer) {
      if (auto* ui = reinterpret_cast<Win32Ui*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
        ui->ShowPendingStatus();
      return 0;
    }
  } catch (...) {
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Runs from the timer on the status thread. The text is taken under the lock and sent only after
// the lock is released, so a worker in SetStatusText never waits on a window message.
void Win32Ui::ShowPendingStatus() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(status_mu_);
    if (!has_pending_status_) return;
    text.swap(pending_status_);
    // Only the newest stored text is shown, because each SetStatusText from a worker overwrites
    // the pending text.
    has_pending_status_ = false;
  }
  if (status_) SendStatusText(status_, text.c_str());
}

void Win32Ui::SetStatusText(const char* text) {
  if (!status_ || !text) return;
  std::lock_guard<std::mutex> lock(status_mu_);
  // last_status_ keeps the newest text from any thread for StatusText to return.
  last_status_ = text;
  if (std::this_thread::get_id() == status_thread_) {
    has_pending_status_ = false;  // an older text from a worker must not follow this one
    SendStatusText(status_, text);
  } else {
    pending_status_ = text;  // no Win32 call: see status_thread_
    has_pending_status_ = true;
  }
}

std::string Win32Ui::StatusText() const {
  std::lock_guard<std::mutex> lock(status_mu_);
  return last_status_;
}

void Win32Ui::Beep(uint32_t type) { MessageBeep(type); }

AssertChoice Win32Ui::AskAssert(const char* question) {
  // The template vector must outlive the modal call, which it does as a local.
  std::vector<WORD> tmpl = AssertDialogBuilder().Build();
  WideText text = WideFromUtf8(question);
  INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner_,
                                      AssertDialogProc, reinterpret_cast<LPARAM>(text.c_str()));
  // EndDialog ids map to choices: 2 is Continue, 6 is Save First, 1316 is Never Again, and 7 or
  // any other value is Just Stop.
  switch (r) {
    case 2: return AssertChoice::kContinue;
    case 6: return AssertChoice::kSaveFirst;
    case 1316: return AssertChoice::kNeverAgain;
    default: return AssertChoice::kJustStop;  // includes a dialog that could not be shown
  }
}

}  // namespace molt
