// What the undo manager tells the remote-control listener, and the selection change counter
// it reports from. The listener installs its two functions at start-up; until then (and in
// tests, batch runs and the assistant program) reports go nowhere and no connection snoops.
#pragma once

#include <cstdint>

namespace molt {

// Sends a line describing a user-interface action to the connections that asked to snoop.
// `connection` is null for the program's own actions; `control`, `id` and `window` name what
// was acted on; `phase` says what happened (kSnoopSelectionChanged and others).
using SnoopReportFn = void (*)(void* connection, void* control, int32_t id, void* window,
                               int32_t phase);
// Number of connections that asked for user-interface event reports.
using SnoopCountFn = int32_t (*)();

// Phases of a snoop report.
enum : int32_t {
  kSnoopBeforeCommand = 1,
  kSnoopAfterCommand = 2,
  kSnoopDialogOpened = 4,
  kSnoopDialogClosed = 5,
  kSnoopSelectionChanged = 10,
};

// Installs the listener's functions; null restores "do nothing".
void InstallListenerHooks(SnoopReportFn report, SnoopCountFn count);

// Calls the installed report function; nothing when none is installed.
void ListenerSnoopReport(void* connection, void* control, int32_t id, void* window, int32_t phase);
// The installed count function's answer; 0 when none is installed.
int32_t ListenerSnoopCount();

// The process-wide selection change counter: raised by the selection code at every change of
// a selection, so that views and the listener can tell when to refresh.
uint64_t SelectionChangeCount();
void RaiseSelectionChangeCount();

// Tells the listener that the selection changed (phase kSnoopSelectionChanged, id 0, the main
// window) when the counter moved since the value last reported, then notes the counter as
// reported.
void ReportSelectionChange();
// Notes the counter as reported without telling the listener (a cancelled operation).
void NoteSelectionChangeReported();

}  // namespace molt
