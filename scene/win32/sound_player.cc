/*
 * Plays completion sounds on Win32. PlaySoundFile turns a path starting with '/' into a Windows
 * path, widens it from UTF-8 and hands it to PlaySoundW asynchronously.
 * InstallCompletionSoundPlayer registers it.
 */
#include "scene/win32/sound_player.h"

#include <windows.h>

#include <mmsystem.h>

#include <string>

#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"
#include "scene/completion_sound.h"

namespace molt {

void PlaySoundFile(const char* path) {
  if (!path || !*path) return;
  std::string windows_path = path[0] == '/' ? WindowsPathFromPosix(path) : std::string(path);
  // An empty result means no Windows path was found, so nothing is played.
  if (windows_path.empty()) return;
  PlaySoundW(WideFromUtf8(windows_path.c_str()).c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

void InstallCompletionSoundPlayer() { SetCompletionSoundPlayer(&PlaySoundFile); }

}  // namespace molt
