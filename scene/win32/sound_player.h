// The completion sound's player on Win32: plays a sound file asynchronously.
#pragma once

namespace molt {

// Installs the player that CompletionSound (scene/completion_sound.h) uses.
void InstallCompletionSoundPlayer();

// Starts playing the file and returns at once; nothing when it cannot be played. A POSIX path
// is converted to the Windows path of the same file.
void PlaySoundFile(const char* path);

}  // namespace molt
