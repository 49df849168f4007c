// The writers' remembered defaults under one lock.
#include "mediaio/output/writer_defaults.h"

#include <cstring>
#include <mutex>

namespace molt {
namespace {

// Keeps a fixed table of writer types, each with its value at start and its current value, behind
// one function-local mutex; each public function takes that lock before calling Find, so Find
// itself never locks and must only be called with the lock held. A null or unknown type makes Find
// return null, which reads as 0 and ignores sets.
struct Default {
  const char* type;
  int32_t initial;
  int32_t value;
};

std::mutex& DefaultsLock() {
  static std::mutex lock;
  return lock;
}

Default* Defaults() {
  static Default table[] = {
      {"dpx", 1, 1}, {"sgi", 1, 1}, {"tga", 1, 1}, {"tif", 1, 1}, {"jpg", 85, 85},
  };
  return table;
}
// Must equal the number of table entries, since Find and ResetWriterDefaults loop up to it without
// checking the table's size.
constexpr int kDefaultCount = 5;

Default* Find(const char* type) {
  if (type == nullptr) return nullptr;
  Default* table = Defaults();
  for (int i = 0; i < kDefaultCount; ++i) {
    if (std::strcmp(table[i].type, type) == 0) return &table[i];
  }
  return nullptr;
}

}  // namespace

int32_t WriterDefault(const char* type) {
  std::lock_guard<std::mutex> hold(DefaultsLock());
  const Default* d = Find(type);
  return d ? d->value : 0;
}

void SetWriterDefault(const char* type, int32_t value) {
  std::lock_guard<std::mutex> hold(DefaultsLock());
  if (Default* d = Find(type)) d->value = value;
}

void ResetWriterDefaults() {
  std::lock_guard<std::mutex> hold(DefaultsLock());
  Default* table = Defaults();
  for (int i = 0; i < kDefaultCount; ++i) table[i].value = table[i].initial;
}

}  // namespace molt
