/*
 * Shows a path through the converter SetPathDisplay stored atomically; without one the text is
 * copied, and a null path gives empty text.
 */
#include "foundation/display_path.h"

#include <atomic>

namespace molt {
namespace {

std::atomic<PathDisplayFn> converter{nullptr};

}  // namespace

void SetPathDisplay(PathDisplayFn convert) { converter.store(convert); }

StringBuf DisplayPath(const char* path) {
  StringBuf out;
  if (!path) return out;
  if (PathDisplayFn convert = converter.load()) {
    convert(path, &out);
  } else {
    out.AssignText(path);
  }
  return out;
}

}  // namespace molt
