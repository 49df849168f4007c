/*
 * Times a long operation and plays the preference sound when it ran long enough. Both the start
 * and the stop read and write the shared timing state under a single mutex. The player and the
 * test clock are function pointers that can be installed, stored atomically and read at call time.
 * The sound is played only after the lock has been released.
 */
#include "scene/completion_sound.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "foundation/app_folders.h"
#include "foundation/error_log.h"
#include "foundation/string_buf.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

// A name together with its NUL must fit in 256 bytes, so a name of 255 characters already reaches
// 256 and is refused.
constexpr int32_t kMaxNameBytes = 256;  // with the terminating NUL

std::atomic<SoundPlayer> player{nullptr};
std::atomic<SecondsClock> test_clock{nullptr};

std::mutex timing_mutex;
bool timing = false;
// The start time is only meaningful while timing is true.
double started = 0;

double Now() {
  // An installed test clock takes the place of the steady clock.
  if (SecondsClock clock = test_clock.load()) return clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Play() {
  const StringBuf name = PrefText(PREF_DONESOUND);
  // The name comes from the preferences file, which may hold anything: one too long to play is
  // logged, not a failed check.
  if (name.Length() + 1 >= kMaxNameBytes) {
    LogError(kSoundNameTooLong);
    return;
  }
  SoundPlayer play = player.load();
  if (!play || name.Empty()) return;
  // A name with a slash or a backslash is played as it is; any other name is joined to the program
  // folder.
  if (std::strpbrk(name.Text(), "/\\")) {
    play(name.Text());
  } else {
    play(JoinPath(ProgramFolder().Text(), name.Text()).Text());
  }
}

}  // namespace

void CompletionSound(int flag) {
  bool play = false;
  {
    std::lock_guard<std::mutex> lock(timing_mutex);
    if (flag == 0) {
      if (!timing) {
        timing = true;
        started = Now();
      }
      return;
    }
    if (!timing) return;
    timing = false;
    // The preference is in minutes, so a value of 2 needs at least 120 seconds.
    play = Now() - started >= PrefDouble(PREF_SNDAFTER) * 60;
  }
  // Playing outside the lock keeps a slow player from blocking the next start or stop.
  if (play) Play();
}

void SetCompletionSoundPlayer(SoundPlayer routine) { player.store(routine); }

void SetCompletionClockForTest(SecondsClock clock) { test_clock.store(clock); }

}  // namespace molt
