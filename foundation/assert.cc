#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/check.h"
#include "foundation/error_log.h"
#include "foundation/string_buf.h"
#include "foundation/ui_services.h"

namespace molt {
namespace {

std::atomic<int> silenced{0};
std::atomic<CrashSaveFn> crash_saver{nullptr};
thread_local bool without_dialogs = false;

// The source file's name without its folder and extension ("tab" for "foundation/tab.h").
StringBuf SourceName(const char* path) {
  StringBuf full(path), name;
  full.SplitPath(nullptr, nullptr, &name, nullptr);
  return name;
}

}  // namespace

const char* BuildDateTime() { return __DATE__ " " __TIME__; }

void SetCrashSaver(CrashSaveFn saver) { crash_saver.store(saver); }

void MarkThreadWithoutDialogs() { without_dialogs = true; }
bool ThreadMayShowDialogs() { return !without_dialogs; }

int AssertionsSilenced() { return silenced.load(); }
void ResetAssertionsSilencedForTest() { silenced.store(0); }

int AssertFailAt(const char* expression, const char* file, int line, const char* modified) {
  StringBuf text;
  text.Format("%s\rFile %s Line %d\rModified %s Compiled %s", expression,
              SourceName(file).Text(), line, modified, BuildDateTime());
  return AssertFail(text.Text());
}

int AssertFail(const char* text) {
  if (silenced.load() != 0) return 0;
  if (without_dialogs) {
    // No box on this thread: the log keeps the whole text, the status line says where to look.
    StringBuf line;
    line.Format("Consistency check failed on a worker thread: %s", text);
    for (int32_t i = 0; i < line.Length(); ++i)
      if (line.CharAt(i) == '\r') line.SetCharAt(i, ' ');
    LogError(line.Text());
    Ui().SetStatusText("A consistency check failed on a worker thread; see the error log.");
    return 0;
  }
  StringBuf question;
  question.Format("Sorry, imminent crash detected:\r%s\r \rWrite crash file before halting?",
                  text);
  Ui().Beep(kMbIconWarning);
  AssertChoice choice = Ui().AskAssert(question.Text());
  switch (choice) {
    case AssertChoice::kContinue:
      return 0;
    case AssertChoice::kNeverAgain:
      silenced.fetch_add(1);
      return 0;
    default:
      break;
  }
  // Save First, Just Stop and a dialog that could not be shown end the program, in order: what
  // the error log holds reaches its file first (it tells what led here), then Save First writes
  // the recovery file (whose messages are flushed too), and only then does the process end.
  // Nothing else runs: the program's state is not to be trusted any more.
  ErrorLog* log = TheErrorLog();
  if (log) log->Flush();
  if (choice == AssertChoice::kSaveFirst) {
    if (CrashSaveFn saver = crash_saver.load()) saver();
    if (log) log->Flush();
  }
  std::_Exit(3);
}

}  // namespace molt
