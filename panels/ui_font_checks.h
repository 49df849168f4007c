// The checked flags of the cached user-interface fonts. Each of the twelve fonts notes that it
// has compared its face and size with the font preferences; clearing the flags (after the
// preferences changed) makes every font compare again, and be made anew when they differ, at
// its next use.
//
// Shared with the Win32 front ends: fixed-width types only.
#pragma once

#include <cstdint>

namespace molt {

inline constexpr int32_t kUiFontCount = 12;

// Clears all twelve flags.
void ClearUiFontChecks();
// Whether font `index` has been checked since the flags were last cleared (false for an index
// outside 0 .. kUiFontCount - 1).
bool UiFontChecked(int32_t index);
void MarkUiFontChecked(int32_t index);

}  // namespace molt
