// The main frame window (class "Moltrave").
#pragma once

#include <windows.h>

namespace molt {

inline constexpr char kMainWindowClass[] = "Moltrave";

// Registers the class and creates the visible main window at (80, 80) in the start size of
// the preferences (doubled on monitors of 168 DPI and more); null when no window can be
// created. The preferences must have been read.
HWND CreateMainWindow(HINSTANCE instance);

}  // namespace molt
