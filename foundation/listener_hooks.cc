/*
 * Keeps the listener's two function pointers and the selection counters in process-wide atomics,
 * so reports and counts do nothing until InstallListenerHooks stores non-null functions.
 * ReportSelectionChange compares the change counter with the value last reported and reports only
 * when they differ.
 */
#include "foundation/listener_hooks.h"

#include <atomic>

#include "foundation/main_window_handle.h"

namespace molt {
namespace {

std::atomic<SnoopReportFn> report_hook{nullptr};
std::atomic<SnoopCountFn> count_hook{nullptr};
std::atomic<uint64_t> selection_changes{0};
std::atomic<uint64_t> selection_reported{0};

}  // namespace

void InstallListenerHooks(SnoopReportFn report, SnoopCountFn count) {
  report_hook.store(report);
  count_hook.store(count);
}

void ListenerSnoopReport(void* connection, void* control, int32_t id, void* window, int32_t phase) {
  // Loads the pointer once into a local, so the function that was tested for null is the same one
  // that gets called, even if another thread installs new hooks in between.
  if (SnoopReportFn report = report_hook.load()) report(connection, control, id, window, phase);
}

int32_t ListenerSnoopCount() {
  SnoopCountFn count = count_hook.load();
  return count ? count() : 0;
}

uint64_t SelectionChangeCount() { return selection_changes.load(std::memory_order_relaxed); }

void RaiseSelectionChangeCount() { selection_changes.fetch_add(1, std::memory_order_relaxed); }

void ReportSelectionChange() {
  uint64_t now = SelectionChangeCount();
  if (now == selection_reported.load(std::memory_order_relaxed)) return;
  ListenerSnoopReport(nullptr, nullptr, 0, MainWindowHandle(), kSnoopSelectionChanged);
  selection_reported.store(now, std::memory_order_relaxed);
}

void NoteSelectionChangeReported() {
  selection_reported.store(SelectionChangeCount(), std::memory_order_relaxed);
}

}  // namespace molt
