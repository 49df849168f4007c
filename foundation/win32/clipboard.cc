#include "foundation/win32/clipboard.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/main_window_handle.h"
#include "foundation/win32/win32_ui.h"

namespace molt {

char* GetClipboardUtf8() {
  if (!OpenClipboard(static_cast<HWND>(MainWindowHandle()))) return nullptr;
  char* result = nullptr;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const WCHAR*>(GlobalLock(data))) {
      // The block may be larger than the text; its end bounds a text without terminator.
      SIZE_T units = GlobalSize(data) / sizeof(WCHAR);
      SIZE_T n = 0;
      while (n < units && wide[n]) ++n;
      std::string utf8 = Utf8FromWide(wide, static_cast<int>(n));
      GlobalUnlock(data);
      result = static_cast<char*>(std::malloc(utf8.size() + 1));
      std::memcpy(result, utf8.c_str(), utf8.size() + 1);
    }
  }
  CloseClipboard();
  return result;
}

void PutClipboardText(const char* text) {
  WideText wide = WideFromUtf8(text ? text : "");
  SIZE_T bytes = (wide.size() + 1) * sizeof(WCHAR);  // the terminator included
  if (!OpenClipboard(static_cast<HWND>(MainWindowHandle()))) return;
  EmptyClipboard();
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* dst = GlobalLock(block)) {
      std::memcpy(dst, wide.c_str(), bytes);
      GlobalUnlock(block);
      // On success the clipboard owns the block; otherwise it is still ours to free.
      if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

}  // namespace molt
