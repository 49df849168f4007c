// The program's error log: "Moltrave_error_log.txt" in the user folder, created afresh at each
// start. A message equal to the previous one is counted instead of written; the count goes out
// as "(repeated %d more times)" before the next different message or at the next flush. A
// background thread flushes every two seconds. Logged messages also go to the status line,
// where ordinary status texts do not replace them for three seconds. Any thread may log.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "foundation/string_buf.h"

namespace molt {

class ErrorLog {
 public:
  static constexpr const char* kFileName = "Moltrave_error_log.txt";
  using Clock = double (*)();  // seconds on a steady clock

  // Opens the log in `user_folder` (replacing an earlier one) and starts the flush thread
  // unless `flush_period_ms` is 0. A file that cannot be created leaves a log that counts and
  // shows messages but writes nothing.
  explicit ErrorLog(const char* user_folder, int flush_period_ms = 2000);
  ~ErrorLog();
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  // Logs a message and shows it in the status line (repeats too).
  int Post(const char* text);
  // Logs a message; a repeat is only counted and the status line is left alone.
  int Log(const char* text);
  // Logs the text behind a local time stamp and flushes at once.
  int PostStamped(const char* text);
  // Writes a pending repeat count, flushes the file and forgets the last message.
  void Flush();
  // Shows a transient status text unless a logged message is younger than three seconds.
  int ShowStatus(const char* text);

  const StringBuf& path() const { return path_; }
  void set_clock_for_test(Clock clock) { clock_ = clock; }

 private:
  int Record(const char* text, bool show_repeats);
  void WriteLine(const char* text);  // lock held
  void WriteRepeatCount();           // lock held
  void FlushLoop(int period_ms);

  StringBuf path_;
  FILE* file_ = nullptr;
  std::mutex mu_;
  int lines_written_ = 0;
  int lines_flushed_ = 0;
  StringBuf last_message_;
  int repeat_count_ = 0;
  double last_time_ = 0;  // clock reading of the last logged message; 0 before the first
  Clock clock_;
  bool stop_ = false;
  std::condition_variable stop_cv_;
  std::thread flusher_;
};

// The program-wide log, opened once at start-up (none before).
void OpenErrorLog(const char* user_folder);
ErrorLog* TheErrorLog();
void SetErrorLogForTest(ErrorLog* log);

// Log through the program-wide log; without one, messages go nowhere.
int PostError(const char* text);      // as ErrorLog::Post
int LogError(const char* text);       // as ErrorLog::Log
int WriteErrorLog(const char* text);  // as ErrorLog::PostStamped
int ShowStatus(const char* text);     // as ErrorLog::ShowStatus; shown directly without a log

}  // namespace molt
