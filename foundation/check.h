// Consistency checks. A failed check builds the program's standard text (the expression,
// "\rFile ", the source file's name, " Line ", the line, "\rModified ", the source file's
// date, " Compiled ", the build date) and hands it to AssertFail. The check evaluates to
// false when it failed, so that callers can return a neutral result after "Continue".
#pragma once

namespace molt {

// Asks the user about a failed check (through the installed user-interface services) and
// returns 0 when the program is to go on. After "Save First" or "Just Stop" it does not return.
int AssertFail(const char* text);

// Builds the standard check text and calls AssertFail.
int AssertFailAt(const char* expression, const char* file, int line, const char* modified);

// The build date and time shown in check texts and in the version box.
const char* BuildDateTime();

// The recovery action of "Save First" (the shell writes the scene beside its file); none by
// default. Called on the failing thread before the process ends.
using CrashSaveFn = void (*)();
void SetCrashSaver(CrashSaveFn saver);

// Marks the calling thread as one on which nobody may be asked anything: a thread the
// platform did not create (fetcher and pool workers), where under Wine a Win32 call crashes.
// A failed check on such a thread is written to the error log and the status line, and the
// caller goes on as after "Continue".
void MarkThreadWithoutDialogs();
bool ThreadMayShowDialogs();

// Number of times "Never Again" was chosen; while not 0, AssertFail returns at once.
int AssertionsSilenced();
void ResetAssertionsSilencedForTest();

}  // namespace molt

#define MOLT_CHECK(expr)                                                                  \
  (static_cast<bool>(expr) ||                                                            \
   (::molt::AssertFailAt(#expr, __FILE__, __LINE__, __TIMESTAMP__), false))
