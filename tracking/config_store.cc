/*
 * Keeps one double per (set, code) pair in a single heap-held map that is never destroyed, and
 * every call takes its mutex, so threads read and write whole values. A missing pair reads as 0.0,
 * and GetInt rounds through GetDouble, giving 0 for NaN or out-of-range values.
 */
#include "tracking/config_store.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace molt {
namespace {

struct Constants {
  std::mutex lock;
  std::map<std::pair<int32_t, int32_t>, double> values;
};

Constants& Store() {
  static Constants* store = new Constants;  // read by worker threads until the very end
  return *store;
}

}  // namespace

bool ConfigStore::Has(int32_t set, int32_t code) {
  Constants& s = Store();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.values.count({set, code}) != 0;
}

double ConfigStore::GetDouble(int32_t set, int32_t code) {
  Constants& s = Store();
  std::lock_guard<std::mutex> lock(s.lock);
  auto it = s.values.find({set, code});
  return it == s.values.end() ? 0.0 : it->second;
}

int32_t ConfigStore::GetInt(int32_t set, int32_t code) {
  const double v = GetDouble(set, code);
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;  // NaN and values beyond an int
  return static_cast<int32_t>(std::nearbyint(v));         // the default mode rounds halves to even
}

void ConfigStore::Set(int32_t set, int32_t code, double value) {
  Constants& s = Store();
  std::lock_guard<std::mutex> lock(s.lock);
  // operator[] inserts an absent pair and overwrites an existing one, so here the last value set
  // wins.
  s.values[{set, code}] = value;
}

void ConfigStore::Clear() {
  Constants& s = Store();
  std::lock_guard<std::mutex> lock(s.lock);
  s.values.clear();
}

}  // namespace molt
