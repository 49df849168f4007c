// The warning shown when a change is refused because its item is locked: a status-line text
// and a beep (when preference 339 asks for it), at most once per 1.25 seconds so that a drag
// over a locked item does not flood the status line.
#pragma once

namespace molt {

inline constexpr char kLockedItemWarning[] = "Trying to change something that is locked!";

void WarnLocked();
// Forgets when the warning was last shown (tests).
void ResetWarnLockedForTest();

}  // namespace molt
