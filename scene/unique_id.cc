#include "scene/unique_id.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "scene/scene_store.h"
#include "scene/store_text.h"

namespace molt {
namespace {

// File time of the Unix epoch: 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000;

int64_t SystemFileTime() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochTicks +
         std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
}

std::atomic<UniqueIdClock> id_clock{nullptr};
std::atomic<UniqueId> last_id{0};

}  // namespace

UniqueId NewUniqueId() {
  const UniqueIdClock clock = id_clock.load();
  const UniqueId now = clock ? clock() : SystemFileTime();
  // Several threads may issue ids at once: each takes a value above the last one published.
  UniqueId last = last_id.load();
  UniqueId id;
  do {
    id = now > last ? now : last + 1;
  } while (!last_id.compare_exchange_weak(last, id));
  return id;
}

UniqueId LastUniqueId() { return last_id.load(); }

void RaiseLastUniqueId(UniqueId floor) {
  if (floor > kMaxPlausibleId) return;
  UniqueId last = last_id.load();
  while (last < floor && !last_id.compare_exchange_weak(last, floor)) {
  }
}

void SetUniqueIdClock(UniqueIdClock clock) { id_clock.store(clock); }

int32_t FindIndexByUid(const SceneStore& store, UniqueId id, int32_t kind, int32_t id_attribute) {
  int32_t lo = -1, hi = store.GetCount(kind);
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    UniqueId row_id = 0;
    store.Get(DT_LONGID, &row_id, sizeof(row_id), kind, mid, id_attribute);
    if (id < row_id)
      hi = mid;
    else if (id > row_id)
      lo = mid;
    else
      return mid;
  }
  return -1;
}

void NextPhaseName(const SceneStore& store, StringBuf* out) {
  constexpr int32_t kPhaseNameAttr = 0;
  static constexpr char kStem[] = "Phase";
  constexpr int32_t kStemLen = sizeof(kStem) - 1;
  int64_t value = 0;
  const int32_t phases = store.GetSafeType(PHASE) == DT_NOD ? store.GetCount(PHASE) : 0;
  StringBuf name;
  for (int32_t row = 0; row < phases; ++row) {
    GetStoreText(store, &name, PHASE, row, kPhaseNameAttr);
    if (name.Length() <= kStemLen || std::strncmp(name.Text(), kStem, kStemLen) != 0) continue;
    // As atoi reads it, but a number too large for an int is held at the int's limit rather
    // than left undefined.
    const long long number = std::strtoll(name.Text() + kStemLen, nullptr, 10);
    value = number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : number;
  }
  out->Format("%s%lld", kStem, static_cast<long long>(value + 1));
}

}  // namespace molt
