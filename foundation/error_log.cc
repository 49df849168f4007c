/*
 * Keeps the program's error log, one ErrorLog per process reached through program_log, with mu_
 * guarding its state so any thread may record. Record writes a message or counts it as a repeat of
 * last_message_, stamps last_time_, and updates the status line only after releasing the lock.
 * Flush writes any pending repeat count and, when lines were written since the last flush, flushes
 * the file and forgets the last message. It runs from PostStamped, from the destructor, and from
 * FlushLoop on a thread that waits on stop_cv_ for each period. The free functions forward to
 * program_log and return 0 when there is none.
 */
#include "foundation/error_log.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

#include "foundation/ui_services.h"

namespace molt {
namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<ErrorLog*> program_log{nullptr};

}  // namespace

ErrorLog::ErrorLog(const char* user_folder, int flush_period_ms) : clock_(SteadySeconds) {
  path_.AssignText(user_folder);
  int32_t n = path_.Length();
  // A trailing slash or backslash is cut so the separator appended next is not doubled: "dir/"
  // becomes "dir" plus the separator and the file name.
  if (n > 0 && (path_.CharAt(n - 1) == '\\' || path_.CharAt(n - 1) == '/')) path_.SetCharAt(n - 1, 0);
  path_.AppendChar(kPathSeparator);
  path_.AppendText(kFileName);
  file_ = std::fopen(path_.Text(), "w");
  // The thread starts last, once path_ and file_ are set, because its Flush calls use file_.
  if (flush_period_ms > 0) flusher_ = std::thread(&ErrorLog::FlushLoop, this, flush_period_ms);
}

ErrorLog::~ErrorLog() {
  {
    // stop_ is set under the lock so that FlushLoop's predicate cannot miss it between its check
    // and its wait.
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  stop_cv_.notify_all();
  if (flusher_.joinable()) flusher_.join();
  // This final Flush runs after the join, so a pending repeat count is written exactly once.
  Flush();
  if (file_) std::fclose(file_);
}

void ErrorLog::WriteLine(const char* text) {
  if (!file_ || !text || !*text) return;
  std::fputs(text, file_);
  size_t n = std::strlen(text);
  // The text is not empty here, so text[n - 1] is in range; "a" and "a\n" each take one line.
  if (text[n - 1] != '\n') std::fputc('\n', file_);
  ++lines_written_;
}

void ErrorLog::WriteRepeatCount() {
  char line[64];
  std::snprintf(line, sizeof line, "(repeated %d more times)\n", repeat_count_);
  repeat_count_ = 0;
  WriteLine(line);
}

int ErrorLog::Record(const char* text, bool show_repeats) {
  bool repeat;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A repeat needs a non-empty previous message, so after Flush clears last_message_ the same
    // text is written again rather than counted.
    repeat = !last_message_.Empty() && text && last_message_ == text;
    if (repeat) {
      ++repeat_count_;
    } else {
      if (!last_message_.Empty() && repeat_count_ > 0) WriteRepeatCount();
      last_message_.AssignText(text ? text : "");
      repeat_count_ = 0;
      WriteLine(text);
    }
    // Repeats also renew last_time_, so each one holds off ShowStatus for another three seconds.
    last_time_ = clock_();
  }
  // The status line is set after the lock is released: it may wait for the main thread.
  if (!text || (repeat && !show_repeats)) return 0;
  Ui().SetStatusText(text);
  return 1;
}

int ErrorLog::Post(const char* text) { return Record(text, true); }

int ErrorLog::Log(const char* text) { return Record(text, false); }

int ErrorLog::PostStamped(const char* text) {
  char stamp[128];
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S >>> ", &local);
  StringBuf line(stamp);
  line.AppendText(text);
  int result = Post(line.Text());
  Flush();
  return result;
}

void ErrorLog::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!last_message_.Empty() && repeat_count_ > 0) WriteRepeatCount();
  if (lines_written_ != lines_flushed_) {
    if (file_) std::fflush(file_);
    last_message_.Clear();
    lines_flushed_ = lines_written_;
    repeat_count_ = 0;
  }
}

int ErrorLog::ShowStatus(const char* text) {
  double elapsed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Before any logged message last_time_ is 0, and the huge elapsed value lets the text through.
    elapsed = last_time_ == 0 ? 1e30 : clock_() - last_time_;
  }
  // A message logged at 10.0 seconds with ShowStatus called at 12.5 gives an elapsed time of 2.5,
  // so the text is not shown and the call returns 0.
  if (elapsed < 3.0 || !text) return 0;
  Ui().SetStatusText(text);
  return 1;
}

void ErrorLog::FlushLoop(int period_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    if (stop_cv_.wait_for(lock, std::chrono::milliseconds(period_ms), [this] { return stop_; }))
      break;
    // Flush takes mu_ itself, so holding the lock across the call would deadlock.
    lock.unlock();
    Flush();
    lock.lock();
  }
}

void OpenErrorLog(const char* user_folder) {
  // Only the first call creates a log; later calls keep the existing one.
  if (!program_log.load()) program_log.store(new ErrorLog(user_folder));
}

ErrorLog* TheErrorLog() { return program_log.load(); }

void SetErrorLogForTest(ErrorLog* log) { program_log.store(log); }

int PostError(const char* text) {
  ErrorLog* log = program_log.load();
  return log ? log->Post(text) : 0;
}

int LogError(const char* text) {
  ErrorLog* log = program_log.load();
  return log ? log->Log(text) : 0;
}

int WriteErrorLog(const char* text) {
  ErrorLog* log = program_log.load();
  return log ? log->PostStamped(text) : 0;
}

int ShowStatus(const char* text) {
  if (ErrorLog* log = program_log.load()) return log->ShowStatus(text);
  if (!text) return 0;
  Ui().SetStatusText(text);
  return 1;
}

}  // namespace molt
