// The completion sound: a long operation (a solve, a long run from the feature or summary
// panel) is timed, and when it took at least preference 43 (sndafter, minutes) the sound file
// of preference 44 (doneSound) is played, without waiting for it.
#pragma once

namespace molt {

// Flag 0 starts timing (a second start while timing keeps the first); flag 1 ends it and plays
// the sound when the time was long enough. A name holding a slash or a backslash is a path;
// any other name is a file in the program folder. A name of 255 bytes or more (from a damaged
// or hand-edited preferences file) plays nothing and logs kSoundNameTooLong.
void CompletionSound(int flag);

inline constexpr const char* kSoundNameTooLong =
    "The completion sound was not played: its file name (preference doneSound) is too long.";

// Plays a sound file asynchronously; the Win32 shell installs the player. None by default.
using SoundPlayer = void (*)(const char* path);
void SetCompletionSoundPlayer(SoundPlayer player);

// For tests: the clock, in seconds (null restores the steady clock).
using SecondsClock = double (*)();
void SetCompletionClockForTest(SecondsClock clock);

}  // namespace molt
