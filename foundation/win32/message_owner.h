// The window that is to own a message box: the main window, or the dialog or tool window the
// user is working in, so that a box never hides behind the window it is about.
#pragma once

#include <windows.h>

namespace molt {

HWND GetMessageOwner();

}  // namespace molt
