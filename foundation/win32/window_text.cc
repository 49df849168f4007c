/*
 * Reads a window's class name, the text of a window or dialog item, and the selected entry of a
 * combo box, each into a StringBuf as UTF-8. The text readers clear the output, find the target
 * with ItemOrWindow, ask for the length in UTF-16 units, size a buffer with kSlack spare units,
 * fetch the text and convert exactly the units returned through AssignWide.
 */
#include "foundation/win32/window_text.h"

#include <vector>

#include "foundation/win32/win32_ui.h"

namespace molt {
namespace {

// Room beyond the reported length, for a text that grows between the two messages.
constexpr int kSlack = 11;

HWND ItemOrWindow(HWND window, int item_id) {
  HWND target = item_id > 0 ? GetDlgItem(window, item_id) : window;
  return target && IsWindow(target) ? target : nullptr;
}

void AssignWide(const WCHAR* wide, int units, StringBuf* out) {
  std::string utf8 = Utf8FromWide(wide, units);
  out->AssignText(utf8.c_str());
}

}  // namespace

void GetWindowClassName(HWND window, StringBuf* out) {
  WCHAR name[256] = {};
  int n = GetClassNameW(window, name, 256);
  // GetClassNameW returns 0 on failure, which leaves the output empty.
  AssignWide(name, n > 0 ? n : 0, out);
}

void GetItemText(HWND window, int item_id, StringBuf* out) {
  out->Clear();
  HWND target = ItemOrWindow(window, item_id);
  if (!target) return;
  LRESULT length = SendMessageW(target, WM_GETTEXTLENGTH, 0, 0);
  if (length < 0) return;
  // The size includes the terminating NUL, and WM_GETTEXT copies at most size - 1 units: a
  // reported length of 5 gives 16 units, so a text that grew to 20 comes back cut to 15.
  std::vector<WCHAR> buffer(length + kSlack, 0);
  LRESULT n =
      SendMessageW(target, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  // Nothing copied leaves the output as cleared above.
  if (n > 0) AssignWide(buffer.data(), static_cast<int>(n), out);
}

void GetComboText(HWND window, int item_id, StringBuf* out) {
  out->Clear();
  HWND target = ItemOrWindow(window, item_id);
  if (!target) return;
  LRESULT selected = SendMessageW(target, CB_GETCURSEL, 0, 0);
  // CB_ERR here means no entry is selected.
  if (selected == CB_ERR) return;
  LRESULT length = SendMessageW(target, CB_GETLBTEXTLEN, selected, 0);
  if (length == CB_ERR || length < 0) return;
  std::vector<WCHAR> buffer(length + kSlack, 0);
  LRESULT n =
      SendMessageW(target, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(buffer.data()));
  if (n > 0) AssignWide(buffer.data(), static_cast<int>(n), out);
}

}  // namespace molt
