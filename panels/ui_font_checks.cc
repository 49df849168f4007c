/*
 * Keeps one atomic checked flag per cached interface font; an index outside the table reads as
 * unchecked and is ignored when marked.
 */
#include "panels/ui_font_checks.h"

#include <atomic>

namespace molt {
namespace {

std::atomic<bool> checked[kUiFontCount];

bool InRange(int32_t index) { return index >= 0 && index < kUiFontCount; }

}  // namespace

void ClearUiFontChecks() {
  for (auto& flag : checked) flag.store(false);
}

bool UiFontChecked(int32_t index) { return InRange(index) && checked[index].load(); }

void MarkUiFontChecked(int32_t index) {
  if (InRange(index)) checked[index].store(true);
}

}  // namespace molt
