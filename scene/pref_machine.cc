/*
 * Holds the primary screen width and a memory override in atomics, so any thread may read them.
 * Physical memory is the page count times the page size from sysconf, or 0 when either value is
 * not positive, unless a positive override is set.
 */
#include "scene/pref_machine.h"

#include <unistd.h>

#include <atomic>

namespace molt {
namespace {

std::atomic<int32_t> screen_width{1920};
std::atomic<int64_t> memory_override{0};

}  // namespace

int32_t PrimaryScreenWidth() { return screen_width.load(); }
void SetPrimaryScreenWidth(int32_t pixels) { screen_width.store(pixels); }

int64_t PhysicalMemoryBytes() {
  if (const int64_t bytes = memory_override.load(); bytes > 0) return bytes;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<int64_t>(pages) * page_size;
}

void SetPhysicalMemoryOverride(int64_t bytes) { memory_override.store(bytes > 0 ? bytes : 0); }

}  // namespace molt
