// The main window of the program, as a process-wide value: the shell sets it when the main
// window is created (and clears it when the window goes); core code hands it on to code that
// needs an owner window or names the main window in a report. Null when there is none
// (tests, batch runs).
#pragma once

namespace molt {

void* MainWindowHandle();
void SetMainWindowHandle(void* window);

}  // namespace molt
