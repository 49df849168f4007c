// Texts of windows, dialog items and combo boxes as UTF-8.
#pragma once

#include <windows.h>

#include "foundation/string_buf.h"

namespace molt {

// The window's class name (at most 255 characters).
void GetWindowClassName(HWND window, StringBuf* out);

// The text of the dialog item item_id of the window (item_id above 0), or of the window itself
// (item_id 0 or below); empty when there is no such window.
void GetItemText(HWND window, int item_id, StringBuf* out);

// The text of the selected entry of a combo box (the item item_id of the window, or the window
// itself as above); empty when nothing is selected or there is no such window.
void GetComboText(HWND window, int item_id, StringBuf* out);

}  // namespace molt
