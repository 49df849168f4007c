/*
 * Rate-limits the locked-item warning with one atomic timestamp on the steady clock: a call within
 * 1250 ms of the last shown warning returns early, and a compare-exchange lets only one of several
 * racing callers show it.
 */
#include "panels/warn_locked.h"

#include <atomic>
#include <chrono>

#include "foundation/ui_services.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

constexpr int32_t kPrefBeepOnLocked = 339;
constexpr int64_t kQuietMs = 1250;

// Starts far in the past so the first call always warns.
std::atomic<int64_t> last_warning_ms{INT64_MIN / 2};

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void WarnLocked() {
  const int64_t now = NowMs();
  int64_t last = last_warning_ms.load();
  if (now - last < kQuietMs) return;
  if (!last_warning_ms.compare_exchange_strong(last, now)) return;  // another thread warned
  Ui().SetStatusText(kLockedItemWarning);
  if (PrefStore() && PrefStore()->GetSafeType(kPrefBeepOnLocked) == DT_INT &&
      PrefInt(kPrefBeepOnLocked))
    Ui().Beep(0);
}

void ResetWarnLockedForTest() { last_warning_ms.store(INT64_MIN / 2); }

}  // namespace molt
